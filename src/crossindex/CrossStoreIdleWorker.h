#pragma once

#include "core/Clock.h"
#include "crossindex/CrossAnalysisStore.h"
#include "crossindex/CrossStoreDirtyQueue.h"
#include "model/MediaFolder.h"
#include "storage/StoredLibraryData.h"

#include <functional>
#include <memory>

namespace rc {

// The loop that keeps the cross-library database in step: it waits for
// marks, lets a burst gather for 500 ms, takes up to four library and four
// folder entries, and removes or rebuilds their rows. Runs on the main
// thread, where its sources (the library store, the folder registry) live.
class CrossStoreIdleWorker
{
public:
    struct Sources {
        std::function<QCoro::Task<QHash<QString, StoredLibraryData>>()> libraries;
        std::function<std::optional<MediaFolder>(const QString &path)> folderAtPath;
        // The paths of every registered folder, for a full sync.
        std::function<QStringList()> folderPaths;
    };

    static constexpr std::chrono::milliseconds kDebounce{500};
    static constexpr std::chrono::milliseconds kPassPause{50};
    static constexpr int kMaxLibraries = 4;
    static constexpr int kMaxFolders = 4;

    CrossStoreIdleWorker(CrossStoreDirtyQueue &queue, CrossAnalysisStore &store, Clock &clock, Sources sources);
    ~CrossStoreIdleWorker();
    CrossStoreIdleWorker(const CrossStoreIdleWorker &) = delete;
    CrossStoreIdleWorker &operator=(const CrossStoreIdleWorker &) = delete;

    // The shared queue and store, the library store and the folder registry.
    static CrossStoreIdleWorker &shared();

    void start();
    // A running batch finishes; a debounce ends at once without draining.
    void stop();
    bool isRunning() const;

private:
    struct State;
    static QCoro::Task<> runLoop(std::weak_ptr<State> weak);
    static QCoro::Task<> processBatch(std::shared_ptr<State> state, DrainedBatch batch);
    static QCoro::Task<> markEverythingForSync(std::shared_ptr<State> state);
    static QCoro::Task<> syncLibrary(std::shared_ptr<State> state, QString path);
    static QCoro::Task<> syncFolder(std::shared_ptr<State> state, QString path);

    std::shared_ptr<State> m_state;
};

// The first registered folder whose resolved path, or else last known path,
// equals `path`.
std::optional<MediaFolder> registeredFolderAtPath(const QString &path);
// Each registered folder's resolved path, or else its last known path.
QStringList registeredFolderPaths();

} // namespace rc
