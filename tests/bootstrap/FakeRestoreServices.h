#pragma once

#include "bootstrap/StartupRestoreServices.h"
#include "core/Continuation.h"
#include "support/FakeClock.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>

#include <chrono>
#include <tuple>

namespace rc::test {

// Restore services whose every operation takes the time the test gives it
// on a FakeClock, or hangs until the test releases it. The log records each
// operation's start and end ("start:preloadLibraries", "end:..."), so tests
// read the order and the overlap of the steps.
class FakeRestoreServices : public StartupRestoreServices
{
public:
    using LightReport = std::tuple<double, QString, std::optional<QString>>;

    explicit FakeRestoreServices(FakeClock &clock) : m_clock(clock) {}

    // ---- what the test controls ----
    QHash<QString, std::chrono::milliseconds> latency; // operation name -> time taken
    QSet<QString> hanging;                             // operations that wait for release()
    void release(const QString &operation)
    {
        const QList<Continuation> waiting = m_gates.take(operation);
        for (const Continuation &waiter : waiting)
            waiter.resume();
    }

    void releaseAll()
    {
        hanging.clear();
        const QStringList operations = m_gates.keys();
        for (const QString &operation : operations)
            release(operation);
    }

    bool monitoredRestored = true;
    bool mediaRestored = true;
    // What the light restore reports through its handler, in order.
    QList<LightReport> lightReports{{0.15, QStringLiteral("미디어 폴더 저장소 로드 중..."), QStringLiteral("미디어 폴더 저장소 로드")},
                                    {0.5, QStringLiteral("미디어 폴더 상태 복원 중..."), QStringLiteral("UI 상태 + 캐시 인덱스 병렬 로드")},
                                    {1.0, QStringLiteral("미디어 폴더 복원 완료"), QStringLiteral("미디어 폴더 경량 복원 완료")}};
    QList<MediaFolder> folders;
    QStringList folderPaths;
    bool structuresLoaded = true;
    int synchronousStructureLoads = 0;
    QHash<QUuid, StructureStamp> stamps;
    Libraries libraries;
    bool indexOnDisk = false; // loadIndexFromDisk adopts it
    bool reconcileSucceeds = true;
    QSet<QString> unreachable;
    // Called with the record examined, to stand in for the file system.
    std::function<FCPLibraryAnalyzer::ReclassifiedRecord(const StoredLibraryData &)> reclassify =
        [](const StoredLibraryData &record) { return FCPLibraryAnalyzer::reclassifySymlinks(record); };

    // ---- what the test reads ----
    QStringList log;
    QStringList examined; // library paths given to reclassifySymlinks (any thread)
    QList<std::tuple<QString, QSet<QString>>> indexLoads;
    QList<Libraries> indexBuilds;
    QList<std::tuple<QStringList, QStringList, QString, QString>> reconciliations;
    int idleWorkerStarts = 0;
    QStringList healReasons;
    QList<QList<FileIdentity>> removedIdentities;
    QList<std::pair<QString, StoredLibraryData>> saved;

    bool started(const QString &operation) const { return log.contains(QStringLiteral("start:") + operation); }
    bool ended(const QString &operation) const { return log.contains(QStringLiteral("end:") + operation); }

    // ---- StartupRestoreServices ----
    QCoro::Task<> monitoredFoldersBootstrapLoad() override { co_await run("monitored"); }
    bool monitoredFoldersRestored() const override { return monitoredRestored; }

    QCoro::Task<> restoreMediaFoldersLightweight(LightRestoreProgress progress) override
    {
        co_await run("lightRestore");
        for (const LightReport &report : lightReports) {
            if (!progress)
                break;
            const double fraction = std::get<0>(report);
            const QString message = std::get<1>(report);
            const std::optional<QString> detail = std::get<2>(report);
            co_await progress(fraction, message, detail);
        }
    }
    // The full restore reads the structure store, as the real one does.
    QCoro::Task<> restoreMediaFoldersFull() override
    {
        co_await run("fullRestore");
        structuresLoaded = true;
    }
    bool mediaFoldersRestored() const override { return mediaRestored; }
    QList<MediaFolder> mediaFolders() const override { return folders; }
    QStringList registeredFolderPaths() const override { return folderPaths; }
    bool structuresLoadedFromDisk() const override { return structuresLoaded; }
    void loadStructuresSynchronously() override
    {
        ++synchronousStructureLoads;
        structuresLoaded = true;
    }
    std::optional<StructureStamp> structureStamp(const QUuid &folderId) const override
    {
        // A store that was never read knows nothing yet.
        if (!structuresLoaded || !stamps.contains(folderId))
            return std::nullopt;
        return stamps.value(folderId);
    }

