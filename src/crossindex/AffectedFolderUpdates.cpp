#include "crossindex/AffectedFolderUpdates.h"

#include "core/Log.h"
#include "core/ParallelMap.h"
#include "crossindex/AffectedFolderMatching.h"
#include "crossindex/LibrariesFirstPaintGateView.h"
#include "crossindex/ReverseIndexData.h"
#include "storage/FolderAnalysisStorageManager.h"
#include "storage/MediaFolderRegistryView.h"
#include "storage/LibraryEventBus.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace rc {
namespace {

constexpr qint64 kPage1FirstPaintCapMs = 1000;

QList<MediaFolder> registeredFolders()
{
    const MediaFolderRegistryView *registry = mediaFolderRegistryView();
    return registry ? registry->folders() : QList<MediaFolder>();
}

QString millisText(const QElapsedTimer &timer)
{
    return QString::asprintf("%.1f", double(timer.nsecsElapsed()) / 1e6);
}

} // namespace

AffectedFolderUpdates::AffectedFolderUpdates(Clock &clock, FolderAnalysisStorageManager &folderStore,
                                             const ReverseIndexData &index)
    : m_clock(clock), m_folderStore(folderStore), m_index(index)
{
}

QList<AffectedFolderUpdate> AffectedFolderUpdates::endBatch()
{
    if (m_openBatches > 0)
        --m_openBatches;
    if (m_openBatches > 0)
        return {};
    return std::exchange(m_batched, {});
}

QStringList AffectedFolderUpdates::endIndexChangedHold()
{
    if (m_indexChangedHolds > 0)
        --m_indexChangedHolds;
    if (m_indexChangedHolds > 0)
        return {};
    return std::exchange(m_heldPaths, {});
}

QCoro::Task<QList<AffectedFolder>> AffectedFolderUpdates::update(AffectedFolderUpdate update)
{
    if (m_openBatches > 0) {
        m_batched.append(std::move(update));
        co_return QList<AffectedFolder>();
    }
    QPointer<AffectedFolderUpdates> self(this);
    const bool granted = co_await m_chain.wait();
    Q_UNUSED(granted);
    if (!self)
        co_return QList<AffectedFolder>();
    const QList<AffectedFolder> result = co_await apply(std::move(update));
    if (self)
        m_chain.signal();
    co_return result;
}

QCoro::Task<QStringList> AffectedFolderUpdates::updateBatch(QList<AffectedFolderUpdate> updates)
{
    if (updates.isEmpty())
        co_return QStringList();
    QPointer<AffectedFolderUpdates> self(this);
    const bool granted = co_await m_chain.wait();
    Q_UNUSED(granted);
    if (!self)
        co_return QStringList();
    const QStringList result = co_await applyBatch(std::move(updates));
    if (self)
        m_chain.signal();
    co_return result;
}

bool AffectedFolderUpdates::storeResult(const AffectedFolderResult &update, AffectedFolder *stored)
{
    // The result was built on the record as the computation read it, before
    // the awaits; a record replaced since then (a scan, a file analysis)
    // gets this change applied again instead of being overwritten with the
    // older copy.
    FolderAnalysisStorageManager &store = m_folderStore;
    const std::optional<StoredFolderAnalysis> current = store.getFromMemory(update.folderURL, true);
    if (!current) { // gone meanwhile: nothing to write
        *stored = AffectedFolder{update.folderURL, update.result};
        return false;
    }
    const std::optional<FolderAnalysisResult> rebuilt = update.reappliedTo(current->analysisResult);
    if (!rebuilt) {
        *stored = AffectedFolder{update.folderURL, current->analysisResult};
        return false;
    }
    *stored = AffectedFolder{update.folderURL, *rebuilt};
    return store.storeUpdatedRecord(update.folderURL, *rebuilt).has_value();
}

void AffectedFolderUpdates::announceIndexChanged(const QString &libraryPath)
{
    if (m_indexChangedHolds > 0)
        m_heldPaths.append(libraryPath);
    else
        emit LibraryEventBus::shared().indexChanged(libraryPath);
}

