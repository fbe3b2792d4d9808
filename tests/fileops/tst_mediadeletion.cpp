// Deleting media chosen on the media folders page: nothing before the usage
// state is complete, nothing a library uses (checked again right before each
// file goes), the trash first, permanent removal only where allowed and asked.

#include "appservices/AppPreferences.h"
#include "appservices/AppSettings.h"
#include "core/Localizable.h"
#include "fileops/MediaDeletionService.h"
#include "platform/Trash.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/P2RestartProfiler.h"
#include "support/FakeClock.h"
#include "support/FakeVolumeInfo.h"
#include "support/FaultPlan.h"
#include "support/FileJobShape.h"
#include "support/StoredLibraryFile.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace rc;
using Result = MediaDeletionService::DeletionResult;

namespace {

class FakeUsage final : public DeletionUsageCheck
{
public:
    bool ready = true;
    QSet<QString> used;
    // Becomes used once the list has been checked (a library picked it up meanwhile).
    QString usedAfterFirstLook;
    mutable QHash<QString, int> looks;

    bool isUsageReady() const override { return ready; }
    bool isInUseNow(const QString &path) const override
    {
        const int n = ++looks[path];
        return used.contains(path) || (path == usedAfterFirstLook && n > 1);
    }
};

class RecordingPrompts final : public MediaDeletionPrompts
{
public:
    QStringList calls;
    bool answer = true;
    bool dontAsk = false;
    std::function<void()> whileConfirming; // the user takes their time

    void showInUseAlert(int context) override { calls << QStringLiteral("inUse %1").arg(context); }
    QCoro::Task<bool> confirmPermanentDeletion(int count) override
    {
        calls << QStringLiteral("permanent %1").arg(count);
        co_return answer;
    }
    QCoro::Task<Confirmation> confirmDeletion(int count) override
    {
        calls << QStringLiteral("confirm %1").arg(count);
        if (whileConfirming)
            whileConfirming();
        co_return Confirmation{answer, dontAsk};
    }
    QCoro::Task<bool> confirmRemovalWithoutTrash(int count, QString reason) override
    {
        calls << QStringLiteral("noTrash %1").arg(count);
        reasons << reason;
        if (whileConfirming)
            whileConfirming();
        co_return answer;
    }
    QStringList reasons;
    void showKeptByPolicyAlert(int count) override { calls << QStringLiteral("kept %1").arg(count); }
    void showUsageUnknownAlert(const QStringList &reasons) override { unknownReasons = reasons; }
    QStringList unknownReasons;
    void showPartialFailureAlert(int deleted, int failed) override
    {
        calls << QStringLiteral("partial %1 %2").arg(deleted).arg(failed);
    }
};

} // namespace

