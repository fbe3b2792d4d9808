#pragma once

#include "core/Clock.h"
#include "model/Page3PreprocessSnapshot.h"
#include "storage/LibrarySnapshotStore.h"

#include <algorithm>
#include <chrono>

namespace rc {

struct Page3SnapshotTraits {
    static QString folderName() { return QStringLiteral("page3_snapshots"); }
    static QString logTag() { return QStringLiteral("Page3Snapshot"); }
    static constexpr qint64 cacheEntries = 10;
    static constexpr qint64 cacheBytes = 209715200;
    static constexpr qint64 entryCost = 200000;
    static constexpr std::chrono::milliseconds persistDelay{1000};
    // What a held snapshot costs the cache: about 1,300 bytes a file
    // (measured: ten snapshots of 100,000 files held 1.3 GB). The fixed
    // entry cost alone never reached the bound, whatever the libraries.
    static constexpr qint64 bytesPerFile = 1300;
    static qint64 costOf(const Page3PreprocessSnapshot &snapshot)
    {
        return std::max<qint64>(entryCost, qint64(snapshot.flatFiles.size()) * bytesPerFile);
    }
};

// Page 3's snapshots of libraries, one per library, in "page3_snapshots".
// Page 1 writes them after enriching a library; page 3 reads them, and the
// shell's cache deletion and factory reset empty the store.
class Page3SnapshotStorageManager : public LibrarySnapshotStore<Page3PreprocessSnapshot, Page3SnapshotTraits>
{
public:
    static Page3SnapshotStorageManager &shared();

    explicit Page3SnapshotStorageManager(Clock &clock = Clock::system(), QObject *parent = nullptr)
        : LibrarySnapshotStore(clock, parent)
    {
    }
};

} // namespace rc
