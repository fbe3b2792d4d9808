#pragma once

// The scanner on top of the registry rig: its own throughput registry, host
// memory the test sets, and a scan body the test holds and ends.

#include "RegistryTesting.h"

#include "mediafolders/FolderScanQueue.h"
#include "mediafolders/MediaFolderScanner.h"
#include "support/FakeMemoryInfo.h"

namespace rc::test {

// Scans that wait until the test lets one through (or they are cancelled),
// then end as the test said.
class HeldScans
{
public:
    QList<FolderScanJob> started;
    QHash<QUuid, ScanOutcome> outcomes; // default: completed
    std::shared_ptr<AsyncSemaphore> gate = std::make_shared<AsyncSemaphore>(0);

    FolderScanQueue::ScanBody body()
    {
        return [this](FolderScanJob job) -> QCoro::Task<ScanOutcome> {
            started.append(job);
            std::shared_ptr<AsyncSemaphore> held = gate;
            const bool through = co_await held->wait(job.token);
            if (!through)
                co_return ScanOutcome::stopped;
            co_return outcomes.value(job.folderId, ScanOutcome::completed);
        };
    }
    void letOneThrough() { gate->signal(); }
};

class ScannerTestRun : public RegistryTestRun
{
public:
    ScannerTestRun()
    {
        platform::setMemoryInfoForTesting(&memory);
        scanner = std::make_unique<MediaFolderScanner>(
            registry(), MediaFolderScanner::Services{clock, throughput, nullptr});
        QObject::connect(&scanner->queue(), &FolderScanQueue::admissionEnded,
                         [this](const QUuid &id) { ended.append(id); });
    }
    ~ScannerTestRun()
    {
        scanner.reset();
        drainEvents();
        platform::setMemoryInfoForTesting(nullptr);
    }

    FolderScanQueue &queue() { return scanner->queue(); }
    void holdScans() { queue().setScanBody(held.body()); }

    FakeMemoryInfo memory;
    NASHostThroughputRegistry throughput;
    std::unique_ptr<MediaFolderScanner> scanner;
    HeldScans held;
    QList<QUuid> ended;
};

} // namespace rc::test