class TestMediaDeletion : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setLocalizationLanguage(QLocale::English); }
    void init()
    {
        m_env = std::make_unique<test::TestEnvironment>();
        m_settings = std::make_unique<UserDefaults>(appSettingsFilePath());
        m_preferences = std::make_unique<AppPreferences>(*m_settings);
        m_store = std::make_unique<FCPLibraryStorageManager>(m_clock, m_profiler);
        m_store->replaceAllLibraryData({});
        m_local = m_env->root() + "/Local";
        m_nas = m_env->root() + "/NAS";
        m_volumes = std::make_unique<test::FakeVolumeInfo>(m_env->volumesFolder());
        m_volumes->setVolume("/", "Macintosh HD", true);
        m_volumes->setVolume(m_nas, "NAS", false);
        m_volumes->install();
        m_usage = FakeUsage();
        m_prompts = RecordingPrompts();
        m_synced.clear();
    }
    void cleanup()
    {
        m_volumes.reset();
        m_store.reset();
        m_preferences.reset();
        m_settings.reset();
        m_env.reset();
    }

    void nothingBeforeTheUsageStateIsComplete_data()
    {
        QTest::addColumn<bool>("uiReady");
        QTest::addColumn<bool>("usageReady");
        QTest::addColumn<bool>("installed"); // a usage check installed at all
        QTest::newRow("start-up still loading") << false << true << true;
        QTest::newRow("usage only partially ready") << true << false << true;
        QTest::newRow("no usage manager installed") << true << true << false;
    }
    void nothingBeforeTheUsageStateIsComplete()
    {
        QFETCH(bool, uiReady);
        QFETCH(bool, usageReady);
        QFETCH(bool, installed);
        const QString file = makeFile(m_local, "a.mov");
        m_usage.ready = usageReady;
        MediaDeletionService::Services services = services_();
        services.isMainUIReady = [uiReady] { return uiReady; };
        if (!installed)
            services.usage = nullptr;
        const Result result = QCoro::waitFor(MediaDeletionService(services).deleteFiles({file}, 0, true, false));
        QVERIFY(result.deletedURLs.isEmpty());
        QVERIFY(!result.wasCancelled);
        QVERIFY(QFile::exists(file));
        QVERIFY(m_prompts.calls.isEmpty());
    }

    // Whether a stored library links to a file is read from every record:
    // while the store's file could not be read whole, the library it lost
    // may use the file, so nothing goes and the user is told why.
    void nothingWhileAStoredRecordIsUnread_data()
    {
        QTest::addColumn<bool>("storeWhole");
        QTest::newRow("every record read") << true;
        QTest::newRow("a record lost") << false;
    }
    void nothingWhileAStoredRecordIsUnread()
    {
        QFETCH(bool, storeWhole);
        const QString file = makeFile(m_local, "a.mov");
        const StoredLibraryData other = test::storableRecord(m_env->root() + "/Other.fcpbundle");
        const QStringList lost = storeWhole ? QStringList() : QStringList{m_env->root() + "/Lost.fcpbundle"};
        QVERIFY(test::writeLibraryStoreFile({{other.info.url, other}}, lost));
        m_store = std::make_unique<FCPLibraryStorageManager>(m_clock, m_profiler);
        QCoro::waitFor(m_store->loadAsync());

        const Result result = run({file}, 0, true, false);
        QCOMPARE(QFile::exists(file), !storeWhole);
        QCOMPARE(result.deletedURLs.isEmpty(), !storeWhole);
        if (!storeWhole) {
            QCOMPARE(result.error->code, FileJobErrorCode::notReady);
            QCOMPARE(m_prompts.unknownReasons.size(), 1);
        }
    }

    void aUsedFileStopsEverything_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("context");
        QTest::newRow("the index says so, selected file") << "index" << 0;
        QTest::newRow("the index says so, unused files") << "index" << 2;
        QTest::newRow("a stored library links to it") << "link" << 0;
        QTest::newRow("a stored library links to it through a folder link") << "aliasLink" << 0;
        QTest::newRow("a stored library holds it as an original") << "original" << 0;
        // The media folder scan enters library packages: the file is listed
        // under the media folder's spelling, the original under the library's.
        QTest::newRow("a stored library holds it as an original, listed through a folder link") << "aliasOriginal" << 0;
    }
    void aUsedFileStopsEverything()
    {
        QFETCH(QString, how);
        QFETCH(int, context);
        QStringList files;
        for (int i = 0; i < 10; ++i)
            files << makeFile(m_local, QStringLiteral("clip %1.mov").arg(i));
        if (how == "aliasOriginal") {
            QVERIFY(QFile::link(m_local, m_env->root() + "/LocalAlias"));
            files[4] = m_env->root() + "/LocalAlias/clip 4.mov";
        }
        const QString used = files[4];
        StoredLibraryData record;
        FCPMediaFile entry;
        entry.id = QUuid::createUuid();
        if (how == "index") {
            m_usage.used.insert(used);
        } else if (how == "original" || how == "aliasOriginal") {
            entry.url = m_local + "/clip 4.mov";
            record.originalFiles = QList<FCPMediaFile>{entry};
        } else {
            entry.url = m_env->root() + "/Lib.fcpbundle/E/Original Media/clip 4.mov";
            entry.isSymlink = true;
            QVERIFY(QFile::link(m_local, m_env->root() + "/LocalAlias"));
            entry.symlinkTarget = how == "link" ? used : m_env->root() + "/LocalAlias/clip 4.mov";
            record.symbolicLinkFiles = QList<FCPMediaFile>{entry};
        }
        m_store->replaceAllLibraryData({{m_env->root() + "/Lib.fcpbundle", record}});
        const Result result = run(files, context, false, false);
        QCOMPARE(result.inUseURLs, QStringList{used});
        QVERIFY(result.deletedURLs.isEmpty());
        QCOMPARE(m_prompts.calls, QStringList{QStringLiteral("inUse %1").arg(context)});
        for (const QString &file : files)
            QVERIFY(QFile::exists(file));
    }

    // A file taken into use after the list was made is kept at the last check.
    void theLastCheckCatchesAFileTakenIntoUse_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("the index says so") << "index";
        QTest::newRow("a library stored meanwhile holds it as an original, listed through a folder link")
            << "aliasOriginal";
    }
    void theLastCheckCatchesAFileTakenIntoUse()
    {
        QFETCH(QString, how);
        const QString a = makeFile(m_local, "a.mov");
        QString b = makeFile(m_local, "b.mov");
        if (how == "index") {
            m_usage.usedAfterFirstLook = b;
        } else {
            QVERIFY(QFile::link(m_local, m_env->root() + "/LocalAlias"));
            b = m_env->root() + "/LocalAlias/b.mov";
            m_prompts.whileConfirming = [this] {
                StoredLibraryData record;
                FCPMediaFile original;
                original.id = QUuid::createUuid();
                original.url = m_local + "/b.mov";
                record.originalFiles = QList<FCPMediaFile>{original};
                m_store->replaceAllLibraryData({{m_env->root() + "/Lib.fcpbundle", record}});
            };
        }
        const Result result = run({a, b}, 2, how == "index", false);
        QCOMPARE(result.deletedURLs, QStringList{a});
        QCOMPARE(result.inUseURLs, QStringList{b});
        QVERIFY(QFile::exists(b));
    }

    void confirmationAndPolicy_data()
    {
        QTest::addColumn<QStringList>("where");   // "local" or "nas" per file
        QTest::addColumn<bool>("skipConfirmation");
        QTest::addColumn<bool>("permanentDelete");
        QTest::addColumn<bool>("askBefore");
        QTest::addColumn<NASDeletePolicy>("policy");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("deleted");
        QTest::addColumn<int>("kept");
        const auto nasAsk = NASDeletePolicy::askEachTime;
        const auto nasAuto = NASDeletePolicy::autoPermanent;
        QTest::newRow("local, asks to trash") << QStringList{"local", "local"} << false << false << true << nasAsk << true
                                              << QStringList{"confirm 2"} << 2 << 0;
        QTest::newRow("local, declined") << QStringList{"local"} << false << false << true << nasAsk << false
                                         << QStringList{"confirm 1"} << 0 << 0;
        QTest::newRow("local, asking turned off") << QStringList{"local"} << false << false << false << nasAsk << true
                                                  << QStringList{} << 1 << 0;
        QTest::newRow("local, confirmation skipped") << QStringList{"local"} << true << false << true << nasAsk << true
                                                     << QStringList{} << 1 << 0;
        QTest::newRow("network only, not permanent: kept, nothing asked")
            << QStringList{"nas", "nas"} << false << false << true << nasAsk << true << QStringList{"kept 2"} << 0 << 2;
        QTest::newRow("mixed, permanent: permanent wording counts all")
            << QStringList{"local", "nas"} << false << true << true << nasAuto << true << QStringList{"permanent 2"} << 2 << 0;
        QTest::newRow("network, askEachTime asks even when skipped")
            << QStringList{"nas"} << true << true << true << nasAsk << true << QStringList{"permanent 1"} << 1 << 0;
        QTest::newRow("network, askEachTime asks even with asking off")
            << QStringList{"nas"} << false << true << false << nasAsk << false << QStringList{"permanent 1"} << 0 << 0;
        QTest::newRow("network, autoPermanent and skipped: not asked")
            << QStringList{"nas"} << true << true << true << nasAuto << true << QStringList{} << 1 << 0;
    }
    void confirmationAndPolicy()
    {
        QFETCH(QStringList, where);
        QFETCH(bool, skipConfirmation);
        QFETCH(bool, permanentDelete);
        QFETCH(bool, askBefore);
        QFETCH(NASDeletePolicy, policy);
        QFETCH(bool, answer);
        QFETCH(QStringList, calls);
        QFETCH(int, deleted);
        QFETCH(int, kept);
        m_preferences->setAskBeforeDeleteMedia(askBefore);
        m_preferences->setNasDeletePolicy(policy);
        m_prompts.answer = answer;
        QStringList files;
        for (qsizetype i = 0; i < where.size(); ++i)
            files << makeFile(where[i] == "nas" ? m_nas : m_local, QStringLiteral("f%1.mov").arg(i));
        const Result result = run(files, 0, skipConfirmation, permanentDelete);
        QCOMPARE(m_prompts.calls, calls);
        QCOMPARE(result.deletedURLs.size(), deleted);
        QCOMPARE(result.keptByPolicyURLs.size(), kept);
        QCOMPARE(result.wasCancelled, !answer && !calls.isEmpty() && !calls[0].startsWith("kept"));
        QCOMPARE(m_synced, result.deletedURLs);
        for (const QString &file : result.deletedURLs)
            QVERIFY(!QFile::exists(file));
    }

    void dontAskAgainOnlyWhenConfirmed_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("askAfter");
        QTest::newRow("confirmed with the box") << true << false;
        QTest::newRow("cancelled with the box") << false << true;
    }
    void dontAskAgainOnlyWhenConfirmed()
    {
        QFETCH(bool, answer);
        QFETCH(bool, askAfter);
        m_prompts.answer = answer;
        m_prompts.dontAsk = true;
        run({makeFile(m_local, "a.mov")}, 0, false, false);
        QCOMPARE(m_preferences->askBeforeDeleteMedia(), askAfter);
    }

    // The trash refusing a local file: a failure when permanent removal is
    // not allowed; when it is, only after asking. A drive where no trash can
    // be made is asked about too, with the reason: only a removal for good
    // can delete there. The user's no leaves the file as it was, no
    // failure; a yes still checks use, since the question waited.
    void trashRefusingALocalFile_data()
    {
        QTest::addColumn<QString>("trash"); // fault: the trash fails; none: no trash can be made
        QTest::addColumn<bool>("permanentDelete");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("takenWhileAsked");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("a trash fault, not permanent") << "fault" << false << true << false
                                                      << QStringList{"partial 0 1"} << "failed";
        QTest::newRow("a trash fault, permanent, asked, yes") << "fault" << true << true << false
                                                              << QStringList{"noTrash 1"} << "succeeded";
        QTest::newRow("a trash fault, permanent, asked, no") << "fault" << true << false << false
                                                             << QStringList{"noTrash 1"} << "undone";
        QTest::newRow("no trash can be made, asked, yes") << "none" << false << true << false
                                                          << QStringList{"noTrash 1"} << "succeeded";
        QTest::newRow("no trash can be made, asked, no") << "none" << false << false << false
                                                         << QStringList{"noTrash 1"} << "undone";
        QTest::newRow("no trash can be made, taken into use while asked")
            << "none" << false << true << true << QStringList{"noTrash 1"} << "skipped";
    }
    void trashRefusingALocalFile()
    {
        QFETCH(QString, trash);
        QFETCH(bool, permanentDelete);
        QFETCH(bool, answer);
        QFETCH(bool, takenWhileAsked);
        QFETCH(QStringList, calls);
        QFETCH(QString, outcome);
        m_prompts.answer = answer;
        const QString file = makeFile(m_local, "a.mov");
        if (takenWhileAsked)
            m_prompts.whileConfirming = [&] { m_usage.used.insert(file); };
        std::optional<test::FaultPlan> trashFails;
        if (trash == "fault")
            trashFails.emplace(platform::FileOperation::trash, 1);
        else
            test::TestEnvironment::writeFile(platform::homeTrashFolder(), 4); // no folder can be made there
        const Result result = run({file}, 2, true, permanentDelete);
        QCOMPARE(m_prompts.calls, calls);
        test::verifyJobShape(result, {file}, [](const FileJobItem &item) { return item.path; }, outcome);
        QCOMPARE(QFile::exists(file), outcome != "succeeded");
        QCOMPARE(result.failures.size(), outcome == "failed" ? 1 : 0);
        QVERIFY(result.keptByPolicyURLs.isEmpty());
        if (trash == "none")
            QCOMPARE(m_prompts.reasons, QStringList{"No Trash can be made on the drive “Macintosh HD”."});
    }

    void keptComesBeforePartialFailure()
    {
        const QString local = makeFile(m_local, "a.mov"), nas = makeFile(m_nas, "b.mov");
        test::FaultPlan trashFails(platform::FileOperation::trash, 1);
        const Result result = run({local, nas}, 2, true, false);
        QCOMPARE(m_prompts.calls, (QStringList{"kept 1", "partial 0 1"}));
        QCOMPARE(result.keptByPolicyURLs, QStringList{nas});
    }

    void trashedFilesCanComeBack()
    {
        const QString file = makeFile(m_local, "a.mov");
        const Result result = run({file}, 2, true, false);
        QCOMPARE(result.deletedURLs, QStringList{file});
        QCOMPARE(QDir(platform::homeTrashFolder() + "/files").entryList(QDir::Files), QStringList{"a.mov"});
    }

    // One deletion over files that each end their own way: the result names
    // every file once, in the order asked, with how it ended; the user's no
    // leaves them all undone, none failed.
    void theResultTellsHowEachFileEnded_data()
    {
        QTest::addColumn<QString>("files"); // per file: ok, trashFault, takenMeanwhile, nas, usedAtStart
        QTest::addColumn<bool>("declined");
        QTest::addColumn<QString>("outcomes");
        QTest::newRow("the trash refuses one, a library takes one meanwhile, one is on the NAS")
            << "ok trashFault takenMeanwhile nas ok" << false << "succeeded failed skipped skipped succeeded";
        QTest::newRow("the user says no") << "ok nas ok" << true << "undone undone undone";
        QTest::newRow("one is in use from the start") << "ok usedAtStart ok" << false << "skipped skipped skipped";
    }
    void theResultTellsHowEachFileEnded()
    {
        QFETCH(QString, files);
        QFETCH(bool, declined);
        QFETCH(QString, outcomes);
        const QStringList kind = files.split(u' ');
        QStringList paths;
        for (qsizetype i = 0; i < kind.size(); ++i) {
            paths.append(makeFile(kind[i] == "nas" ? m_nas : m_local, QStringLiteral("clip%1.mov").arg(i)));
            if (kind[i] == "takenMeanwhile")
                m_usage.usedAfterFirstLook = paths.last();
            if (kind[i] == "usedAtStart")
                m_usage.used.insert(paths.last());
        }
        m_prompts.answer = !declined;
        // Each trashed file asks the trash twice; the second file's first ask fails.
        test::FaultPlan trashFails(platform::FileOperation::trash, 3);
        const Result result = run(paths, 0, !declined, false);
        test::verifyJobShape(result, paths, [](const FileJobItem &item) { return item.path; }, outcomes);
        if (QTest::currentTestFailed())
            return;
        for (qsizetype i = 0; i < paths.size(); ++i) {
            const FileJobItem &item = result.items[i];
            QCOMPARE(QFile::exists(paths[i]), item.outcome != FileJobOutcome::succeeded);
            if (kind[i] == "trashFault")
                QCOMPARE(item.error->code, FileJobErrorCode::removeFailed);
            if (kind[i] == "takenMeanwhile" || kind[i] == "usedAtStart")
                QCOMPARE(item.error->code, FileJobErrorCode::inUse);
            if (kind[i] == "nas" && !declined)
                QCOMPARE(item.error->code, FileJobErrorCode::keptByPolicy);
        }
        // The lists the alerts read say the same.
        QCOMPARE(result.deletedURLs.size(), result.count(FileJobOutcome::succeeded));
        QCOMPARE(result.failures.size(), result.count(FileJobOutcome::failed));
        QCOMPARE(result.wasCancelled, declined);
        QCOMPARE(result.error.has_value(), kind.contains("usedAtStart"));
    }

    // A cancel is read before each file: the files not reached stay where
    // they are, undone, and what went is in the result and synced. The
    // progress counts files.
    void aCancelStopsBetweenFiles_data()
    {
        QTest::addColumn<int>("cancelAt"); // the progress report that cancels; -1: while asked
        QTest::addColumn<int>("deleted");
        QTest::newRow("while the question is open") << -1 << 0;
        QTest::newRow("before the first file") << 0 << 0;
        QTest::newRow("after the first file") << 1 << 1;
        QTest::newRow("before the last file") << 2 << 2;
        QTest::newRow("never") << 99 << 3;
    }
    void aCancelStopsBetweenFiles()
    {
        QFETCH(int, cancelAt);
        QFETCH(int, deleted);
        const QStringList files{makeFile(m_local, "a.mov"), makeFile(m_local, "b.mov"), makeFile(m_local, "c.mov")};
        FileJobControl job;
        job.cancel = CancellationToken();
        QList<qint64> reports;
        job.onProgress = [&](const FileJobProgress &p) {
            const qint64 done = p.done;
            QCOMPARE(p.total, 3);
            QCOMPARE(p.unit, FileJobUnit::files);
            reports.append(done);
            if (done == cancelAt)
                job.cancel.cancel();
        };
        if (cancelAt < 0)
            m_prompts.whileConfirming = [&] { job.cancel.cancel(); };
        const Result result = QCoro::waitFor(
            MediaDeletionService(services_()).deleteFiles(files, 0, cancelAt >= 0, false, job));
        QCOMPARE(result.cancelled, deleted < 3);
        QCOMPARE(result.deletedURLs, files.mid(0, deleted));
        QCOMPARE(m_synced, files.mid(0, deleted));
        for (int i = 0; i < files.size(); ++i) {
            QCOMPARE(QFile::exists(files[i]), i >= deleted);
            QCOMPARE(result.itemAt(files[i])->outcome, i < deleted ? FileJobOutcome::succeeded : FileJobOutcome::undone);
        }
        QVERIFY(!result.hasFailures());
        if (cancelAt >= 0 && cancelAt < 3)
            QCOMPARE(reports.last(), qint64(cancelAt));
    }

