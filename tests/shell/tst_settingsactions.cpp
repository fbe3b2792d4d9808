#include "appservices/AnalyticsClient.h"
#include "appservices/AnalyticsManager.h"
#include "appservices/AppPreferences.h"
#include "appservices/AppSettings.h"
#include "shell/MaintenanceTargets.h"
#include "shell/SettingsActions.h"
#include "support/FakeClock.h"
#include "support/TestEnvironment.h"

#include <qcoro/qcorosignal.h>

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace rc;

namespace {

const char *const kCacheStepNames[] = {
    "libraryStore",   "folderAnalyses", "metadataCache",   "duplicationTracker", "fileAnalyses",
    "duplicateFiles", "globalFileUsage", "folderStructures", "symlinkSizes",     "pathCaches",
    "page3Snapshots", "relinkSnapshots", "waveforms",       "reverseIndex",       "sameFilePairs",
    "stopIdleWorker", "indexRows",       "fileRemovals",    "startIdleWorker",    "announceCleared"};

const char *const kResetStepNames[] = {
    "raiseFactoryResetFlag", "cancelBootstrap", "monitoredFolders", "mediaFolders",     "libraryStore",
    "folderAnalyses",        "fileAnalyses",    "duplicateFiles",   "globalFileUsage",  "metadataCache",
    "duplicationTracker",    "folderStructures", "reverseIndex",    "page3Snapshots",   "relinkSnapshots",
    "waveforms",             "symlinkSizes",    "pathCaches",       "preferences"};

static_assert(std::size(kCacheStepNames) == size_t(CacheDeletionStep::announceCleared) + 1);
static_assert(std::size(kResetStepNames) == size_t(FactoryResetStep::preferences) + 1);

// The steps by name, so that a failed order reads as the steps it took.
QString stepName(CacheDeletionStep step)
{
    return QString::fromLatin1(kCacheStepNames[int(step)]);
}

QString stepName(FactoryResetStep step)
{
    return QString::fromLatin1(kResetStepNames[int(step)]);
}

class RecordingClient final : public AnalyticsClient
{
public:
    void configure() override {}
    void setCollectionEnabled(bool) override {}
    void logEvent(const QString &name, const QVariantMap &parameters) override { events.append({name, parameters}); }
    QList<std::pair<QString, QVariantMap>> events;
};

// Lets an awaited step end only when the test says so.
class Gate : public QObject
{
    Q_OBJECT
public:
    void open() { emit opened(); }
signals:
    void opened();
};

// Stores that write down what they are told, in order. At termination they
// note what was still on disk, so the test sees the order of removal and end.
class RecordingTargets final : public MaintenanceTargets
{
public:
    void perform(CacheDeletionStep step) override { calls.append(stepName(step)); }
    QCoro::Task<> performAsync(CacheDeletionStep step) override
    {
        calls.append(stepName(step) + QStringLiteral(":begin"));
        if (step == CacheDeletionStep::indexRows && holdIndexRows)
            co_await qCoro(&indexRowsGate, &Gate::opened);
        calls.append(stepName(step) + QStringLiteral(":end"));
    }
    bool isIdleWorkerRunning() const override { return workerRunning; }
    void perform(FactoryResetStep step) override { calls.append(stepName(step)); }
    ApplicationFolders applicationFolders() const override { return folders; }
    void terminate() override
    {
        calls.append(QStringLiteral("terminate"));
        storageLeftAtEnd = QFileInfo::exists(folders.storageFolder);
    }

    QStringList calls;
    bool workerRunning = true;
    bool holdIndexRows = false;
    Gate indexRowsGate;
    ApplicationFolders folders;
    bool storageLeftAtEnd = true;
};

QString makeFolderWithFile(const QString &path)
{
    QDir().mkpath(path);
    test::TestEnvironment::writeFile(path + QStringLiteral("/inside.json"), 10);
    return path;
}

} // namespace

class TestSettingsActions : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TestEnvironment> m_env;
    RecordingClient m_client;
    std::unique_ptr<AnalyticsManager> m_analytics;
    RecordingTargets m_targets;

    SettingsActions actions() { return SettingsActions(AppPreferences::shared(), *m_analytics, m_targets); }

