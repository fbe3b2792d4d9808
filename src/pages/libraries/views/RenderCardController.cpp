#include "pages/libraries/views/RenderCardController.h"

#include "core/Clock.h"
#include "core/Log.h"

#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

namespace rc {

namespace {
const QList<CacheType> kAllTypes{CacheType::renderFiles, CacheType::transcodedMedia, CacheType::proxyMedia,
                                 CacheType::analysisFiles};

struct DeletionOutcome {
    int removedTypes = 0;
    std::optional<std::pair<CacheType, CacheDeletionError>> failure;
};
} // namespace

bool DeleteState::operator==(const DeleteState &other) const
{
    if (kind != other.kind)
        return false;
    switch (kind) {
    case Kind::confirmingSingle: return type == other.type;
    case Kind::confirmingGroup: return group == other.group;
    case Kind::deleting: return deleting == other.deleting;
    default: return true;
    }
}

RenderCardController::RenderCardController(Clock &clock, DeleteCache deleteCache, QThreadPool *pool, QObject *parent)
    : QObject(parent), m_clock(clock), m_deleteCache(std::move(deleteCache)), m_pool(pool)
{
}

qint64 RenderCardController::total(const FCPRenderStats &stats)
{
    return stats.renderFilesBytes + stats.transcodedMediaBytes + stats.proxyMediaBytes + stats.analysisFilesBytes;
}

qint64 RenderCardController::bytesOf(const FCPRenderStats &stats, CacheType type)
{
    switch (type) {
    case CacheType::renderFiles: return stats.renderFilesBytes;
    case CacheType::transcodedMedia: return stats.transcodedMediaBytes;
    case CacheType::proxyMedia: return stats.proxyMediaBytes;
    case CacheType::analysisFiles: return stats.analysisFilesBytes;
    }
    return 0;
}

void RenderCardController::setLibrary(std::optional<QString> libraryPath, FCPRenderStats stored)
{
    // A confirmation asked for one library is no answer for another: the
    // card moved on, and the question with it.
    const bool confirming = m_state.kind == DeleteState::Kind::confirmingSingle
        || m_state.kind == DeleteState::Kind::confirmingGroup || m_state.kind == DeleteState::Kind::confirmingAll;
    if (confirming && libraryPath != m_libraryPath)
        m_state = DeleteState::idle();
    m_libraryPath = std::move(libraryPath);
    m_stored = stored;
    recompute();
}

void RenderCardController::setWatcherState(bool isWatching, std::optional<QString> watchedPath, FCPRenderStats live)
{
    m_watching = isWatching;
    m_watchedPath = std::move(watchedPath);
    m_live = live;
    recompute();
}

void RenderCardController::recompute()
{
    const bool live = m_watching && m_libraryPath && m_watchedPath == m_libraryPath;
    const FCPRenderStats next = live ? m_live : m_stored;
    m_effective = next;
    if (m_effectiveShown) {
        const FCPRenderStats old = *m_effectiveShown;
        const qint64 oldTotal = total(old);
        if (oldTotal != 0 && oldTotal != total(next)) {
            m_highlightChange = true;
            clearHighlightLater(true); // detached
        }
        bool anyType = false;
        for (CacheType type : kAllTypes) {
            const qint64 before = bytesOf(old, type);
            if (before != 0 && before != bytesOf(next, type)) {
                m_highlightedTypes.insert(type);
                anyType = true;
            }
        }
        if (anyType)
            clearHighlightLater(false); // detached
    }
    m_effectiveShown = next;
    emit changed();
}

QCoro::Task<> RenderCardController::clearHighlightLater(bool totalFlag)
{
    QPointer<RenderCardController> self(this);
    co_await m_clock.sleep(kHighlight);
    if (!self)
        co_return;
    if (totalFlag)
        m_highlightChange = false;
    else
        m_highlightedTypes.clear();
    emit changed();
}

bool RenderCardController::canDeleteAll() const
{
    return total(m_effective) != 0 && m_state.kind != DeleteState::Kind::deleting;
}

void RenderCardController::requestDeleteAll()
{
    if (!canDeleteAll())
        return;
    m_state = DeleteState::confirmingAll();
    emit changed();
}

void RenderCardController::requestDeleteGroup(CacheGroup group)
{
    m_state = DeleteState::confirmingGroup(group);
    emit changed();
}

void RenderCardController::requestDeleteItem(CacheType type)
{
    m_state = DeleteState::confirmingSingle(type);
    emit changed();
}

void RenderCardController::cancel()
{
    if (m_state.kind == DeleteState::Kind::deleting)
        return;
    m_state = DeleteState::idle();
    emit changed();
}

void RenderCardController::confirm()
{
    if (!m_libraryPath) {
        cancel();
        return;
    }
    switch (m_state.kind) {
    case DeleteState::Kind::confirmingSingle:
        startDeletion({m_state.type}, QStringLiteral("캐시 삭제 실패: "));
        break;
    case DeleteState::Kind::confirmingGroup:
        startDeletion(cacheTypesOfGroup(m_state.group), QStringLiteral("그룹 캐시 삭제 실패: "));
        break;
    case DeleteState::Kind::confirmingAll:
        startDeletion(kAllTypes, QStringLiteral("전체 캐시 삭제 실패: "));
        break;
    default:
        break;
    }
}

void RenderCardController::startDeletion(QList<CacheType> types, QString failurePrefix)
{
    m_state = DeleteState::deletingTypes(QSet<CacheType>(types.cbegin(), types.cend()));
    emit changed();
    const QString library = *m_libraryPath;
    auto remove = m_deleteCache;
    QPointer<RenderCardController> self(this);
    QThreadPool *pool = m_pool ? m_pool : QThreadPool::globalInstance();
    auto future = QtConcurrent::run(pool, [remove, types, library] {
        DeletionOutcome outcome;
        for (CacheType type : types) {
            const auto result = remove ? remove(type, library) : std::expected<void, CacheDeletionError>{};
            if (!result) {
                outcome.failure = std::pair{type, result.error()};
                break;
            }
            ++outcome.removedTypes;
        }
        return outcome;
    });
    auto finish = [self, failurePrefix, library](DeletionOutcome outcome) {
        if (!self)
            return;
        self->m_state = DeleteState::idle();
        emit self->changed();
        if (outcome.failure) {
            const QString reason = outcome.failure->second.description();
            logLine(failurePrefix + reason);
            emit self->deletionFailed(outcome.failure->first, reason);
        }
        emit self->cacheDeleted(library);
        emit self->deletionFinished();
    };
    auto *watcher = new QFutureWatcher<DeletionOutcome>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [watcher, finish] {
        watcher->deleteLater();
        finish(watcher->result());
    });
    watcher->setFuture(future);
}

} // namespace rc
