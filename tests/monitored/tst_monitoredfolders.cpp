#include "MonitoredTesting.h"

#include "core/JsonCoding.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QSignalSpy>
#include "appservices/AppSettings.h"
#include <QTest>

using namespace rc;
using namespace std::chrono_literals;
using test::MonitoredRig;

class MonitoredFoldersTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_rig = std::make_unique<MonitoredRig>(); }
    void cleanup()
    {
        m_rig->watcher.stopWatching();
        m_rig.reset();
    }

    void addingTheSameFolderAgain_data()
    {
        QTest::addColumn<QString>("again"); // relative to the first folder's parent
        QTest::addColumn<bool>("refused");
        QTest::newRow("the same text") << "Event" << true;
        QTest::newRow("with a trailing slash") << "Event/" << true;
        QTest::newRow("through a dot piece") << "./Event" << true;
        QTest::newRow("through a dot-dot piece") << "Event 2/../Event" << true;
        QTest::newRow("a sibling sharing the prefix") << "Event 2" << false;
        QTest::newRow("a folder inside it") << "Event/Day 1" << false;
        QTest::newRow("differing only in case") << "event" << false;
    }

    void addingTheSameFolderAgain()
    {
        QFETCH(QString, again);
        QFETCH(bool, refused);
        MonitoredFoldersManager &manager = m_rig->make();
        const QString parent = m_rig->folder("home");
        for (const char *name : {"Event", "Event 2", "Event/Day 1", "event"})
            QDir().mkpath(parent + u'/' + QLatin1String(name));
        m_rig->add(parent + "/Event");
        m_rig->settleSaves();
        const QByteArray fileBefore = m_rig->fileBytes(MonitoredFoldersManager::storageFileName);

        const auto second = QCoro::waitFor(manager.addFolder(parent + u'/' + again, true));
        QCOMPARE(!second.has_value(), refused);
        if (!refused) {
            QCOMPARE(manager.folders().size(), 2);
            return;
        }
        QCOMPARE(second.error(), MonitoredFolderError::alreadyExists);
        QCOMPARE(textKey(second.error()), QStringLiteral("folder_already_exists"));
        QCOMPARE(manager.folders().size(), 1);
        m_rig->settleSaves();
        QCOMPARE(m_rig->fileBytes(MonitoredFoldersManager::storageFileName), fileBefore);
    }

    void anEarlierEntryWithoutResolvedPathDoesNotCount()
    {
        const QString path = m_rig->folder("home/Movies");
        m_rig->writeStorageFile(MonitoredFoldersManager::storageFileName,
                                test::foldersFile({test::storedFolder(test::bookmarkOf(path), false, path)}));
        MonitoredFoldersManager &manager = m_rig->make();
        QCoro::waitFor(manager.loadFromDisk());
        QVERIFY(!manager.folders().first().resolvedURL);
        QVERIFY(QCoro::waitFor(manager.addFolder(path, true)).has_value());
        QCOMPARE(manager.folders().size(), 2);
    }

    void aNewFolderRecordsItsVolume_data()
    {
        QTest::addColumn<QString>("where"); // "{volumes}" or "{root}" first
        QTest::addColumn<QString>("volume");
        QTest::newRow("start-up disk") << "{root}/home/Movies" << "Macintosh HD";
        QTest::newRow("external volume") << "{volumes}/Media/Projects" << "Media";
        QTest::newRow("volume root") << "{volumes}/Media" << "Media";
        QTest::newRow("the volumes folder itself") << "{volumes}" << "Macintosh HD";
    }

    void aNewFolderRecordsItsVolume()
    {
        QFETCH(QString, where);
        QFETCH(QString, volume);
        const QString path = QString(where)
                                 .replace("{volumes}", m_rig->env.volumesFolder())
                                 .replace("{root}", m_rig->env.root());
        QDir().mkpath(path);
        m_rig->make();
        const MonitoredFolder folder = m_rig->add(path);
        QCOMPARE(folder.lastKnownVolumeName, std::optional<QString>(volume));
        QCOMPARE(folder.lastKnownPath, std::optional<QString>(path));
        QCOMPARE(folder.resolvedURL, std::optional<QString>(path));
        QVERIFY(folder.isAccessible && !folder.isOffline && folder.isExpanded);
        // The user's choice is usable as it is: no access was started.
        QVERIFY(m_rig->manager->accessingURLs().isEmpty());
    }

    void aBookmarkThatCannotBeMadeAddsNothing_data()
    {
        QTest::addColumn<bool>("stuck");
        QTest::newRow("refused") << false;
        QTest::newRow("out of time") << true;
    }

    void aBookmarkThatCannotBeMadeAddsNothing()
    {
        QFETCH(bool, stuck);
        auto hold = std::make_shared<test::StuckCheck>();
        if (stuck)
            hold->hold();
        m_rig->checks.makeBookmark = [hold](const QString &) -> std::expected<QByteArray, QString> {
            hold->passOrWait();
            return std::unexpected(QStringLiteral("refused"));
        };
        MonitoredFoldersManager &manager = m_rig->make();
        auto adding = manager.addFolder(m_rig->folder("home/Movies"), true);
        if (stuck) {
            QVERIFY(hold->waitUntilEntered());
            m_rig->clock.advance(5000ms);
        }
        const auto added = QCoro::waitFor(std::move(adding));
        hold->release();
        QVERIFY(!added);
        QCOMPARE(added.error(), MonitoredFolderError::bookmarkCreationFailed);
        QVERIFY(manager.folders().isEmpty());
        m_rig->settleSaves();
        QVERIFY(!QFile::exists(m_rig->storageFile(MonitoredFoldersManager::storageFileName)));
    }

    void addingListsTheLibrariesUnlessAskedNotTo()
    {
        MonitoredFoldersManager &manager = m_rig->make();
        const QString skipped = m_rig->folder("home/Skipped");
        MonitoredRig::library(skipped, "S.fcpbundle");
        const QString scanned = m_rig->folder("home/Scanned");
        MonitoredRig::library(scanned, "b.fcpbundle");
        MonitoredRig::library(scanned, "A.fcpbundle");

        const MonitoredFolder quiet = m_rig->add(skipped, true);
        const MonitoredFolder listed = m_rig->add(scanned, false);
        QTRY_VERIFY(manager.folderLibraries().contains(listed.id));
        QCOMPARE(manager.folderLibraries().value(listed.id),
                 QStringList({scanned + "/A.fcpbundle", scanned + "/b.fcpbundle"}));
        QVERIFY(!manager.folderLibraries().contains(quiet.id));
    }

    void setLibrariesSortsByPlainPathOrder()
    {
        MonitoredFoldersManager &manager = m_rig->make();
        const QUuid id = QUuid::createUuid();
        manager.setLibraries(id, {"/B.fcpbundle", "/a.fcpbundle", "/A.fcpbundle", "/A.fcpbundle/"});
        QCOMPARE(manager.folderLibraries().value(id),
                 QStringList({"/A.fcpbundle", "/A.fcpbundle", "/B.fcpbundle", "/a.fcpbundle"}));
        // Stored for an id no folder has; the next refresh prunes it.
        QCoro::waitFor(manager.refreshAccessibility(false));
        QVERIFY(!manager.folderLibraries().contains(id));
    }

    void removingAFolderKeepsWhatOthersCover_data()
    {
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QStringList>("forgotten");
        QTest::newRow("the outer folder") << "Event" << QStringList{"Event/x.fcpbundle"};
        QTest::newRow("its sibling sharing the prefix") << "Event 2" << QStringList{"Event 2/y.fcpbundle"};
        QTest::newRow("the folder nested inside") << "Event/Nested" << QStringList{};
    }

    void removingAFolderKeepsWhatOthersCover()
    {
        QFETCH(QString, removed);
        QFETCH(QStringList, forgotten);
        MonitoredFoldersManager &manager = m_rig->make();
        const QString root = m_rig->folder("home");
        const QStringList libraries{"Event/x.fcpbundle", "Event 2/y.fcpbundle", "Event/Nested/z.fcpbundle"};
        QHash<QString, QUuid> ids;
        for (const QString &folder : {QStringLiteral("Event"), QStringLiteral("Event 2"), QStringLiteral("Event/Nested")})
            ids.insert(folder, m_rig->add(m_rig->folder("home/" + folder)).id);
        for (const QString &library : libraries)
            m_rig->store.saveLibraryData(root + u'/' + library, test::libraryRecord(root + u'/' + library));
        manager.setLibraries(ids.value("Event"), {root + "/Event/x.fcpbundle"});
        manager.setLibraries(ids.value("Event/Nested"), {root + "/Event/Nested/z.fcpbundle"});

        manager.removeFolder(ids.value(removed));
        QCOMPARE(manager.folders().size(), 2);
        QVERIFY(!manager.folderLibraries().contains(ids.value(removed)));
        test::drainEvents();
        QStringList told;
        for (const QString &path : std::as_const(m_rig->forgotten))
            told.append(path.mid(root.size() + 1));
        QCOMPARE(told, forgotten);
        const QStringList kept = m_rig->store.allLibraryData().keys();
        for (const QString &library : libraries)
            QCOMPARE(kept.contains(root + u'/' + library), !forgotten.contains(library));
    }

    // Several folders at once: a library goes when every folder that covers
    // it goes, and stays while one that covers it stays; the folders and
    // their lists change once.
    void removingSeveralFoldersAtOnceKeepsWhatTheOthersCover_data()
    {
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QStringList>("forgotten");
        QTest::newRow("the outer folder and the one nested inside")
            << QStringList{"Event", "Event/Nested"} << QStringList{"Event/Nested/z.fcpbundle", "Event/x.fcpbundle"};
        QTest::newRow("the outer folder and its sibling sharing the prefix")
            << QStringList{"Event", "Event 2"} << QStringList{"Event 2/y.fcpbundle", "Event/x.fcpbundle"};
        QTest::newRow("the nested folder and the sibling") << QStringList{"Event/Nested", "Event 2"}
                                                           << QStringList{"Event 2/y.fcpbundle"};
        QTest::newRow("every folder") << QStringList{"Event 2", "Event/Nested", "Event"}
                                      << QStringList{"Event 2/y.fcpbundle", "Event/Nested/z.fcpbundle",
                                                     "Event/x.fcpbundle"};
    }

    void removingSeveralFoldersAtOnceKeepsWhatTheOthersCover()
    {
        QFETCH(QStringList, removed);
        QFETCH(QStringList, forgotten);
        MonitoredFoldersManager &manager = m_rig->make();
        const QString root = m_rig->folder("home");
        const QStringList libraries{"Event/x.fcpbundle", "Event 2/y.fcpbundle", "Event/Nested/z.fcpbundle"};
        QHash<QString, QUuid> ids;
        for (const QString &folder : {QStringLiteral("Event"), QStringLiteral("Event 2"), QStringLiteral("Event/Nested")})
            ids.insert(folder, m_rig->add(m_rig->folder("home/" + folder)).id);
        for (const QString &library : libraries)
            m_rig->store.saveLibraryData(root + u'/' + library, test::libraryRecord(root + u'/' + library));
        manager.setLibraries(ids.value("Event"), {root + "/Event/x.fcpbundle"});
        manager.setLibraries(ids.value("Event/Nested"), {root + "/Event/Nested/z.fcpbundle"});
        QSignalSpy folders(&manager, &MonitoredFoldersManager::foldersChanged);
        QSignalSpy lists(&manager, &MonitoredFoldersManager::folderLibrariesChanged);
        test::LogCapture log;

        QList<QUuid> removing;
        for (const QString &folder : std::as_const(removed))
            removing.append(ids.value(folder));
        manager.removeFolders(removing);
        QCOMPARE(manager.folders().size(), 3 - removed.size());
        for (const QUuid &id : std::as_const(removing))
            QVERIFY(!manager.folderLibraries().contains(id));
        QCOMPARE(folders.size(), 1);
        QCOMPARE(lists.size(), 1); // each row takes back a folder with a list
        QCOMPARE(log.linesContaining(QStringLiteral("✅ 폴더 삭제 완료: ")).size(), removed.size());
        test::drainEvents();
        QStringList told;
        for (const QString &path : std::as_const(m_rig->forgotten))
            told.append(path.mid(root.size() + 1));
        told.sort();
        QCOMPARE(told, forgotten);
        const QStringList kept = m_rig->store.allLibraryData().keys();
        for (const QString &library : libraries)
            QCOMPARE(kept.contains(root + u'/' + library), !forgotten.contains(library));
    }

    void removingAFolderStopsWatchingALibraryInIt_data()
    {
        QTest::addColumn<QString>("watched");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("a library of the folder") << "Event/x.fcpbundle" << true;
        QTest::newRow("a library of the sibling sharing the prefix") << "Event 2/y.fcpbundle" << false;
        QTest::newRow("a library of a folder nested inside") << "Event/Nested/z.fcpbundle" << false;
    }

    void removingAFolderStopsWatchingALibraryInIt()
    {
        QFETCH(QString, watched);
        QFETCH(bool, stopped);
        MonitoredFoldersManager &manager = m_rig->make();
        const MonitoredFolder event = m_rig->add(m_rig->folder("home/Event"));
        m_rig->add(m_rig->folder("home/Event 2"));
        m_rig->add(m_rig->folder("home/Event/Nested"));
        const QString library = MonitoredRig::library(m_rig->env.root() + "/home", watched);
        m_rig->watcher.startWatching(library);
        test::LogCapture log;

        manager.removeFolder(event.id);
        QCOMPARE(m_rig->watcher.isWatching(), !stopped);
        const QString name = watched.mid(watched.lastIndexOf(u'/') + 1);
        QCOMPARE(log.linesContaining(QStringLiteral("⏸️ FSEvents 감시 중단: ") + name).size(), stopped ? 1 : 0);
        QCOMPARE(log.linesContaining(QStringLiteral("✅ 폴더 삭제 완료: Event")).size(), 1);
    }

    void removingAnUnresolvedFolderUsesItsLastKnownPathQuietly()
    {
        const QString event = m_rig->folder("home/Event");
        const QString gone = m_rig->folder("home/Gone");
        const QByteArray bookmark = test::bookmarkOf(gone);
        QDir(gone).removeRecursively();
        const MonitoredFolder stored = test::storedFolder(bookmark, false, event);
        m_rig->writeStorageFile(MonitoredFoldersManager::storageFileName, test::foldersFile({stored}));
        m_rig->store.saveLibraryData(event + "/x.fcpbundle", test::libraryRecord(event + "/x.fcpbundle"));
        m_rig->store.saveLibraryData(event + " 2/y.fcpbundle", test::libraryRecord(event + " 2/y.fcpbundle"));
        MonitoredFoldersManager &manager = m_rig->make();
        QCoro::waitFor(manager.loadFromDisk());
        test::LogCapture log;

        manager.removeFolder(stored.id);
        QVERIFY(manager.folders().isEmpty());
        QCOMPARE(m_rig->store.allLibraryData().keys(), QStringList{event + " 2/y.fcpbundle"});
        QVERIFY(log.linesContaining(QStringLiteral("폴더 삭제 완료")).isEmpty());
    }

    void removingAnUnknownIdStillSavesBothFiles()
    {
        MonitoredFoldersManager &manager = m_rig->make();
        manager.removeFolder(QUuid::createUuid());
        m_rig->settleSaves();
        QVERIFY(QFile::exists(m_rig->storageFile(MonitoredFoldersManager::storageFileName)));
        QVERIFY(QFile::exists(m_rig->storageFile(MonitoredFoldersManager::libraryCacheFileName)));
    }

    void aSecondRestoreWaitsForTheFirstAndALaterOneReadsNothing()
    {
        const QString legacy = m_rig->folder("home/Legacy");
        UserDefaults(appSettingsFilePath()).setValue(LegacyFolderSetting::kBookmarkKey, test::bookmarkOf(legacy));
        auto hold = std::make_shared<test::StuckCheck>();
        hold->hold();
        const auto resolve = m_rig->checks.resolveBookmark;
        m_rig->checks.resolveBookmark = [hold, resolve](const QByteArray &data) {
            hold->passOrWait();
            return resolve(data);
        };
        MonitoredFoldersManager &manager = m_rig->make();

        auto first = manager.bootstrapLoad();
        auto second = manager.bootstrapLoad();
        QVERIFY(hold->waitUntilEntered()); // the migration resolves its bookmark
        QVERIFY(manager.didHydrateStartupState());
        QVERIFY(!manager.didBootstrapLoad());
        hold->release();
        QCoro::waitFor(std::move(second));
        QVERIFY(manager.didBootstrapLoad());
        QCoro::waitFor(std::move(first));
        QCOMPARE(manager.folders().size(), 1);

        // A later call reads nothing: a folder written to the file meanwhile
        // does not appear.
        m_rig->writeStorageFile(MonitoredFoldersManager::storageFileName,
                                test::foldersFile({test::storedFolder(test::bookmarkOf(legacy), false, legacy)}));
        QCoro::waitFor(manager.bootstrapLoad());
        QCOMPARE(manager.folders().size(), 1);
    }

    void migratingTheOlderSetting_data()
    {
        QTest::addColumn<QString>("bookmark"); // "none", "resolvable", "unresolvable"
        QTest::addColumn<bool>("alreadyMigrated");
        QTest::addColumn<bool>("added");
        QTest::newRow("no older setting: only the flag") << "none" << false << false;
        QTest::newRow("a folder that resolves") << "resolvable" << false << true;
        QTest::newRow("a folder that does not resolve") << "unresolvable" << false << true;
        QTest::newRow("migrated before") << "resolvable" << true << false;
    }

    void migratingTheOlderSetting()
    {
        QFETCH(QString, bookmark);
        QFETCH(bool, alreadyMigrated);
        QFETCH(bool, added);
        const QString path = m_rig->folder("home/Legacy");
        if (bookmark != "none")
            UserDefaults(appSettingsFilePath()).setValue(LegacyFolderSetting::kBookmarkKey, test::bookmarkOf(path));
        if (bookmark == "unresolvable")
            QDir(path).removeRecursively();
        if (alreadyMigrated)
            UserDefaults(appSettingsFilePath()).setValue(LegacyFolderSetting::kMigratedKey, true);
        test::LogCapture log;
        MonitoredFoldersManager &manager = m_rig->make();
        QCoro::waitFor(manager.migrateLegacyBookmark());

        QVERIFY(LegacyFolderSetting().isMigrated());
        QCOMPARE(manager.folders().size(), added ? 1 : 0);
        if (!added)
            return;
        const MonitoredFolder &folder = manager.folders().first();
        QVERIFY(!folder.lastKnownPath);
        QVERIFY(!folder.isOffline);
        if (bookmark == "resolvable") {
            QCOMPARE(folder.resolvedURL, std::optional<QString>(path));
            QVERIFY(folder.isAccessible);
            QVERIFY(manager.accessingURLs().contains(path));
            QCOMPARE(log.linesContaining(QStringLiteral("기존 폴더 마이그레이션 완료: ") + path).size(), 1);
        } else {
            QVERIFY(!folder.resolvedURL);
            QVERIFY(!folder.isAccessible);
            QVERIFY(!folder.lastKnownVolumeName);
            QCOMPARE(log.linesContaining(QStringLiteral("기존 폴더 마이그레이션 완료: unknown")).size(), 1);
            QCOMPARE(log.linesContaining(QStringLiteral("복원 가능한 URL이 없습니다")).size(), 1);
        }
        // The older value stays.
        QVERIFY(UserDefaults(appSettingsFilePath()).contains(LegacyFolderSetting::kBookmarkKey));
    }

    void theFactoryResetEmptiesMemoryOnly()
    {
        MonitoredFoldersManager &manager = m_rig->make();
        QCoro::waitFor(manager.bootstrapLoad());
        const QString path = m_rig->folder("home/Movies");
        m_rig->add(path);
        QCoro::waitFor(manager.refreshAccessibility(false));
        QVERIFY(manager.accessingURLs().contains(path));
        m_rig->watcher.startWatching(MonitoredRig::library(path, "L.fcpbundle"));

        manager.resetForFactoryReset();
        QVERIFY(manager.folders().isEmpty());
        QVERIFY(manager.folderLibraries().isEmpty());
        QVERIFY(manager.accessingURLs().isEmpty());
        QVERIFY(!m_rig->watcher.isWatching());
        QVERIFY(manager.factoryResetInProgress());
        QVERIFY(manager.didBootstrapLoad());
    }

private:
    std::unique_ptr<MonitoredRig> m_rig;
};

QTEST_GUILESS_MAIN(MonitoredFoldersTest)
#include "tst_monitoredfolders.moc"