private slots:
    void initTestCase()
    {
        m_env = std::make_unique<test::TestEnvironment>();
        m_analytics = std::make_unique<AnalyticsManager>(AppPreferences::shared(), m_client,
                                                         AppVersionInfo{QStringLiteral("1.0"), QStringLiteral("7")});
    }

    void init()
    {
        m_targets.calls.clear();
        m_targets.workerRunning = true;
        m_targets.holdIndexRows = false;
        m_client.events.clear();
    }

    // Every cache goes in the order the stores depend on; the deletion ends
    // only once the awaited removals have ended, then the idle worker it
    // stopped runs again and the page models are told.
    void deletingTheCachesReportsOnlyWhenEverythingIsGone_data()
    {
        QTest::addColumn<bool>("workerRunning");
        QTest::newRow("worker running") << true;
        QTest::newRow("worker not started yet") << false;
    }

    void deletingTheCachesReportsOnlyWhenEverythingIsGone()
    {
        QFETCH(bool, workerRunning);
        m_targets.workerRunning = workerRunning;
        m_targets.holdIndexRows = true;
        SettingsActions settings = actions();
        bool finished = false;
        auto run = [&]() -> QCoro::Task<> {
            co_await settings.deleteAllCache();
            finished = true;
        };
        run();
        test::drainEvents();
        QVERIFY(!finished);
        QCOMPARE(m_targets.calls.last(), QStringLiteral("indexRows:begin"));
        QVERIFY(!m_targets.calls.contains(QStringLiteral("announceCleared")));

        m_targets.indexRowsGate.open();
        test::drainEvents();
        QVERIFY(finished);
        QStringList expected{
            "libraryStore",   "folderAnalyses",    "metadataCache:begin", "metadataCache:end",
            "duplicationTracker", "fileAnalyses",  "duplicateFiles",      "globalFileUsage",
            "folderStructures",  "symlinkSizes",   "pathCaches",          "page3Snapshots",
            "relinkSnapshots",   "waveforms",      "reverseIndex",        "sameFilePairs",
            "stopIdleWorker",    "indexRows:begin", "indexRows:end",      "fileRemovals:begin",
            "fileRemovals:end"};
        if (workerRunning)
            expected.append(QStringLiteral("startIdleWorker"));
        expected.append(QStringLiteral("announceCleared"));
        QCOMPARE(m_targets.calls, expected);
        QCOMPARE(m_client.events.size(), 1);
        QCOMPARE(m_client.events.first().first, QStringLiteral("settings_cache_cleared"));
    }

    // Every store is told to write nothing before anything is removed; the
    // folders go; the process ends last.
    void theFactoryResetSilencesEveryStoreThenRemovesThenEnds()
    {
        const QString home = m_env->root() + QStringLiteral("/home");
        m_targets.folders = {makeFolderWithFile(m_env->storageFolder()),
                             makeFolderWithFile(home + QStringLiteral("/.cache/com.Quillmoor.reelcask")),
                             m_env->root() + QStringLiteral("/tmp/rk_perf_timing.log"), home};
        test::TestEnvironment::writeFile(m_targets.folders.timingLog, 5);
        const QString neighbour = makeFolderWithFile(m_env->dataHome() + QStringLiteral("/com.Quillmoor.reelcask2"));

        actions().resetAllStorage();

        QCOMPARE(m_targets.calls,
                 (QStringList{"raiseFactoryResetFlag", "cancelBootstrap", "monitoredFolders", "mediaFolders",
                              "libraryStore", "folderAnalyses", "fileAnalyses", "duplicateFiles", "globalFileUsage",
                              "metadataCache", "duplicationTracker", "folderStructures", "reverseIndex",
                              "page3Snapshots", "relinkSnapshots", "waveforms", "symlinkSizes", "pathCaches",
                              "preferences", "terminate"}));
        QVERIFY(!m_targets.storageLeftAtEnd);
        QVERIFY(!QFileInfo::exists(m_targets.folders.cacheFolder));
        QVERIFY(!QFileInfo::exists(m_targets.folders.timingLog));
        QVERIFY(QFileInfo::exists(neighbour + QStringLiteral("/inside.json")));
        QVERIFY(QFileInfo(home).isDir());
    }

    // Only a folder named exactly after the application, never the home
    // folder or one above it, never through a link.
    void onlyTheApplicationsOwnFolderIsRemoved_data()
    {
        QTest::addColumn<QString>("relativePath");
        QTest::addColumn<QString>("relativeHome");
        QTest::addColumn<bool>("asLink");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("gone");
        QTest::addColumn<bool>("homeThroughLink"); // the home folder is given as a link to it
        const int removed = int(AppFolderRemoval::removed), notOurs = int(AppFolderRemoval::refusedNotApplicationFolder),
                  home = int(AppFolderRemoval::refusedHomeFolder), link = int(AppFolderRemoval::refusedSymbolicLink),
                  absent = int(AppFolderRemoval::absent);
        QTest::newRow("the storage folder") << "data/com.Quillmoor.reelcask" << "home" << false << removed << true << false;
        QTest::newRow("with a trailing slash") << "data/com.Quillmoor.reelcask/" << "home" << false << removed << true << false;
        QTest::newRow("already gone") << "data/none/com.Quillmoor.reelcask" << "home" << false << absent << true << false;
        QTest::newRow("a longer name") << "data/com.Quillmoor.reelcask2" << "home" << false << notOurs << false << false;
        QTest::newRow("an old copy") << "data/com.Quillmoor.reelcask.old" << "home" << false << notOurs << false << false;
        QTest::newRow("other letter case") << "data/com.quillmoor.reelcask" << "home" << false << notOurs << false << false;
        QTest::newRow("the parent") << "data" << "home" << false << notOurs << false << false;
        QTest::newRow("dot-dot out of it") << "data/com.Quillmoor.reelcask/.." << "home" << false << notOurs << false << false;
        QTest::newRow("the home folder itself") << "com.Quillmoor.reelcask" << "com.Quillmoor.reelcask" << false
                                                << home << false << false;
        QTest::newRow("above the home folder") << "com.Quillmoor.reelcask" << "com.Quillmoor.reelcask/user"
                                               << false << home << false << false;
        QTest::newRow("the home folder itself, through a link")
            << "com.Quillmoor.reelcask" << "com.Quillmoor.reelcask" << false << home << false << true;
        QTest::newRow("above the home folder, through a link")
            << "com.Quillmoor.reelcask" << "com.Quillmoor.reelcask/user" << false << home << false << true;
        QTest::newRow("beside a home folder sharing its prefix, through a link")
            << "com.Quillmoor.reelcask" << "com.Quillmoor.reelcask2/user" << false << removed << true << true;
        QTest::newRow("a link named like it") << "data/com.Quillmoor.reelcask" << "home" << true << link << false << false;
    }

    void onlyTheApplicationsOwnFolderIsRemoved()
    {
        QFETCH(QString, relativePath);
        QFETCH(QString, relativeHome);
        QFETCH(bool, asLink);
        QFETCH(int, expected);
        QFETCH(bool, gone);
        QFETCH(bool, homeThroughLink);
        QTemporaryDir root;
        const QString path = root.path() + QLatin1Char('/') + relativePath;
        const QString clean = QDir::cleanPath(path);
        const QString target = root.path() + QStringLiteral("/elsewhere");
        if (asLink) {
            makeFolderWithFile(target);
            QDir().mkpath(QFileInfo(clean).path());
            QVERIFY(QFile::link(target, clean));
        } else if (!relativePath.contains(QLatin1String("none"))) {
            makeFolderWithFile(clean);
        }
        const QString realHome = root.path() + QLatin1Char('/') + relativeHome;
        QDir().mkpath(realHome);
        QString homePath = realHome;
        if (homeThroughLink) {
            homePath = root.path() + QStringLiteral("/home-link");
            QVERIFY(QFile::link(realHome, homePath));
        }

        QCOMPARE(int(removeApplicationFolder(path, QStringLiteral("com.Quillmoor.reelcask"), homePath)), expected);
        QCOMPARE(!QFileInfo::exists(clean) && !QFileInfo(clean).isSymLink(), gone);
        if (asLink)
            QVERIFY(QFileInfo::exists(target + QStringLiteral("/inside.json")));
        QVERIFY(QFileInfo(homePath).isDir());
    }

    void resettingTheWarningsTurnsEachBackOnAndNothingElse()
    {
        AppPreferences &preferences = AppPreferences::shared();
        preferences.setAskBeforeMediaChangeApply(false);
        preferences.setAskBeforeExternalizeOriginal(false);
        preferences.setAskBeforeFixBrokenApply(false);
        preferences.setAskBeforeDeleteMedia(false);
        preferences.setAskBeforeRemoveLibrary(false);
        preferences.setAskBeforeRemoveMediaFolder(false);
        preferences.setIsPreviewSectionHidden(true);
        actions().resetAllWarnings();
        QVERIFY(preferences.askBeforeMediaChangeApply() && preferences.askBeforeExternalizeOriginal() &&
                preferences.askBeforeFixBrokenApply() && preferences.askBeforeDeleteMedia() &&
                preferences.askBeforeRemoveLibrary() && preferences.askBeforeRemoveMediaFolder());
        QVERIFY(preferences.isPreviewSectionHidden());
        preferences.setIsPreviewSectionHidden(false);
    }

    void aLanguageChangeIsReportedByTheCasesName_data()
    {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QString>("reported");
        QTest::newRow("english") << AppLanguage::english << "english";
        QTest::newRow("korean") << AppLanguage::korean << "korean";
        QTest::newRow("system") << AppLanguage::system << "system";
    }

    void aLanguageChangeIsReportedByTheCasesName()
    {
        QFETCH(AppLanguage, language);
        QFETCH(QString, reported);
        actions().logLanguageChange(language);
        QCOMPARE(m_client.events.size(), 1);
        QCOMPARE(m_client.events.first().first, QStringLiteral("settings_language_changed"));
        QCOMPARE(m_client.events.first().second.value(QStringLiteral("language")).toString(), reported);
    }
};

QTEST_MAIN(TestSettingsActions)
#include "tst_settingsactions.moc"
