#include "pages/mediafolders/Page2Invalidation.h"

#include "core/Collector.h"
#include "core/PathContainment.h"
#include "core/Throttler.h"
#include "pages/mediafolders/Page2Selection.h"
#include "pages/mediafolders/Page2SelectionAnalysis.h"
#include "storage/FolderAnalysisStorageManager.h"

#include <QMetaObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <algorithm>

namespace rc {

Page2Invalidation::Page2Invalidation(FolderAnalysisStorageManager &analyses, Clock &clock, Page2Selection &selection,
                                     Page2SelectionAnalysis &analysis, QObject *parent)
    : QObject(parent)
    , m_analyses(analyses)
    , m_selection(selection)
    , m_analysis(analysis)
    , m_invalidations(std::make_unique<Collector<QString>>(
          kInvalidationWindow,
          [this](QList<QString> urls) {
              // One list per window, each URL once.
              QSet<QString> seen;
              QStringList unique;
              for (const QString &url : std::as_const(urls))
                  if (!seen.contains(url)) {
                      seen.insert(url);
                      unique.append(url);
                  }
              if (!unique.isEmpty())
                  handleFolderInvalidation(unique);
          },
          clock))
    , m_invalidationThrottle(std::make_unique<Throttler>(
          kInvalidationThrottle, [this] { runSelectedFolderReanalysis(); }, clock))
{
}

Page2Invalidation::~Page2Invalidation() = default;

void Page2Invalidation::collect(const QStringList &urls)
{
    // Nothing is offered from figures known to be from before the change
    // while the window collects and the re-analysis waits; the page's own
    // deletion, which updated its pane in place, excepted.
    const std::optional<QString> &selected = m_selection.selectedFolderURL();
    if (selected && !m_selection.isInvalidationSuppressed()
        && std::any_of(urls.cbegin(), urls.cend(), [&](const QString &url) { return isSameOrInside(*selected, url); }))
        m_selection.markShownResultOutdated();
    for (const QString &url : urls)
        m_invalidations->add(url);
}

void Page2Invalidation::handleFolderInvalidation(const QStringList &urls)
{
    if (!m_selection.selectedFolderURL())
        return;
    const QString selected = *m_selection.selectedFolderURL();
    const bool affected = std::any_of(urls.cbegin(), urls.cend(),
                                      [&](const QString &url) { return isSameOrInside(selected, url); });
    if (!affected)
        return;
    if (m_selection.consumeInvalidationSuppression(selected))
        return;
    // An analysis that ends later may have been made before this change.
    m_selection.markShownResultOutdated();
    if (m_selection.isAnalyzing()) {
        for (const QString &url : urls)
            m_pendingInvalidationURLs.insert(url);
        return;
    }
    m_invalidationThrottle->trigger();

    QStringList others;
    for (const QString &url : urls)
        if (!isSameOrInside(selected, url))
            others.append(url);
    if (!others.isEmpty())
        warmStoredAnalyses(others);
}

void Page2Invalidation::runSelectedFolderReanalysis()
{
    if (!m_selection.selectedFolderURL())
        return;
    // The trailing run of a window may come while an analysis runs: it
    // waits for that analysis like any other invalidation.
    if (m_selection.isAnalyzing()) {
        m_pendingInvalidationURLs.insert(*m_selection.selectedFolderURL());
        return;
    }
    if (analyzeFolderHook)
        analyzeFolderHook(*m_selection.selectedFolderURL());
    else
        m_analysis.analyzeFolder(*m_selection.selectedFolderURL());
}

void Page2Invalidation::warmStoredAnalyses(QStringList urls)
{
    auto warm = [](QPointer<Page2Invalidation> model, FolderAnalysisStorageManager *store,
                   QStringList list) -> QCoro::Task<> {
        for (const QString &url : std::as_const(list)) {
            QString one = url;
            (void)co_await store->getStoredAsync(one);
        }
        if (model)
            emit model->invalidationWarmUpFinished();
    };
    warm(QPointer<Page2Invalidation>(this), &m_analyses, std::move(urls));
}

void Page2Invalidation::flushPendingInvalidations()
{
    if (m_selection.isAnalyzing() || m_pendingInvalidationURLs.isEmpty())
        return;
    const QStringList urls(m_pendingInvalidationURLs.cbegin(), m_pendingInvalidationURLs.cend());
    m_pendingInvalidationURLs.clear();
    QPointer<Page2Invalidation> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, urls] {
            if (self)
                self->handleFolderInvalidation(urls);
        },
        Qt::QueuedConnection);
}

void Page2Invalidation::cancelThrottle()
{
    m_invalidationThrottle->cancel();
}

} // namespace rc
