#include "appservices/AnalyticsManager.h"
#include "appservices/AppPreferences.h"
#include "appservices/AppSettings.h"
#include "monitored/LegacyFolderSetting.h"
#include "relink/AutoRelinkSnapshotStorageManager.h"
#include "wiring/ProcessMaintenanceTargets.h"
#include "shell/SettingsActions.h"
#include "support/TestEnvironment.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QtTest>

using namespace rc;

namespace {

// The process's own stores, with the end of the process and the timing log
// kept inside the test's folder.
class KeptAliveTargets final : public MaintenanceTargets
{
public:
    explicit KeptAliveTargets(QString timingLog) : m_timingLog(std::move(timingLog)) {}

    void perform(CacheDeletionStep step) override { processMaintenanceTargets().perform(step); }
    QCoro::Task<> performAsync(CacheDeletionStep step) override
    {
        return processMaintenanceTargets().performAsync(step);
    }
    bool isIdleWorkerRunning() const override { return processMaintenanceTargets().isIdleWorkerRunning(); }
    void perform(FactoryResetStep step) override
    {
        processMaintenanceTargets().perform(step);
        // The snapshot store removes its folder on its own thread; waiting
        // for it here puts that removal before the storage folder's, where
        // a removal that follows a link does its harm.
        if (step == FactoryResetStep::relinkSnapshots)
            AutoRelinkSnapshotStorageManager::shared().waitForFileWork();
    }
    ApplicationFolders applicationFolders() const override
    {
        ApplicationFolders folders = processMaintenanceTargets().applicationFolders();
        folders.timingLog = m_timingLog;
        return folders;
    }
    void terminate() override { ++terminated; }

    int terminated = 0;

private:
    QString m_timingLog;
};

// Every entry below `folder` that bears one of the program's names.
QStringList programEntriesBelow(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = it.fileName();
        if (name.contains(QLatin1String("reelcask"), Qt::CaseInsensitive) ||
            name.contains(QLatin1String("quillmoor"), Qt::CaseInsensitive) || name == QLatin1String("rk_perf_timing.log"))
            found.append(path);
    }
    return found;
}

} // namespace

// The factory reset in a running process, with its stores and preferences
// in a temporary home: afterwards nothing of the program's is left in the
// configuration, data and cache folders, and nothing outside them went.
class TestFactoryReset : public QObject
{
    Q_OBJECT

private slots:
    void nothingOfTheProgramsIsLeftAndNothingElseGoes_data()
    {
        QTest::addColumn<bool>("snapshotsAsLink"); // "autorelink_snapshots" is a link to a folder elsewhere
        QTest::newRow("the snapshot folder") << false;
        QTest::newRow("the snapshot folder is a link") << true;
    }

    void nothingOfTheProgramsIsLeftAndNothingElseGoes()
    {
        QFETCH(bool, snapshotsAsLink);
        // The application's own names, as the shell gives them at start:
        // a settings object of the organisation's name would land in the
        // configuration folder under them.
        QCoreApplication::setOrganizationName(QStringLiteral("Quillmoor"));
        QCoreApplication::setApplicationName(QStringLiteral("Reelcask"));
        static test::TestEnvironment env; // the shared stores keep their paths
        const QString cacheHome = env.root() + QStringLiteral("/cache");
        const QString storage = env.storageFolder();

        test::TestEnvironment::writeFile(storage + QStringLiteral("/library_storage.json"), 16);
        test::TestEnvironment::writeFile(storage + QStringLiteral("/waveform_cache/abc.json"), 16);
        test::TestEnvironment::writeFile(cacheHome + QStringLiteral("/com.Quillmoor.reelcask/thumb.png"), 16);
        test::TestEnvironment::writeFile(env.configHome() + QStringLiteral("/com.Quillmoor.reelcask.json.unreadable-20260101-000000"), 4);
        const QString elsewhere = env.root() + QStringLiteral("/elsewhere");
        const QString outside = test::TestEnvironment::writeFile(elsewhere + QStringLiteral("/keep.json"), 16);
        const QString snapshots = storage + QStringLiteral("/autorelink_snapshots");
        if (snapshotsAsLink)
            QVERIFY(QFile::link(elsewhere, snapshots));
        else
            test::TestEnvironment::writeFile(snapshots + QStringLiteral("/abc.json"), 16);
        const QString timingLog = test::TestEnvironment::writeFile(env.root() + QStringLiteral("/tmp/rk_perf_timing.log"), 4);

        // What the program itself writes among the preferences.
        AppPreferences::shared().setUiTextSize(UITextSize::large);
        LegacyFolderSetting().setMigrated();
        appSettings().sync();
        // After the first reset the process writes no preferences any more.
        static bool firstReset = true;
        QCOMPARE(QFileInfo::exists(appSettingsFilePath()), std::exchange(firstReset, false));

        KeptAliveTargets targets(timingLog);
        SettingsActions actions(AppPreferences::shared(), AnalyticsManager::shared(), targets);
        actions.resetAllStorage();
        QCOMPARE(targets.terminated, 1);

        for (const QString &folder : {env.configHome(), env.dataHome(), cacheHome, env.root() + QStringLiteral("/tmp")})
            QCOMPARE(programEntriesBelow(folder), QStringList());
        QVERIFY2(QFileInfo::exists(outside), "the folder behind the link keeps its files");
    }
};

QTEST_MAIN(TestFactoryReset)
#include "tst_factoryreset.moc"
