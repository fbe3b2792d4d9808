// Renaming a file outside the libraries and migrating the libraries that
// link to it: which links count, what the records say afterwards, and every
// step failing in turn with the links still leading to the file.

#include "fileops/ExternalFileRenameService.h"
#include "platform/SymbolicLink.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/P2RestartProfiler.h"
#include "storage/LibraryEventBus.h"
#include "support/FakeClock.h"
#include "support/FakeVolumeInfo.h"
#include "support/FaultPlan.h"
#include "support/StoredLibraryFile.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <unistd.h>

using namespace rc;

namespace {

FCPMediaFile link(const QString &url, const QString &target)
{
    FCPMediaFile file;
    file.id = QUuid::createUuid();
    file.url = url;
    file.name = QFileInfo(url).fileName();
    file.isSymlink = true;
    file.symlinkTarget = target;
    return file;
}

QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestExternalRename : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_env = std::make_unique<test::TestEnvironment>();
        m_store = std::make_unique<FCPLibraryStorageManager>(m_clock, m_profiler);
        m_volumes = std::make_unique<test::FakeVolumeInfo>(m_env->volumesFolder());
        m_volumes->setVolume("/", "Macintosh HD");
        m_volumes->install();
        m_drive = m_env->root() + "/Drive";
        m_old = m_drive + "/A001.mov";
        test::TestEnvironment::writeFile(m_old, 5000);
        m_libA = m_env->root() + "/A.fcpbundle";
        m_libB = m_env->root() + "/B.fcpbundle";
        m_removed.clear();
        m_recorded.clear();
        m_hooks.removeLocations = [this](QList<DuplicateTrackerHooks::RemovedLocation> list) -> QCoro::Task<> {
            for (const auto &entry : list)
                m_removed << entry.absolutePath;
            co_return;
        };
        m_hooks.recordLocations = [this](QList<DuplicateTrackerHooks::RecordedLocation> list) -> QCoro::Task<> {
            for (const auto &entry : list)
                m_recorded << entry.location.absolutePath;
            co_return;
        };
    }
    void cleanup()
    {
        m_volumes.reset();
        m_store.reset();
        m_env.reset();
    }

    // Which links of a library count as pointing at the old path.
    void migratesTheLinksThatLeadToTheFile_data()
    {
        QTest::addColumn<QString>("target"); // as stored in the link
        QTest::addColumn<bool>("migrated");
        QTest::newRow("absolute") << "Drive/A001.mov" << true;
        QTest::newRow("relative, resolved against the link's folder") << "../../../Drive/A001.mov" << true;
        QTest::newRow("with dot pieces") << "Drive/./A001.mov" << true;
        QTest::newRow("a sibling sharing the name's start") << "Drive/A001.mov.bak" << false;
        QTest::newRow("another letter case") << "Drive/a001.mov" << false;
        QTest::newRow("through a linked folder") << "DriveLink/A001.mov" << true;
        QTest::newRow("through a link to the file") << "Drive/alias.mov" << true;
        QTest::newRow("a hard link, still leading to the file") << "Drive/hard.mov" << false;
        QTest::newRow("a sibling folder sharing the name's start") << "Drive 2/A001.mov" << false;
    }
    void migratesTheLinksThatLeadToTheFile()
    {
        QFETCH(QString, target);
        QFETCH(bool, migrated);
        test::TestEnvironment::writeFile(m_drive + "/A001.mov.bak", 10);
        test::TestEnvironment::writeFile(m_drive + "/a001.mov", 10);
        test::TestEnvironment::writeFile(m_drive + " 2/A001.mov", 10);
        QVERIFY(QFile::link(m_drive, m_env->root() + "/DriveLink"));
        QVERIFY(QFile::link("A001.mov", m_drive + "/alias.mov"));
        QCOMPARE(::link(QFile::encodeName(m_old).constData(), QFile::encodeName(m_drive + "/hard.mov").constData()), 0);
        const QString stored = target.startsWith("..") ? target : m_env->root() + "/" + target;
        const FCPMediaFile a = makeLink(m_libA, "A001.mov", stored);
        StoredLibraryData record;
        record.version = 7;
        record.storedAt = QDateTime(QDate(2025, 1, 2), QTime(3, 4), Qt::UTC);
        record.symbolicLinkFiles = QList<FCPMediaFile>{a};
        m_store->replaceAllLibraryData({{m_libA, record}});
        QSignalSpy updates(&m_bus, &LibraryEventBus::storageUpdated);

        const ExternalRenameResult result = rename("Renamed.mov");
        QVERIFY(result.success);
        QCOMPARE(result.path, m_drive + "/Renamed.mov");
        QCOMPARE(result.migrations.size(), migrated ? 1 : 0);
        const StoredLibraryData after = *m_store->libraryData(m_libA);
        if (migrated) {
            QCOMPARE(platform::symbolicLinkDestination(a.url), m_drive + "/Renamed.mov");
            QCOMPARE(after.symbolicLinkFiles->first().symlinkTarget, m_drive + "/Renamed.mov");
            QCOMPARE(after.version, 9);
            QCOMPARE(after.storedAt, record.storedAt);
            QCOMPARE(updates.size(), 1);
            QCOMPARE(result.migrations[0].oldData.symbolicLinkFiles->first().symlinkTarget, stored);
        } else {
            QCOMPARE(after.symbolicLinkFiles->first().symlinkTarget, stored);
            QCOMPARE(updates.size(), 0);
        }
        QCOMPARE(m_removed, QStringList{m_old});
        QCOMPARE(m_recorded, QStringList{m_drive + "/Renamed.mov"});
    }

    // A link that cannot be re-pointed (a real file stands at its place)
    // keeps its old target in the record; the library's other link moves on.
    void onlySwappedLinksAreRewritten()
    {
        const FCPMediaFile good = makeLink(m_libA, "A001.mov", m_old);
        FCPMediaFile blocked = link(m_libA + "/E/Original Media/A001 copy.mov", m_old);
        test::TestEnvironment::writeFile(blocked.url, 3); // a real file where the link should be
        const FCPMediaFile other = makeLink(m_libB, "A001.mov", m_old);
        StoredLibraryData a, b;
        a.symbolicLinkFiles = QList<FCPMediaFile>{good, blocked};
        b.symbolicLinkFiles = QList<FCPMediaFile>{other};
        m_store->replaceAllLibraryData({{m_libA, a}, {m_libB, b}});
        const ExternalRenameResult result = rename("New.mov");
        QVERIFY(result.success);
        QCOMPARE(result.migrations.size(), 2);
        const StoredLibraryData after = *m_store->libraryData(m_libA);
        QCOMPARE(after.symbolicLinkFiles->at(0).symlinkTarget, m_drive + "/New.mov");
        QCOMPARE(after.symbolicLinkFiles->at(1).symlinkTarget, m_old);
        QCOMPARE(read(blocked.url).size(), 3);
        QCOMPARE(m_store->libraryData(m_libB)->symbolicLinkFiles->first().symlinkTarget, m_drive + "/New.mov");
    }

    // A link that cannot follow while the file cannot go back either is
    // named with its library, however the link spells the file's folder.
    void aLinkLeftBehindIsReported_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("the old path") << "Drive/A001.mov";
        QTest::newRow("through a linked folder") << "DriveLink/A001.mov";
    }
    void aLinkLeftBehindIsReported()
    {
        QFETCH(QString, target);
        QVERIFY(QFile::link(m_drive, m_env->root() + "/DriveLink"));
        const FCPMediaFile a = makeLink(m_libA, "A001.mov", m_env->root() + "/" + target);
        StoredLibraryData record;
        record.symbolicLinkFiles = QList<FCPMediaFile>{a};
        m_store->replaceAllLibraryData({{m_libA, record}});
        int renames = 0;
        // Every link change fails, and so does the rename back.
        platform::setFaultInjectorForTesting([&renames](platform::FileOperation op) {
            if (op == platform::FileOperation::link)
                return 5;
            return op == platform::FileOperation::rename && ++renames == 2 ? 5 : 0;
        });
        const ExternalRenameResult result = rename("New.mov");
        platform::setFaultInjectorForTesting({});
        QVERIFY(result.success);
        QVERIFY(result.errorMessage);
        QCOMPARE(result.brokenLinksByLibrary.value(m_libA), QList<QUuid>{a.id});
        QCOMPARE(m_store->libraryData(m_libA)->symbolicLinkFiles->first().symlinkTarget, a.symlinkTarget);
    }

    // The libraries whose links follow are every stored one: a store that
    // has not read its file yet reads it first, and while its file could
    // not be read whole a library it lost would be left with links leading
    // nowhere, so the file keeps its name.
    void followsEveryStoredLibrary_data()
    {
        QTest::addColumn<QString>("store");
        QTest::addColumn<bool>("renamed");
        QTest::newRow("every record read") << "loaded" << true;
        QTest::newRow("its file not read yet") << "unread" << true;
        QTest::newRow("a record lost") << "lost" << false;
    }
    void followsEveryStoredLibrary()
    {
        QFETCH(QString, store);
        QFETCH(bool, renamed);
        const FCPMediaFile b = makeLink(m_libB, "A001.mov", m_old);
        const StoredLibraryData record = test::storableRecord(m_libB, {b});
        const QStringList lost = store == "lost" ? QStringList{m_env->root() + "/Lost.fcpbundle"} : QStringList();
        QVERIFY(test::writeLibraryStoreFile({{m_libB, record}}, lost));
        m_store = std::make_unique<FCPLibraryStorageManager>(m_clock, m_profiler);
        if (store != "unread")
            QCoro::waitFor(m_store->loadAsync());

        const ExternalRenameResult result = rename("New.mov");
        QCOMPARE(result.success, renamed);
        QCOMPARE(QFileInfo::exists(m_drive + "/New.mov"), renamed);
        QCOMPARE(QFileInfo(b.url).symLinkTarget(), renamed ? m_drive + "/New.mov" : m_old);
        if (!renamed)
            QVERIFY(result.errorMessage);
    }

    // A link is turned only while it reads what its record says: one
    // re-pointed on disk since the analysis (to another file) keeps its
    // text; another spelling of the same place follows the file.
    void aLinkRepointedSinceItsRecordKeepsItsTarget_data()
    {
        QTest::addColumn<QString>("onDisk"); // what the link reads at the rename
        QTest::addColumn<bool>("migrated");
        QTest::newRow("as its record says") << "Drive/A001.mov" << true;
        QTest::newRow("another spelling of the same place") << "Drive/./A001.mov" << true;
        QTest::newRow("re-pointed to another file") << "Other/A001.mov" << false;
    }
    void aLinkRepointedSinceItsRecordKeepsItsTarget()
    {
        QFETCH(QString, onDisk);
        QFETCH(bool, migrated);
        const QString other = m_env->root() + "/Other/A001.mov";
        test::TestEnvironment::writeFile(other, 5000);
        const FCPMediaFile a = makeLink(m_libA, "A001.mov", m_old);
        const FCPMediaFile b = makeLink(m_libB, "A001.mov", m_old);
        QVERIFY(QFile::remove(b.url));
        QVERIFY(QFile::link(m_env->root() + "/" + onDisk, b.url));
        StoredLibraryData recordA, recordB;
        recordA.symbolicLinkFiles = QList<FCPMediaFile>{a};
        recordB.symbolicLinkFiles = QList<FCPMediaFile>{b};
        m_store->replaceAllLibraryData({{m_libA, recordA}, {m_libB, recordB}});

        const ExternalRenameResult result = rename("New.mov");
        QVERIFY(result.success);
        QCOMPARE(QFileInfo(a.url).symLinkTarget(), m_drive + "/New.mov");
        QCOMPARE(QFileInfo(b.url).symLinkTarget(), migrated ? m_drive + "/New.mov" : other);
        QCOMPARE(m_store->libraryData(m_libB)->symbolicLinkFiles->first().symlinkTarget,
                 migrated ? m_drive + "/New.mov" : m_old);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("newName");
        QTest::newRow("the current name") << "A001.mov";
        QTest::newRow("a taken name") << "taken.mov";
        QTest::newRow("a name with a slash") << "../escape.mov";
        QTest::newRow("an empty name") << "";
    }
    void refusals()
    {
        QFETCH(QString, newName);
        test::TestEnvironment::writeFile(m_drive + "/taken.mov", 7);
        const ExternalRenameResult result = rename(newName);
        QVERIFY(!result.success);
        QCOMPARE(result.path, m_old);
        QVERIFY(result.errorMessage);
        QCOMPARE(QFileInfo(m_old).size(), 5000);
        QCOMPARE(QFileInfo(m_drive + "/taken.mov").size(), 7);
        QVERIFY(m_removed.isEmpty());
    }

    // Every step (the rename, each link swap) failing in turn: the file is at
    // its old or its new path, every library link leads to it, and the
    // records name the place each link really points at.
    void failureAtAnyStep_data()
    {
        QTest::addColumn<int>("step");
        for (int step = 1; step <= 5; ++step) // one rename, two links of two steps each
            QTest::addRow("step %d", step) << step;
    }
    void failureAtAnyStep()
    {
        QFETCH(int, step);
        const FCPMediaFile a = makeLink(m_libA, "A001.mov", m_old);
        const FCPMediaFile b = makeLink(m_libB, "A001.mov", m_old);
        StoredLibraryData ra, rb;
        ra.symbolicLinkFiles = QList<FCPMediaFile>{a};
        rb.symbolicLinkFiles = QList<FCPMediaFile>{b};
        m_store->replaceAllLibraryData({{m_libA, ra}, {m_libB, rb}});
        {
            test::FaultPlan plan(std::nullopt, step);
            rename("New.mov");
            QVERIFY(plan.fired());
        }
        QVERIFY(QFile::exists(m_old) != QFile::exists(m_drive + "/New.mov"));
        for (const auto &[library, file] : {std::pair{m_libA, a}, std::pair{m_libB, b}}) {
            const auto destination = platform::symbolicLinkDestination(file.url);
            QVERIFY(destination);
            QVERIFY2(QFile::exists(*destination), qPrintable(*destination));
            // The record names the place the link really points at.
            QCOMPARE(m_store->libraryData(library)->symbolicLinkFiles->first().symlinkTarget, destination);
        }
    }

private:
    FCPMediaFile makeLink(const QString &library, const QString &name, const QString &target)
    {
        const QString url = library + "/E/Original Media/" + name;
        QDir().mkpath(QFileInfo(url).path());
        QFile::link(target, url);
        return link(url, target);
    }

    ExternalRenameResult rename(const QString &newName)
    {
        return QCoro::waitFor(ExternalFileRenameService::renameExternalFile(m_old, newName, 5000, {*m_store, m_bus, m_hooks}));
    }

    test::FakeClock m_clock;
    P2RestartProfiler m_profiler{m_clock};
    LibraryEventBus m_bus;
    std::unique_ptr<test::TestEnvironment> m_env;
    std::unique_ptr<FCPLibraryStorageManager> m_store;
    std::unique_ptr<test::FakeVolumeInfo> m_volumes;
    DuplicateTrackerHooks m_hooks;
    QStringList m_removed, m_recorded;
    QString m_drive, m_old, m_libA, m_libB;
};

QTEST_GUILESS_MAIN(TestExternalRename)
#include "tst_externalrename.moc"
