#include "bootstrap/FirstPaintGates.h"
#include "bootstrap/StartupBootstrapManager.h"
#include "core/Localizable.h"
#include "core/StartupReadiness.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/P2RestartProfiler.h"
#include "storage/StorageFacade.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace rc;

// The manager on the process's own services: what the application runs at
// start-up, over a storage folder that holds one outdated library record.
class TestSharedBootstrap : public QObject
{
    Q_OBJECT

private slots:
    void aColdStartOnTheSharedServicesEndsReady()
    {
        test::TestEnvironment environment;
        qputenv(StartupBootstrapManager::kParallelBootstrapFlagKey, "on");

        // A library whose original "clip.mov" has since become a link.
        const QString library = environment.root() + QStringLiteral("/Trip.fcpbundle");
        QDir().mkpath(library + QStringLiteral("/Original Media"));
        const QString copy = test::TestEnvironment::writeFile(environment.root() + QStringLiteral("/Copies/clip.mov"), 64);
        QVERIFY(QFile::link(copy, library + QStringLiteral("/Original Media/clip.mov")));
        StoredLibraryData record;
        record.info.url = library;
        record.info.name = QStringLiteral("Trip");
        record.enrichmentVersion = 5;
        record.libraryModificationDate = QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
        record.storedAt = record.libraryModificationDate;
        FCPMediaFile clip;
        clip.id = QUuid::createUuid();
        clip.url = library + QStringLiteral("/Original Media/clip.mov");
        clip.name = QStringLiteral("clip.mov");
        clip.sizeBytes = 64;
        record.originalFiles = QList<FCPMediaFile>{clip};
        {
            P2RestartProfiler profiler;
            FCPLibraryStorageManager writer(Clock::system(), profiler);
            QVERIFY(ensureStorageDirectory());
            QVERIFY(writer.writeToDisk({{library, record}}));
        }

        StartupBootstrapManager &manager = StartupBootstrapManager::shared();
        QCOMPARE(startupReadinessView(), static_cast<StartupReadinessView *>(&manager));
        QVERIFY(!destructiveActionsAllowed());
        manager.startIfNeeded();
        QTRY_VERIFY_WITH_TIMEOUT(manager.phase() == StartupBootstrapPhase::ready
                                     || manager.phase() == StartupBootstrapPhase::failed,
                                 30000);
        QCOMPARE(manager.phase(), StartupBootstrapPhase::ready);
        QVERIFY(destructiveActionsAllowed());
        QCOMPARE(manager.detailLines().constLast(), localized(QStringLiteral("복원 완료")));

        // The enrichment refresh ran in the background on the real store.
        QTRY_VERIFY_WITH_TIMEOUT(FCPLibraryStorageManager::shared().libraryData(library).value_or(record).enrichmentVersion
                                     == std::optional<qint64>(6),
                                 10000);
        const StoredLibraryData refreshed = *FCPLibraryStorageManager::shared().libraryData(library);
        QVERIFY(refreshed.originalFiles->isEmpty());
        QCOMPARE(refreshed.symbolicLinkFiles->size(), 1);
        qunsetenv(StartupBootstrapManager::kParallelBootstrapFlagKey);
    }
};

QTEST_GUILESS_MAIN(TestSharedBootstrap)
#include "tst_sharedbootstrap.moc"