QCoro::Task<QList<AffectedFolder>> AffectedFolderUpdates::apply(AffectedFolderUpdate update)
{
    QElapsedTimer timer;
    timer.start();
    QPointer<AffectedFolderUpdates> self(this);
    const QList<MediaFolder> folders = registeredFolders();
    const NameSizeIndex refKeys = m_index.nameSizeIndex();
    FolderAnalysisStorageManager *store = &m_folderStore;

    QFuture<QList<AffectedFolderResult>> computing = QtConcurrent::run([update, folders, refKeys, store] {
        const FolderFileSets sets = AffectedFolderMatching::buildFolderFileSets(folders);
        return AffectedFolderMatching::computeAffectedFolderResults(update.libraryPath, update.cachedData, update.oldData, folders,
                                            sets, refKeys, *store);
    });
    const QList<AffectedFolderResult> updates = co_await computing;
    if (!self)
        co_return QList<AffectedFolder>();
    co_await yieldToLibrariesFirstPaint(m_clock, kPage1FirstPaintCapMs);
    if (!self)
        co_return QList<AffectedFolder>();

    QList<AffectedFolder> out;
    out.reserve(updates.size());
    int persisted = 0, roots = 0, subfolders = 0;
    for (const AffectedFolderResult &entry : updates) {
        AffectedFolder stored;
        if (storeResult(entry, &stored))
            ++persisted;
        out.append(std::move(stored));
        ++(entry.isRoot ? roots : subfolders);
    }
    if (persisted > 0 && !store->factoryResetInProgress())
        store->scheduleJSONSave();
    announceIndexChanged(update.libraryPath);
    logLine(QStringLiteral("📇 [CrossAnalysis] ") + QString::number(roots) + QStringLiteral("개 루트폴더 + ") +
            QString::number(subfolders) + QStringLiteral("개 하위폴더 증분 업데이트 (") + millisText(timer) +
            QStringLiteral("ms, persist=") + QString::number(persisted) + QStringLiteral(")"));
    co_return out;
}

QCoro::Task<QStringList> AffectedFolderUpdates::applyBatch(QList<AffectedFolderUpdate> updates)
{
    QElapsedTimer timer;
    timer.start();
    QPointer<AffectedFolderUpdates> self(this);
    const QList<MediaFolder> folders = registeredFolders();
    FolderAnalysisStorageManager *store = &m_folderStore;
    // Built once: the folder file sets serve every library of the batch.
    QFuture<FolderFileSets> building = QtConcurrent::run([folders] { return AffectedFolderMatching::buildFolderFileSets(folders); });
    const FolderFileSets sets = co_await building;
    if (!self)
        co_return QStringList();
    const NameSizeIndex refKeys = m_index.nameSizeIndex();

    // What each library looks for depends on its records alone: made side
    // by side for the whole batch (none without a folder to look in).
    QList<AffectedFolderMatching::LibraryChangeKeys> keys;
    if (AffectedFolderMatching::anyFolderToMatch(folders, sets)) {
        QFuture<QList<AffectedFolderMatching::LibraryChangeKeys>> making = QtConcurrent::run([updates] {
            return parallelMapped(updates, [](const AffectedFolderUpdate &update) {
                return AffectedFolderMatching::libraryChangeKeys(update.libraryPath, update.cachedData, update.oldData);
            });
        });
        keys = co_await making;
        if (!self)
            co_return QStringList();
    }

    QSet<QString> distinct;
    int persisted = 0, roots = 0, subfolders = 0;
    for (qsizetype i = 0; i < updates.size(); ++i) {
        if (i < keys.size()) {
            // One library at a time: each computes from the store as the
            // one before left it.
            const AffectedFolderMatching::LibraryChangeKeys change = keys.at(i);
            QFuture<QList<AffectedFolderResult>> computing = QtConcurrent::run([change, folders, sets, refKeys, store] {
                return AffectedFolderMatching::computeAffectedFolderResults(change, folders, sets, refKeys, *store);
            });
            const QList<AffectedFolderResult> results = co_await computing;
            if (!self)
                co_return QStringList();
            for (const AffectedFolderResult &entry : results) {
                AffectedFolder stored;
                if (storeResult(entry, &stored))
                    ++persisted;
                distinct.insert(entry.folderURL);
                ++(entry.isRoot ? roots : subfolders);
            }
        }
        announceIndexChanged(updates.at(i).libraryPath);
    }
    if (persisted > 0 && !store->factoryResetInProgress())
        store->scheduleJSONSave();
    logLine(QStringLiteral("📇 [CrossAnalysis-Batch] ") + QString::number(updates.size()) +
            QStringLiteral("개 라이브러리 — 영향 루트 ") + QString::number(roots) + QStringLiteral(", 하위 ") +
            QString::number(subfolders) + QStringLiteral(", unique=") + QString::number(distinct.size()) +
            QStringLiteral(" (") + millisText(timer) + QStringLiteral("ms, persist=") + QString::number(persisted) +
            QStringLiteral(")"));
    co_return QStringList(distinct.cbegin(), distinct.cend());
}

} // namespace rc
