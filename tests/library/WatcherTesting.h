#pragma once

#include "core/VolumeEventService.h"
#include "library/FCPLibraryWatcher.h"
#include "platform/MountMonitor.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/GlobalFileMetadataCache.h"
#include "storage/P2RestartProfiler.h"
#include "storage/LibraryEventBus.h"
#include "support/FakeClock.h"
#include "support/FakeMountTable.h"
#include "support/TestEnvironment.h"

#include <QUuid>

#include <chrono>

namespace rc::test {

// A library watcher with its own store, metadata cache, event bus, volume
// events and fake clock, all inside one temporary environment.
struct WatcherRig {
    TestEnvironment env;
    FakeClock clock;
    FakeMountTable mountTable;
    platform::MountMonitor monitor{mountTable};
    VolumeEventService volumes{monitor};
    P2RestartProfiler profiler{clock};
    FCPLibraryStorageManager store{clock, profiler};
    GlobalFileMetadataCache metadata{clock};
    LibraryEventBus bus;
    FCPLibraryWatcher watcher;

    explicit WatcherRig(std::chrono::milliseconds streamLatency = std::chrono::milliseconds(30))
        : watcher(FCPLibraryWatcher::Services{store, metadata, bus, volumes, clock, streamLatency})
    {
    }
};

// A stored record of the library at `path` with one original and recognisable
// figures, so that a write-back that replaced it with a minimal one shows.
inline StoredLibraryData storedRecordOf(const QString &path)
{
    StoredLibraryData record;
    record.info.id = QUuid::createUuid();
    record.info.name = QStringLiteral("Lib");
    record.info.url = path;
    record.info.totalSize = QStringLiteral("5 GB");
    record.info.totalSizeBytes = 5'000'000'000;
    record.info.originalMediaSize = QStringLiteral("1.2 GB");
    record.info.renderStats = FCPRenderStats{100, 200, 300, 400};
    record.info.projectCount = 3;
    FCPEvent event;
    event.id = QUuid::createUuid();
    event.name = QStringLiteral("Day 1");
    event.url = path + QStringLiteral("/Day 1");
    record.info.events.append(event);
    record.info.modificationDate = QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC);
    record.version = 8;
    record.libraryModificationDate = QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC);
    record.storedAt = QDateTime(QDate(2025, 3, 2), QTime(9, 0), Qt::UTC);
    FCPMediaFile file;
    file.id = QUuid::createUuid();
    file.url = path + QStringLiteral("/Day 1/Original Media/A.mov");
    file.name = QStringLiteral("A.mov");
    file.sizeBytes = 1000;
    file.size = QStringLiteral("1 KB");
    record.originalFiles = QList<FCPMediaFile>{file};
    record.validSymlinkCount = 4;
    record.enrichmentVersion = 6;
    return record;
}

} // namespace rc::test
