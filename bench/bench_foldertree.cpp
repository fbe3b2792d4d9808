// Copying a media folder tree between threads must cost no deep copy: the
// tree's lists are implicitly shared, so a copy is a handful of reference
// count increments whatever the number of files. These benchmarks show it on
// a tree of 100,000 files (100 subfolders, each with 10 subfolders of 100
// files) and set a deep copy beside it for scale.

#include "model/MediaFolder.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

using namespace rc;

namespace {

constexpr int kTop = 100;
constexpr int kInner = 10;
constexpr int kFilesPerLeaf = 100;

MediaFolder buildTree()
{
    MediaFolder folder;
    folder.id = QUuid::createUuid();
    folder.resolvedURL = QStringLiteral("/Volumes/Media/Archive");
    for (int t = 0; t < kTop; ++t) {
        MediaSubfolder top;
        top.id = QUuid::createUuid();
        top.url = *folder.resolvedURL + QStringLiteral("/Day %1").arg(t);
        top.name = QStringLiteral("Day %1").arg(t);
        for (int i = 0; i < kInner; ++i) {
            MediaSubfolder leaf;
            leaf.id = QUuid::createUuid();
            leaf.name = QStringLiteral("Card %1").arg(i);
            leaf.url = top.url + u'/' + leaf.name;
            leaf.files.reserve(kFilesPerLeaf);
            for (int f = 0; f < kFilesPerLeaf; ++f) {
                MediaFile file;
                file.id = QUuid::createUuid();
                file.name = QStringLiteral("C%1.mov").arg(f, 4, 10, QLatin1Char('0'));
                file.url = leaf.url + u'/' + file.name;
                file.relativePath = file.url.mid(folder.resolvedURL->size() + 1);
                file.sizeBytes = 1'000'000 + f;
                file.size = QStringLiteral("1 MB");
                file.mediaType = f % 10 == 0 ? MediaKind::audio : MediaKind::video;
                leaf.files.append(file);
            }
            top.subfolders.append(leaf);
        }
        folder.subfolders.append(top);
    }
    folder.recalculateCachedCounts();
    return folder;
}

const MediaFolder &tree()
{
    static const MediaFolder t = buildTree();
    return t;
}

// True when `copy` still points at the very same list storage as `original`
// at the top, at a middle level and at one leaf's files.
bool sharesStorage(const MediaFolder &copy, const MediaFolder &original)
{
    return copy.subfolders.constData() == original.subfolders.constData() &&
           copy.subfolders[50].subfolders.constData() == original.subfolders[50].subfolders.constData() &&
           copy.subfolders[99].subfolders[9].files.constData() ==
               original.subfolders[99].subfolders[9].files.constData();
}

void deepDetach(QList<MediaSubfolder> &subfolders)
{
    subfolders.detach();
    for (MediaSubfolder &sub : subfolders) {
        sub.files.detach();
        deepDetach(sub.subfolders);
    }
}

void BM_CopyFolderTree(benchmark::State &state)
{
    const MediaFolder &original = tree();
    bool shared = true;
    for (auto _ : state) {
        MediaFolder copy = original;
        benchmark::DoNotOptimize(copy);
        shared = shared && sharesStorage(copy, original);
    }
    state.counters["files"] = double(original.cachedTotalFileCount);
    state.counters["shared"] = shared ? 1 : 0;
}
BENCHMARK(BM_CopyFolderTree);

// One long-lived worker thread; each iteration hands it a copy of the tree,
// the worker reads the counts and checks that its copy shares the storage,
// then answers. The time is the cross-thread hand-off, copy included.
void BM_HandTreeToWorkerThread(benchmark::State &state)
{
    const MediaFolder &original = tree();
    std::mutex mutex;
    std::condition_variable wake;
    std::optional<MediaFolder> inbox;
    bool answered = false;
    bool stop = false;
    bool allShared = true;
    qint64 seenFiles = 0;

    std::thread worker([&] {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return inbox.has_value() || stop; });
            if (stop)
                return;
            MediaFolder received = std::move(*inbox);
            inbox.reset();
            allShared = allShared && sharesStorage(received, original);
            seenFiles = received.cachedTotalFileCount;
            answered = true;
            wake.notify_all();
        }
    });

    for (auto _ : state) {
        std::unique_lock lock(mutex);
        inbox = original; // the copy the other thread gets
        answered = false;
        wake.notify_all();
        wake.wait(lock, [&] { return answered; });
    }
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    wake.notify_all();
    worker.join();
    state.counters["files"] = double(seenFiles);
    state.counters["shared"] = allShared ? 1 : 0;
}
BENCHMARK(BM_HandTreeToWorkerThread);

// For scale: what a copy would cost if every list of the tree were copied.
void BM_DeepCopyFolderTree(benchmark::State &state)
{
    const MediaFolder &original = tree();
    for (auto _ : state) {
        MediaFolder copy = original;
        copy.files.detach();
        deepDetach(copy.subfolders);
        benchmark::DoNotOptimize(copy);
    }
    state.counters["files"] = double(original.cachedTotalFileCount);
}
BENCHMARK(BM_DeepCopyFolderTree)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
