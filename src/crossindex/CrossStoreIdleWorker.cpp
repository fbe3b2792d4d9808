#include "crossindex/CrossStoreIdleWorker.h"

#include "core/Continuation.h"
#include "core/Debouncer.h"
#include "crossindex/CrossStoreRowBuilding.h"
#include "crossindex/ManagementFirstPaintGateView.h"
#include "platform/FreeMemoryRelease.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/MediaFolderRegistryView.h"

#include <QFileInfo>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace rc {

namespace {
constexpr qint64 kEntryYieldCapMs = 1000;
using Kind = CrossStoreDirtyQueue::Kind;
} // namespace

struct CrossStoreIdleWorker::State {
    CrossStoreDirtyQueue &queue;
    CrossAnalysisStore &store;
    Clock &clock;
    Sources sources;
    bool isRunning = false;
    std::optional<Continuation> wakeContinuation;
    std::optional<QCoro::Task<>> runTask;
    // Ends the gathering of a burst: resumes the loop waiting in runLoop.
    Debouncer gather{kDebounce, [this] { wake(); }, clock};

    State(CrossStoreDirtyQueue &queue, CrossAnalysisStore &store, Clock &clock, Sources sources)
        : queue(queue), store(store), clock(clock), sources(std::move(sources))
    {
    }

    void wake()
    {
        if (auto continuation = std::exchange(wakeContinuation, std::nullopt))
            continuation->resume();
    }
};

std::optional<MediaFolder> registeredFolderAtPath(const QString &path)
{
    const MediaFolderRegistryView *registry = mediaFolderRegistryView();
    if (!registry)
        return std::nullopt;
    for (const MediaFolder &folder : registry->folders()) {
        if (folder.resolvedURL == path || folder.lastKnownPath == path)
            return folder;
    }
    return std::nullopt;
}

QStringList registeredFolderPaths()
{
    QStringList paths;
    if (const MediaFolderRegistryView *registry = mediaFolderRegistryView()) {
        for (const MediaFolder &folder : registry->folders()) {
            if (auto path = folder.resolvedURL ? folder.resolvedURL : folder.lastKnownPath)
                paths.append(*path);
        }
    }
    return paths;
}

CrossStoreIdleWorker::CrossStoreIdleWorker(CrossStoreDirtyQueue &queue, CrossAnalysisStore &store, Clock &clock,
                                           Sources sources)
    : m_state(std::make_shared<State>(queue, store, clock, std::move(sources)))
{
}

CrossStoreIdleWorker::~CrossStoreIdleWorker()
{
    stop();
}

CrossStoreIdleWorker &CrossStoreIdleWorker::shared()
{
    static CrossStoreIdleWorker worker(
        CrossStoreDirtyQueue::shared(), CrossAnalysisStore::shared(), Clock::system(),
        Sources{[] { return FCPLibraryStorageManager::shared().loadAsync(); }, registeredFolderAtPath,
                registeredFolderPaths});
    return worker;
}

bool CrossStoreIdleWorker::isRunning() const
{
    return m_state->isRunning;
}

void CrossStoreIdleWorker::start()
{
    if (m_state->isRunning)
        return;
    m_state->isRunning = true;
    // The loop holds the state weakly: once the worker is gone, a loop that
    // wakes up again simply ends.
    m_state->runTask.emplace(runLoop(m_state));
}

void CrossStoreIdleWorker::stop()
{
    m_state->isRunning = false;
    m_state->runTask.reset(); // the task runs on, detached, and sees isRunning
    m_state->gather.cancel();
    m_state->wake();
}

QCoro::Task<> CrossStoreIdleWorker::runLoop(std::weak_ptr<State> weak)
{
    while (true) {
        CrossStoreDirtyQueue *queue = nullptr;
        {
            auto state = weak.lock();
            if (!state || !state->isRunning)
                co_return;
            queue = &state->queue;
        }
        co_await queue->awaitDirty();

        {
            auto state = weak.lock();
            if (!state || !state->isRunning)
                co_return;
        }
        co_await suspendUntilResumed([&weak](Continuation continuation) {
            auto state = weak.lock();
            if (!state) {
                continuation.resume();
                return;
            }
            state->wakeContinuation = continuation;
            state->gather.schedule();
        });

        auto state = weak.lock();
        if (!state || !state->isRunning)
            co_return;
        if (state->queue.takeFullSyncRequest())
            co_await markEverythingForSync(state);
        const DrainedBatch batch = state->queue.drainBatch(kMaxLibraries, kMaxFolders);
        co_await processBatch(state, batch);
        // Nothing more to sync for now: the memory the syncs took goes back.
        if (!batch.isEmpty() && state->queue.isEmpty()) {
            co_await state->store.releaseCacheMemory();
            platform::releaseFreeMemoryInBackground();
        }
        Clock &clock = state->clock;
        state.reset();
        (void)co_await clock.sleep(kPassPause);
    }
}

