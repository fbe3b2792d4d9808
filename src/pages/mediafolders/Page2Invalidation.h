#pragma once

#include "core/Clock.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

namespace rc {

template<typename T>
class Collector;
class FolderAnalysisStorageManager;
class Page2Selection;
class Page2SelectionAnalysis;
class Throttler;

// The folders other parts of the system announce changed, as page 2
// answers them: collected in 300 ms windows, each URL once; one that
// touches the selected folder re-analyses it, at most once per 0.3 s (and
// once more at the window's end), or after the analysis running now; the
// others' stored analyses are read ahead. The page's own deletion swallows
// the one invalidation it causes. A QObject of the GUI thread.
class Page2Invalidation : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kInvalidationWindow{300};
    static constexpr std::chrono::milliseconds kInvalidationThrottle{300};

    Page2Invalidation(FolderAnalysisStorageManager &analyses, Clock &clock, Page2Selection &selection,
                      Page2SelectionAnalysis &analysis, QObject *parent = nullptr);
    ~Page2Invalidation() override;
    Q_DISABLE_COPY(Page2Invalidation)

    // The bus's invalidated folders, into the current window.
    void collect(const QStringList &urls);
    void handleFolderInvalidation(const QStringList &urls);
    // After an analysis ended: the invalidations held back meanwhile.
    void flushPendingInvalidations();
    const QSet<QString> &pendingInvalidationURLs() const { return m_pendingInvalidationURLs; }
    // The page's teardown: no re-analysis is waiting any more.
    void cancelThrottle();

    // The re-analysis an invalidation asks for (empty: analyzeFolder); a
    // seam for tests.
    std::function<void(const QString &folderURL)> analyzeFolderHook;

signals:
    // The stored analyses of the other invalidated folders have been read.
    void invalidationWarmUpFinished();

private:
    void runSelectedFolderReanalysis();
    void warmStoredAnalyses(QStringList urls);

    FolderAnalysisStorageManager &m_analyses;
    Page2Selection &m_selection;
    Page2SelectionAnalysis &m_analysis;
    std::unique_ptr<Collector<QString>> m_invalidations;
    // One re-analysis per 0.3 s, and one more at the window's end when an
    // invalidation was dropped inside it.
    std::unique_ptr<Throttler> m_invalidationThrottle;
    // Invalidations that arrived while an analysis of the selection ran.
    QSet<QString> m_pendingInvalidationURLs;
};

} // namespace rc