    QCoro::Task<> preloadFolderAnalyses() override { co_await run("folderAnalyses"); }
    QCoro::Task<> preloadLibraries() override { co_await run("libraries"); }
    QCoro::Task<Libraries> loadLibraries() override
    {
        co_await run("loadLibraries");
        // A named copy: GCC 12 moves from a member named in co_return.
        const Libraries copy = libraries;
        co_return copy;
    }
    QCoro::Task<> loadFileAnalyses() override { co_await run("fileAnalyses"); }
    QCoro::Task<> loadDuplicateFiles() override { co_await run("duplicateFiles"); }
    QCoro::Task<> loadMetadataCache() override { co_await run("metadata"); }
    std::optional<StoredLibraryData> currentLibraryRecord(const QString &libraryPath) override
    {
        if (!libraries.contains(libraryPath))
            return std::nullopt;
        return libraries.value(libraryPath);
    }
    void saveLibraryRecord(const QString &libraryPath, const StoredLibraryData &record) override
    {
        saved.append({libraryPath, record});
        libraries.insert(libraryPath, record);
    }

    bool isLibraryReachable(const QString &libraryPath) const override { return !unreachable.contains(libraryPath); }
    FCPLibraryAnalyzer::ReclassifiedRecord reclassifySymlinks(const StoredLibraryData &record) const override
    {
        {
            QMutexLocker lock(&m_examinedLock);
            const_cast<QStringList &>(examined).append(record.info.url);
        }
        return reclassify(record);
    }

    void prefetchSavedIndex() override {}
    QCoro::Task<bool> loadIndexFromDisk(QFuture<QString> expectedSnapshot, QSet<QString> libraryPaths) override
    {
        const QString snapshot = co_await expectedSnapshot;
        indexLoads.append({snapshot, libraryPaths});
        co_await run("loadIndex");
        co_return indexOnDisk;
    }
    QCoro::Task<> buildIndex(Libraries libraries) override
    {
        indexBuilds.append(libraries);
        co_await run("buildIndex");
    }
    QCoro::Task<bool> reconcileSnapshotMeta(QStringList libraryPaths, QStringList folderPaths, QString librarySnapshot,
                                            QString mediaSignature) override
    {
        reconciliations.append({libraryPaths, folderPaths, librarySnapshot, mediaSignature});
        co_await run("reconcile");
        co_return reconcileSucceeds;
    }
    void startIdleWorker() override { ++idleWorkerStarts; }
    void scheduleMetadataHeal(const QString &reason) override { healReasons.append(reason); }

    QCoro::Task<> loadUsageCache() override { co_await run("usageCache"); }
    void restoreUsageFromAnalysisCache() override { log.append(QStringLiteral("restoreUsageFromAnalysisCache")); }
    QCoro::Task<> initializeUsage() override { co_await run("usageInitialize"); }
    QCoro::Task<> loadDuplicationTracker() override { co_await run("duplicationTracker"); }
    QCoro::Task<> removeDuplicateIdentities(QList<FileIdentity> identities) override
    {
        removedIdentities.append(identities);
        co_await run("removeIdentities");
    }

private:
    // A plain pointer, not a QString: no temporary with a destructor in the
    // callers' co_await expressions (GCC 12).
    QCoro::Task<> run(const char *name)
    {
        const QString operation = QString::fromLatin1(name);
        log.append(QStringLiteral("start:") + operation);
        if (hanging.contains(operation)) {
            co_await suspendUntilResumed([&](Continuation waiter) { m_gates[operation].append(waiter); });
        } else if (const auto it = latency.constFind(operation); it != latency.cend() && it->count() > 0) {
            const CancellationToken none = CancellationToken::none();
            const std::chrono::milliseconds duration = *it;
            const bool elapsed = co_await m_clock.sleep(duration, none);
            Q_UNUSED(elapsed);
        }
        log.append(QStringLiteral("end:") + operation);
    }

    FakeClock &m_clock;
    QHash<QString, QList<Continuation>> m_gates;
    mutable QMutex m_examinedLock;
};

// Lets the event loop and the fake clock run until `done` holds, in steps of
// `step` of fake time, for at most `limit` of it. False when it never held.
template<typename Predicate>
bool runUntil(FakeClock &clock, Predicate done, std::chrono::milliseconds limit = std::chrono::hours(1),
              std::chrono::milliseconds step = std::chrono::milliseconds(10))
{
    // Real background work (hashing, examining records on the pool) ends
    // before fake time moves on, so that it takes no fake time at all.
    const auto settle = [] {
        for (int i = 0; i < 4; ++i) {
            QThreadPool::globalInstance()->waitForDone(1000);
            drainEvents();
        }
    };
    settle();
    for (std::chrono::milliseconds passed{0}; !done(); passed += step) {
        if (passed >= limit)
            return false;
        clock.advance(step);
        settle();
    }
    return true;
}

} // namespace rc::test