QCoro::Task<> CrossStoreIdleWorker::markEverythingForSync(std::shared_ptr<State> state)
{
    using Op = CrossStoreDirtyQueue::Op;
    const QHash<QString, StoredLibraryData> records = co_await state->sources.libraries();
    for (auto it = records.cbegin(); it != records.cend(); ++it)
        state->queue.mark(Kind::library, it.key(), Op::sync);
    if (state->sources.folderPaths) {
        for (const QString &path : state->sources.folderPaths())
            state->queue.mark(Kind::folder, path, Op::sync);
    }
}

QCoro::Task<> CrossStoreIdleWorker::processBatch(std::shared_ptr<State> state, DrainedBatch batch)
{
    if (batch.isEmpty())
        co_return;
    CrossAnalysisStore &store = state->store;
    // Removals first, libraries before folders; a batch once begun runs to
    // its end whatever stop() says meanwhile.
    for (const QString &path : batch.libraryRemove) {
        co_await yieldToManagementFirstPaint(state->clock, kEntryYieldCapMs);
        const bool done = co_await store.removeLibraryScan(path);
        co_await store.entryFinished(Kind::library, path, done);
    }
    for (const QString &path : batch.folderRemove) {
        co_await yieldToManagementFirstPaint(state->clock, kEntryYieldCapMs);
        const bool done = co_await store.removeMediaScan(path);
        co_await store.entryFinished(Kind::folder, path, done);
    }
    for (const QString &path : batch.librarySync) {
        co_await yieldToManagementFirstPaint(state->clock, kEntryYieldCapMs);
        co_await syncLibrary(state, path);
    }
    for (const QString &path : batch.folderSync) {
        co_await yieldToManagementFirstPaint(state->clock, kEntryYieldCapMs);
        co_await syncFolder(state, path);
    }
}

QCoro::Task<> CrossStoreIdleWorker::syncLibrary(std::shared_ptr<State> state, QString path)
{
    CrossAnalysisStore &store = state->store;
    const QHash<QString, StoredLibraryData> records = co_await state->sources.libraries();
    const auto found = records.constFind(path);
    if (found == records.constEnd()) {
        // No stored record: the library is gone, not empty.
        const bool removed = co_await store.removeLibraryScan(path);
        co_await store.entryFinished(Kind::library, path, removed);
        co_return;
    }
    const StoredLibraryData record = found.value();
    // A digest per file: seconds for a large library, made on a worker.
    QFuture<QList<LibraryAssetRefRow>> building =
        QtConcurrent::run([path, record] { return libraryAssetRefRows(path, record); });
    const QList<LibraryAssetRefRow> rows = co_await building;
    const bool synced =
        co_await store.syncLibraryScan(path, libraryNameForPath(path), record.libraryModificationDate, rows);
    co_await store.entryFinished(Kind::library, path, synced);
}

QCoro::Task<> CrossStoreIdleWorker::syncFolder(std::shared_ptr<State> state, QString path)
{
    CrossAnalysisStore &store = state->store;
    const std::optional<MediaFolder> folder = state->sources.folderAtPath(path);
    if (!folder) {
        const bool removed = co_await store.removeMediaScan(path);
        co_await store.entryFinished(Kind::folder, path, removed);
        co_return;
    }
    // The folder's date is a stat of the disk, and its inputs one per file:
    // both on a worker.
    struct Prepared {
        QDateTime folderDate;
        QList<MediaAssetInput> inputs;
    };
    QFuture<Prepared> preparing = QtConcurrent::run([folder = *folder] {
        Prepared prepared;
        if (folder.resolvedURL)
            prepared.folderDate = QFileInfo(*folder.resolvedURL).lastModified().toUTC();
        prepared.inputs = mediaAssetInputs(folder);
        return prepared;
    });
    Prepared prepared = co_await preparing;
    if (!prepared.folderDate.isValid())
        prepared.folderDate = state->clock.now();
    const bool synced = co_await store.syncMediaScan(path, QFileInfo(path).fileName(), prepared.folderDate,
                                                     prepared.inputs);
    co_await store.entryFinished(Kind::folder, path, synced);
}

} // namespace rc
