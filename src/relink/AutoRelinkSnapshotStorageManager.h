#pragma once

#include "core/Clock.h"
#include "relink/AutoRelinkPreprocessSnapshot.h"
#include "storage/LibrarySnapshotStore.h"

#include <chrono>

namespace rc {

struct AutoRelinkSnapshotTraits {
    static QString folderName() { return QStringLiteral("autorelink_snapshots"); }
    static QString logTag() { return QStringLiteral("AutoRelinkSnapshot"); }
    static constexpr qint64 cacheEntries = 10;
    static constexpr qint64 cacheBytes = 104857600;
    static constexpr qint64 entryCost = 100000;
    static constexpr std::chrono::milliseconds persistDelay{1000};
};

// The relink snapshots, one per library, in "autorelink_snapshots".
class AutoRelinkSnapshotStorageManager
    : public LibrarySnapshotStore<AutoRelinkPreprocessSnapshot, AutoRelinkSnapshotTraits>
{
public:
    static AutoRelinkSnapshotStorageManager &shared();

    explicit AutoRelinkSnapshotStorageManager(Clock &clock = Clock::system(), QObject *parent = nullptr)
        : LibrarySnapshotStore(clock, parent)
    {
    }
};

} // namespace rc