private:
    MediaDeletionService::Services services_()
    {
        MediaDeletionService::Services services;
        services.usage = &m_usage;
        services.prompts = &m_prompts;
        services.preferences = m_preferences.get();
        services.store = m_store.get();
        services.isMainUIReady = [] { return true; };
        services.syncDeletedFiles = [this](QStringList deleted) -> QCoro::Task<> {
            m_synced = deleted;
            co_return;
        };
        return services;
    }

    Result run(const QStringList &files, int context, bool skip, bool permanent)
    {
        return QCoro::waitFor(MediaDeletionService(services_()).deleteFiles(files, context, skip, permanent));
    }

    QString makeFile(const QString &folder, const QString &name)
    {
        const QString path = folder + "/" + name;
        test::TestEnvironment::writeFile(path, 100);
        return path;
    }

    test::FakeClock m_clock;
    P2RestartProfiler m_profiler{m_clock};
    std::unique_ptr<test::TestEnvironment> m_env;
    std::unique_ptr<UserDefaults> m_settings;
    std::unique_ptr<AppPreferences> m_preferences;
    std::unique_ptr<FCPLibraryStorageManager> m_store;
    std::unique_ptr<test::FakeVolumeInfo> m_volumes;
    FakeUsage m_usage;
    RecordingPrompts m_prompts;
    QStringList m_synced;
    QString m_local, m_nas;
};

QTEST_GUILESS_MAIN(TestMediaDeletion)
#include "tst_mediadeletion.moc"
