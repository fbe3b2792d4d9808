#include "appservices/AnalyticsManager.h"
#include "appservices/AppCacheEvents.h"
#include "appservices/AppPreferences.h"
#include "wiring/ProcessMaintenanceTargets.h"
#include "shell/SettingsActions.h"
#include "support/FakeClock.h"
#include "platform/EntryRemoval.h"
#include "support/TestEnvironment.h"

#include <QSemaphore>

#include <atomic>

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QtTest>

using namespace rc;

// The process's own stores in a temporary home: when the deletion reports,
// the cache files are gone and the registrations are still there.
class TestCacheDeletion : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TestEnvironment> m_env;

    QString inStorage(const QString &name) const { return m_env->storageFolder() + QLatin1Char('/') + name; }

private slots:
    void initTestCase() { m_env = std::make_unique<test::TestEnvironment>(); }

    void theCachesAreGoneWhenTheDeletionReports()
    {
        const QStringList caches{QStringLiteral("library_storage.json"),
                                 QStringLiteral("folder_analysis_storage.json"),
                                 QStringLiteral("folder_analysis_tombstones.json"),
                                 QStringLiteral("global_file_metadata_cache.json"),
                                 QStringLiteral("file_analysis_storage.json"),
                                 QStringLiteral("duplicate_files_storage.json"),
                                 QStringLiteral("file_duplication_cache.json"),
                                 QStringLiteral("global_file_usage_storage.json"),
                                 QStringLiteral("folder_structure_index.json"),
                                 QStringLiteral("folder_structures/A.json"),
                                 QStringLiteral("waveform_cache/abc.json"),
                                 QStringLiteral("page3_snapshots/abc.json"),
                                 QStringLiteral("autorelink_snapshots/abc.json"),
                                 QStringLiteral("cross_analysis_index.json")};
        const QStringList kept{QStringLiteral("media_folders.json"), QStringLiteral("media_folders_ui_state.json"),
                               QStringLiteral("monitored_folders.json"), QStringLiteral("transfer_destinations.json"),
                               QStringLiteral("p2_restart_profile.json")};
        for (const QString &name : caches + kept)
            test::TestEnvironment::writeFile(inStorage(name), 16);

        // The waveform folder's removal, on the store's writer thread, waits
        // until the test lets it go.
        std::atomic<bool> removalHeld{false};
        QSemaphore letGo;
        platform::setRemovalListedHookForTesting([&](const QString &folder) {
            if (folder.endsWith(QStringLiteral("waveform_cache")) && !removalHeld.exchange(true))
                letGo.acquire();
        });
        QSignalSpy told(&AppCacheEvents::shared(), &AppCacheEvents::allCachesCleared);
        SettingsActions actions(AppPreferences::shared(), AnalyticsManager::shared(), processMaintenanceTargets());
        bool finished = false;
        auto run = [&]() -> QCoro::Task<> {
            co_await actions.deleteAllCache();
            finished = true;
        };
        run();
        QTRY_VERIFY_WITH_TIMEOUT(removalHeld.load(), 20000);
        test::drainEvents();
        QVERIFY2(!finished, "the deletion waits for the removal still running");
        QCOMPARE(told.size(), 0);
        letGo.release();
        QTRY_VERIFY_WITH_TIMEOUT(finished, 20000);
        platform::setRemovalListedHookForTesting({});

        QCOMPARE(told.size(), 1);
        for (const QString &name : caches)
            QVERIFY2(!QFileInfo::exists(inStorage(name)), qPrintable(name));
        for (const QString &name : kept)
            QVERIFY2(QFileInfo::exists(inStorage(name)), qPrintable(name));

        // Twice in a row: missing files are no error.
        finished = false;
        run();
        QTRY_VERIFY_WITH_TIMEOUT(finished, 20000);
        QCOMPARE(told.size(), 2);
    }

    // The snapshot folder replaced by a link to a folder elsewhere: the link
    // goes, what it leads to stays.
    void aSnapshotFolderThatIsALinkGoesAsTheLink()
    {
        const QString elsewhere = m_env->root() + QStringLiteral("/elsewhere");
        const QString outside = test::TestEnvironment::writeFile(elsewhere + QStringLiteral("/keep.json"), 16);
        const QString snapshots = inStorage(QStringLiteral("autorelink_snapshots"));
        (void)platform::removeEntry(snapshots);
        QVERIFY(QFile::link(elsewhere, snapshots));

        SettingsActions actions(AppPreferences::shared(), AnalyticsManager::shared(), processMaintenanceTargets());
        bool finished = false;
        auto run = [&]() -> QCoro::Task<> {
            co_await actions.deleteAllCache();
            finished = true;
        };
        run();
        QTRY_VERIFY_WITH_TIMEOUT(finished, 20000);

        QVERIFY(!QFileInfo(snapshots).isSymLink());
        QVERIFY(!QFileInfo::exists(snapshots));
        QVERIFY2(QFileInfo::exists(outside), "the folder behind the link keeps its files");
    }
};

QTEST_MAIN(TestCacheDeletion)
#include "tst_cachedeletion.moc"
