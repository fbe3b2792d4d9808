#include "MonitoredTesting.h"

#include "core/JsonCoding.h"
#include "monitored/MonitoredPaths.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <cerrno>

using namespace rc;
using namespace std::chrono_literals;
using test::MonitoredRig;

namespace {

MonitoredFolder storedFolder(const QString &path, bool offline, const std::optional<QString> &lastKnownPath,
                             const std::optional<QString> &volume)
{
    return test::storedFolder(test::bookmarkOf(path), offline, lastKnownPath, volume);
}

// Counts the calls of a check and can hold chosen ones (1 = the first call).
struct CheckCalls {
    std::atomic<int> count{0};
    QHash<int, std::shared_ptr<test::StuckCheck>> held;

    std::shared_ptr<test::StuckCheck> hold(int call)
    {
        auto stuck = std::make_shared<test::StuckCheck>();
        stuck->hold();
        held.insert(call, stuck);
        return stuck;
    }
    int enter()
    {
        const int call = ++count;
        if (const auto stuck = held.value(call))
            stuck->passOrWait();
        return call;
    }
    ~CheckCalls()
    {
        for (const auto &stuck : std::as_const(held))
            stuck->release();
    }
};

} // namespace

class MonitoredVolumesTest : public QObject
{
    Q_OBJECT

    // The folder as the two files keep it, its list holding "Cached.fcpbundle".
    MonitoredFolder storeFolderWithCachedLibrary(const QString &path)
    {
        const MonitoredFolder stored = storedFolder(path, false, path, QStringLiteral("Macintosh HD"));
        m_rig->writeStorageFile(MonitoredFoldersManager::storageFileName, test::foldersFile({stored}));
        m_rig->writeStorageFile(MonitoredFoldersManager::libraryCacheFileName,
                                QStringLiteral(R"({"version":1,"librariesByFolder":{"%1":["%2/Cached.fcpbundle"]}})")
                                    .arg(json::uuidText(stored.id), path)
                                    .toUtf8());
        return stored;
    }

private slots:
    void init()
    {
        m_rig = std::make_unique<MonitoredRig>();
        m_resolves = std::make_shared<CheckCalls>();
        m_discoveries = std::make_shared<CheckCalls>();
        const auto resolve = m_rig->checks.resolveBookmark;
        m_rig->checks.resolveBookmark = [resolve, calls = m_resolves](const QByteArray &data) {
            calls->enter();
            return resolve(data);
        };
        const auto discover = m_rig->checks.discoverLibraries;
        m_rig->checks.discoverLibraries = [discover, calls = m_discoveries](const QString &folder) {
            calls->enter();
            return discover(folder);
        };
    }
    void cleanup()
    {
        m_resolves.reset();
        m_discoveries.reset();
        m_rig.reset();
    }

    // ---- the path rules ----

    void volumeNameOfAPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("a folder on a volume") << "{volumes}/Media/Projects" << "Media";
        QTest::newRow("the volume itself") << "{volumes}/Media" << "Media";
        QTest::newRow("the volumes folder") << "{volumes}" << "Macintosh HD";
        QTest::newRow("the internal disk") << "/Users/ed/Movies" << "Macintosh HD";
        QTest::newRow("a folder sharing the volumes folder's prefix") << "{volumes}2/Media" << "Macintosh HD";
    }

    void volumeNameOfAPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(MonitoredFoldersManager::volumeName(path.replace("{volumes}", m_rig->env.volumesFolder())), name);
    }

    void unmountedVolumeOfAPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("unmounted");
        QTest::newRow("deep inside a volume that is away") << "{volumes}/Gone/a/b/c" << true;
        QTest::newRow("a volume that is away") << "{volumes}/Gone" << true;
        QTest::newRow("inside a volume that is there") << "{volumes}/Media/a" << false;
        QTest::newRow("the volumes folder") << "{volumes}" << false;
        QTest::newRow("the internal disk") << "/Users/ed" << false;
        QTest::newRow("a folder sharing the volumes folder's prefix") << "{volumes}2/Gone" << false;
        QTest::newRow("written without the leading slash") << "{relative}/Gone/a" << true;
    }

    void unmountedVolumeOfAPath()
    {
        QFETCH(QString, path);
        QFETCH(bool, unmounted);
        m_rig->volumeFolder("Media", {});
        path.replace("{volumes}", m_rig->env.volumesFolder()).replace("{relative}", m_rig->env.volumesFolder().mid(1));
        QCOMPARE(isPathOnUnmountedVolume(path), unmounted);
    }

    // ---- refresh ----

    void aRefreshNeverResolvesTheBookmarkOfADepartedVolume_data()
    {
        QTest::addColumn<QString>("lastKnownPath"); // "-" for none
        QTest::addColumn<bool>("volumePresent");
        QTest::addColumn<int>("resolves");
        QTest::addColumn<bool>("online");
        QTest::newRow("volume away") << "{volumes}/Media/Projects" << false << 0 << false;
        QTest::newRow("volume there") << "{volumes}/Media/Projects" << true << 1 << true;
        QTest::newRow("no last known path") << "-" << false << 1 << false;
        QTest::newRow("an empty last known path") << "" << false << 1 << false;
    }

    void aRefreshNeverResolvesTheBookmarkOfADepartedVolume()
    {
        QFETCH(QString, lastKnownPath);
        QFETCH(bool, volumePresent);
        QFETCH(int, resolves);
        QFETCH(bool, online);
        const QString path = m_rig->volumeFolder("Media", "Projects");
        const QByteArray bookmark = test::bookmarkOf(path);
        if (!volumePresent)
            QDir(m_rig->env.volumesFolder() + "/Media").removeRecursively();
        MonitoredFolder stored = storedFolder(path, false,
                                              lastKnownPath == "-" ? std::nullopt
                                                                   : std::optional<QString>(QString(lastKnownPath).replace(
                                                                         "{volumes}", m_rig->env.volumesFolder())),
                                              QStringLiteral("Media"));
        stored.bookmarkData = bookmark;
        m_rig->writeStorageFile(MonitoredFoldersManager::storageFileName, test::foldersFile({stored}));
        MonitoredFoldersManager &manager = m_rig->make();
        QCoro::waitFor(manager.loadFromDisk());
        QCoro::waitFor(manager.refreshAccessibility(false));
        QCOMPARE(m_resolves->count.load(), resolves);
        const MonitoredFolder &folder = manager.folders().first();
        QCOMPARE(folder.isAccessible, online);
        QCOMPARE(folder.isOffline, !online);
        QCOMPARE(folder.resolvedURL.has_value(), online);
    }

    void aRefreshAppliesWhatItFound_data()
    {
        QTest::addColumn<bool>("readable");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("accessible");
        QTest::addColumn<bool>("accessStarted");
        QTest::newRow("readable: access starts") << true << true << true << true;
        QTest::newRow("there but unreadable: reachable without access") << false << true << true << false;
        QTest::newRow("not reachable") << false << false << false << false;
    }

    void aRefreshAppliesWhatItFound()
    {
        QFETCH(bool, readable);
        QFETCH(bool, exists);
        QFETCH(bool, accessible);
        QFETCH(bool, accessStarted);
        m_rig->checks.reach = [readable, exists](const QString &) { return FolderReach{readable, exists}; };
        const QString path = m_rig->volumeFolder("Media", "Projects");
        const MonitoredFolder stored = storedFolder(path, false, QStringLiteral("/old/place"), QStringLiteral("Old"));
        m_rig->writeStorageFile(MonitoredFoldersManager::storageFileName, test::foldersFile({stored}));
        MonitoredFoldersManager &manager = m_rig->make();
        QCoro::waitFor(manager.loadFromDisk());
        QCoro::waitFor(manager.refreshAccessibility(false));

        const MonitoredFolder &folder = manager.folders().first();
        QCOMPARE(folder.resolvedURL, std::optional<QString>(path));
        QCOMPARE(folder.isAccessible, accessible);
        QCOMPARE(folder.isOffline, !accessible);
        QCOMPARE(manager.accessingURLs().contains(path), accessStarted);
        // Only a reachable folder moves its last known place.
        QCOMPARE(folder.lastKnownPath, std::optional<QString>(accessible ? path : QStringLiteral("/old/place")));
        QCOMPARE(folder.lastKnownVolumeName,
                 std::optional<QString>(accessible ? QStringLiteral("Media") : QStringLiteral("Old")));
        // Accessible folders without a list are listed; the others get none.
        QCOMPARE(manager.folderLibraries().contains(folder.id), accessible);
    }

    void aCheckThatRunsOutOfTimeCountsAsUnreachable()
    {
        const QString path = m_rig->folder("home/NAS");
        m_rig->writeStorageFile(MonitoredFoldersManager::storageFileName,
                                test::foldersFile({storedFolder(path, false, path, QStringLiteral("Macintosh HD"))}));
        const auto stuck = m_resolves->hold(1);
        MonitoredFoldersManager &manager = m_rig->make();
        QCoro::waitFor(manager.loadFromDisk());
        auto refresh = manager.refreshAccessibility(false);
        QVERIFY(stuck->waitUntilEntered());
        m_rig->clock.advance(4999ms);
        QVERIFY(manager.folders().first().isAccessible); // still waiting
        m_rig->clock.advance(1ms);
        QCoro::waitFor(std::move(refresh));
        const MonitoredFolder &folder = manager.folders().first();
        QVERIFY(!folder.isAccessible);
        QVERIFY(folder.isOffline);
        QVERIFY(!folder.resolvedURL);
        QCOMPARE(folder.lastKnownPath, std::optional<QString>(path));
        stuck->release();
    }

    void aFolderRemovedWhileTheRefreshRunsIsSkipped()
    {
        const QString path = m_rig->folder("home/Movies");
        const MonitoredFolder stored = storedFolder(path, false, path, QStringLiteral("Macintosh HD"));
        m_rig->writeStorageFile(MonitoredFoldersManager::storageFileName, test::foldersFile({stored}));
        const auto stuck = m_resolves->hold(1);
        MonitoredFoldersManager &manager = m_rig->make();
        QCoro::waitFor(manager.loadFromDisk());
        auto refresh = manager.refreshAccessibility(false);
        QVERIFY(stuck->waitUntilEntered());
        manager.removeFolder(stored.id);
        stuck->release();
        QCoro::waitFor(std::move(refresh));
        QVERIFY(manager.folders().isEmpty());
        QVERIFY(manager.folderLibraries().isEmpty());
    }

    // ---- library scans ----

    void unforcedScansKeepAListForcedOnesReplaceIt()
    {
        MonitoredFoldersManager &manager = m_rig->make();
        const QString path = m_rig->folder("home/Movies");
        const QUuid id = m_rig->add(path).id;
        manager.setLibraries(id, {});
        MonitoredRig::library(path, "New.fcpbundle");

        QCoro::waitFor(manager.scanLibraries(id, false));
        QCOMPARE(m_discoveries->count.load(), 0);
        QCOMPARE(manager.folderLibraries().value(id), QStringList());
        QCoro::waitFor(manager.scanLibraries(id, true));
        QCOMPARE(manager.folderLibraries().value(id), QStringList{path + "/New.fcpbundle"});
        // A library deleted later stays listed through unforced scans.
        QDir(path + "/New.fcpbundle").removeRecursively();
        QCoro::waitFor(manager.scanLibraries(id, false));
        QCoro::waitFor(manager.refreshAccessibility(false));
        QCOMPARE(manager.folderLibraries().value(id), QStringList{path + "/New.fcpbundle"});
        QCOMPARE(m_discoveries->count.load(), 1);
    }

    void scanningAFolderThatCannotBeListedPublishesAnEmptyList_data()
    {
        QTest::addColumn<QString>("which");
        QTest::newRow("an id no folder has") << "unknown";
        QTest::newRow("an offline folder") << "offline";
    }

    void scanningAFolderThatCannotBeListedPublishesAnEmptyList()
    {
        QFETCH(QString, which);
        const QString path = m_rig->folder("home/Movies");
        const MonitoredFolder stored = storedFolder(path, false, path, QStringLiteral("Macintosh HD"));
        QDir(path).removeRecursively();
        m_rig->writeStorageFile(MonitoredFoldersManager::storageFileName, test::foldersFile({stored}));
        MonitoredFoldersManager &manager = m_rig->make();
        QCoro::waitFor(manager.loadFromDisk());
        if (which == "offline") {
            QCoro::waitFor(manager.refreshAccessibility(false));
            QVERIFY(manager.folders().first().isOffline);
        }
        m_rig->settleSaves();
        QFile::remove(m_rig->storageFile(MonitoredFoldersManager::libraryCacheFileName));
        const QUuid id = which == "unknown" ? QUuid::createUuid() : stored.id;

        QSignalSpy published(&manager, &MonitoredFoldersManager::folderLibrariesChanged);
        QCoro::waitFor(manager.scanLibraries(id, true));
        QCOMPARE(published.size(), 1);
        QVERIFY(manager.folderLibraries().contains(id));
        QVERIFY(manager.folderLibraries().value(id).isEmpty());
        // A stand-in, not a listing: what the folder holds is unknown.
        QVERIFY(!manager.isListed(id));
        QCOMPARE(m_discoveries->count.load(), 0);
        m_rig->settleSaves();
        QVERIFY(!QFile::exists(m_rig->storageFile(MonitoredFoldersManager::libraryCacheFileName)));
    }

    // A folder out of reach holds what it held: its list stays listed.
    void anOfflineFolderListedBeforeKeepsItsList()
    {
        const QString path = m_rig->folder("home/Movies");
        const MonitoredFolder stored = storeFolderWithCachedLibrary(path);
        QDir(path).removeRecursively();
        MonitoredFoldersManager &manager = m_rig->make();
        QCoro::waitFor(manager.loadFromDisk());
        QCoro::waitFor(manager.refreshAccessibility(false));
        QVERIFY(manager.folders().first().isOffline);
        QCoro::waitFor(manager.scanLibraries(stored.id, true));
        QCOMPARE(manager.folderLibraries().value(stored.id), QStringList{path + "/Cached.fcpbundle"});
        QVERIFY(manager.isListed(stored.id));
    }

    // A listing that fails is unknown, never an empty folder: the list
    // listed before stays, the error is kept for the folder's row, and is
    // gone with the next listing that works. A folder never listed stays
    // unlisted, and nothing made up is saved.
    void aListingThatFailsKeepsWhatWasListedAndSaysWhy_data()
    {
        QTest::addColumn<bool>("listedBefore");
        QTest::newRow("listed before") << true;
        QTest::newRow("never listed") << false;
    }
    void aListingThatFailsKeepsWhatWasListedAndSaysWhy()
    {
        QFETCH(bool, listedBefore);
        MonitoredFoldersManager &manager = m_rig->make();
        const QString path = m_rig->folder("home/Movies");
        MonitoredRig::library(path, "Lib.fcpbundle");
        const QUuid id = m_rig->add(path).id;
        if (listedBefore)
            QCoro::waitFor(manager.scanLibraries(id, true));
        m_rig->settleSaves();
        const QByteArray cacheBefore = m_rig->fileBytes(MonitoredFoldersManager::libraryCacheFileName);
        // The folder is no folder any more: the listing fails on the disk.
        QVERIFY(QDir(path).removeRecursively());
        test::TestEnvironment::writeFile(path, 4);
        QSignalSpy published(&manager, &MonitoredFoldersManager::folderLibrariesChanged);
        QCoro::waitFor(manager.scanLibraries(id, true));
        QVERIFY(published.size() >= 1);
        QVERIFY(manager.listingError(id));
        QCOMPARE(manager.listingError(id)->code, ENOTDIR);
        QCOMPARE(manager.isListed(id), listedBefore);
        QCOMPARE(manager.folderLibraries().value(id),
                 listedBefore ? QStringList{path + "/Lib.fcpbundle"} : QStringList());
        m_rig->settleSaves();
        QCOMPARE(m_rig->fileBytes(MonitoredFoldersManager::libraryCacheFileName), cacheBefore);

        QFile::remove(path);
        MonitoredRig::library(path, "Other.fcpbundle");
        QCoro::waitFor(manager.scanLibraries(id, true));
        QVERIFY(!manager.listingError(id));
        QVERIFY(manager.isListed(id));
        QCOMPARE(manager.folderLibraries().value(id), QStringList{path + "/Other.fcpbundle"});
    }

    void librariesAreListedInPlainPathOrder()
    {
        MonitoredFoldersManager &manager = m_rig->make();
        const QString path = m_rig->folder("V/Lib");
        MonitoredRig::library(path, "a.fcpbundle");
        MonitoredRig::library(path, "B.fcpbundle");
        const QUuid id = m_rig->add(path).id;
        QCoro::waitFor(manager.scanLibraries(id, true));
        QCOMPARE(manager.folderLibraries().value(id), QStringList({path + "/B.fcpbundle", path + "/a.fcpbundle"}));
    }

    // A drive search leaves hundreds of folders: one waiting listing must not
    // hold the others back, and the pages redraw once for all of them.
    void aRefreshListsTheFoldersSideBySideAndPublishesThemTogether()
    {
        constexpr int kFolders = 3;
        QList<std::shared_ptr<test::StuckCheck>> walks;
        for (int call = 1; call <= kFolders; ++call)
            walks.append(m_discoveries->hold(call));
        MonitoredFoldersManager &manager = m_rig->make();
        QHash<QUuid, QStringList> expected;
        for (int i = 0; i < kFolders; ++i) {
            // Siblings sharing a prefix ("Show", "Show 2") keep their own lists.
            const QString path = m_rig->folder(i == 0 ? QStringLiteral("V/Show") : QStringLiteral("V/Show %1").arg(i + 1));
            const QString bundle = MonitoredRig::library(path, QStringLiteral("Lib %1.fcpbundle").arg(i));
            expected.insert(m_rig->add(path).id, {bundle});
        }
        QSignalSpy published(&manager, &MonitoredFoldersManager::folderLibrariesChanged);

        auto refresh = manager.refreshAccessibility(true);
        for (const auto &walk : std::as_const(walks))
            QVERIFY(walk->waitUntilEntered()); // every listing runs while none has ended
        const qsizetype beforeLists = published.size();
        for (const auto &walk : std::as_const(walks))
            walk->release();
        QCoro::waitFor(std::move(refresh));

        QCOMPARE(published.size() - beforeLists, 1);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            QCOMPARE(manager.folderLibraries().value(it.key()), it.value());
            QVERIFY(!manager.isScanningLibraries(it.key()));
        }
    }

    void onlyTheNewestScanOfAFolderStoresItsList()
    {
        const QString path = m_rig->folder("home/Movies");
        MonitoredRig::library(path, "Lib.fcpbundle");
        const auto first = m_discoveries->hold(1);
        MonitoredFoldersManager &manager = m_rig->make();
        const QUuid id = m_rig->add(path).id;

        auto older = manager.scanLibraries(id, true);
        QVERIFY(first->waitUntilEntered());
        QDir(path + "/Lib.fcpbundle").removeRecursively();
        MonitoredRig::library(path, "Newer.fcpbundle");
        QCoro::waitFor(manager.scanLibraries(id, true));
        QCOMPARE(manager.folderLibraries().value(id), QStringList{path + "/Newer.fcpbundle"});
        MonitoredRig::library(path, "Late.fcpbundle");
        first->release();
        QCoro::waitFor(std::move(older));
        QCOMPARE(manager.folderLibraries().value(id), QStringList{path + "/Newer.fcpbundle"});
    }

    void anOlderScanEndingLeavesTheNewerOneCancellable()
    {
        const QString path = m_rig->folder("home/Movies");
        MonitoredRig::library(path, "Found.fcpbundle");
        const auto first = m_discoveries->hold(1);
        const auto second = m_discoveries->hold(2);
        MonitoredFoldersManager &manager = m_rig->make();
        const QUuid id = m_rig->add(path).id;

        auto older = manager.scanLibraries(id, true);
        QVERIFY(first->waitUntilEntered());
        auto newer = manager.scanLibraries(id, true);
        QVERIFY(second->waitUntilEntered());
        first->release();
        QCoro::waitFor(std::move(older));
        QVERIFY(manager.isScanningLibraries(id));
        // The caller's list wins over the scan still running.
        manager.setLibraries(id, {path + "/Given.fcpbundle"});
        second->release();
        QCoro::waitFor(std::move(newer));
        QCOMPARE(manager.folderLibraries().value(id), QStringList{path + "/Given.fcpbundle"});
        QVERIFY(!manager.isScanningLibraries(id));
    }

    void aListingThatRunsOutOfTimeKeepsTheList()
    {
        const QString path = m_rig->folder("home/NAS");
        MonitoredRig::library(path, "Lib.fcpbundle");
        const auto stuck = m_discoveries->hold(1);
        MonitoredFoldersManager &manager = m_rig->make();
        const QUuid id = m_rig->add(path).id;
        manager.setLibraries(id, {path + "/Known.fcpbundle"});
        test::LogCapture log;
        auto scan = manager.scanLibraries(id, true);
        QVERIFY(stuck->waitUntilEntered());
        m_rig->clock.advance(60000ms);
        QCoro::waitFor(std::move(scan));
        QCOMPARE(manager.folderLibraries().value(id), QStringList{path + "/Known.fcpbundle"});
        QCOMPARE(log.linesContaining(QStringLiteral("시간 초과")).size(), 1);
        stuck->release();
    }

    void aScanBeforeTheFirstRefreshKeepsTheRestoredList()
    {
        const QString path = m_rig->folder("home/Movies");
        const MonitoredFolder stored = storeFolderWithCachedLibrary(path);
        MonitoredFoldersManager &manager = m_rig->make();
        QCoro::waitFor(manager.loadFromDisk());
        QCoro::waitFor(manager.scanLibraries(stored.id, false));
        QCoro::waitFor(manager.scanLibraries(stored.id, true));
        QCOMPARE(manager.folderLibraries().value(stored.id), QStringList{path + "/Cached.fcpbundle"});
        QCoro::waitFor(manager.refreshAccessibility(false));
        QCOMPARE(manager.folderLibraries().value(stored.id), QStringList{path + "/Cached.fcpbundle"});
        QCOMPARE(m_discoveries->count.load(), 0);
    }

    // ---- volumes ----

    void unmountAndMountOfAFakeVolume()
    {
        m_rig->mountTable.addMount(1, QStringLiteral("/"));
        m_rig->mountTable.addMount(40, m_rig->env.volumesFolder() + "/Media");
        m_rig->monitor.tableChanged();
        test::drainEvents();
        const QString onMedia = m_rig->volumeFolder("Media", "Projects");
        MonitoredRig::library(onMedia, "Film.fcpbundle");
        const QString onOther = m_rig->volumeFolder("Other", "Projects");
        const QString internal = m_rig->folder("home/Movies");
        MonitoredFoldersManager &manager = m_rig->make();
        const QUuid media = m_rig->add(onMedia).id;
        const QUuid other = m_rig->add(onOther).id;
        const QUuid home = m_rig->add(internal).id;
        QCoro::waitFor(manager.refreshAccessibility(false));
        QCOMPARE(manager.folderLibraries().value(media), QStringList{onMedia + "/Film.fcpbundle"});
        QVERIFY(manager.accessingURLs().contains(onMedia));
        m_rig->settleSaves();
        const int listings = m_discoveries->count.load();
        QSignalSpy unmounted(&manager, &MonitoredFoldersManager::volumeUnmounted);
        QSignalSpy mounted(&manager, &MonitoredFoldersManager::volumeMounted);

        m_rig->mountTable.removeMount(m_rig->env.volumesFolder() + "/Media");
        m_rig->monitor.tableChanged();
        QTRY_COMPARE(unmounted.size(), 1);
        const MonitoredFolder *away = m_rig->find(media);
        QVERIFY(away->isOffline && !away->isAccessible);
        QCOMPARE(away->resolvedURL, std::optional<QString>(onMedia)); // still listed where it was
        QCOMPARE(manager.folderLibraries().value(media), QStringList{onMedia + "/Film.fcpbundle"});
        QVERIFY(!manager.accessingURLs().contains(onMedia));
        QVERIFY(m_rig->find(other)->isAccessible && m_rig->find(home)->isAccessible);
        m_rig->settleSaves();
        QVERIFY(m_rig->fileBytes(MonitoredFoldersManager::storageFileName).contains(R"("isOffline":true)"));

        m_rig->mountTable.addMount(41, m_rig->env.volumesFolder() + "/Media");
        m_rig->monitor.tableChanged();
        QTRY_VERIFY(m_rig->find(media)->isAccessible);
        QCOMPARE(mounted.size(), 1);
        QVERIFY(!m_rig->find(media)->isOffline);
        QCOMPARE(m_rig->find(media)->lastKnownVolumeName, std::optional<QString>(QStringLiteral("Media")));
        // Unforced: the folder keeps its list and is not listed again.
        QCoro::waitFor(manager.refreshAccessibility(false));
        QCOMPARE(manager.folderLibraries().value(media), QStringList{onMedia + "/Film.fcpbundle"});
        QCOMPARE(m_discoveries->count.load(), listings);
    }

    void aMountRestoresOnlyTheFoldersOfThatVolume_data()
    {
        QTest::addColumn<QString>("volume"); // last known volume of the folder
        QTest::addColumn<bool>("offline");
        QTest::addColumn<bool>("restored");
        QTest::newRow("offline on the volume") << "Media" << true << true;
        QTest::newRow("offline on a volume sharing the prefix") << "Media 2" << true << false;
        QTest::newRow("offline on the internal disk") << "Macintosh HD" << true << false;
        QTest::newRow("online on the volume") << "Media" << false << false;
    }

    void aMountRestoresOnlyTheFoldersOfThatVolume()
    {
        QFETCH(QString, volume);
        QFETCH(bool, offline);
        QFETCH(bool, restored);
        const QString path = m_rig->volumeFolder(volume == "Macintosh HD" ? "Media" : volume, "Projects");
        m_rig->writeStorageFile(MonitoredFoldersManager::storageFileName,
                                test::foldersFile({storedFolder(path, offline, path, volume)}));
        MonitoredFoldersManager &manager = m_rig->make();
        QCoro::waitFor(manager.loadFromDisk());
        QFile::remove(m_rig->storageFile(MonitoredFoldersManager::storageFileName));
        QCoro::waitFor(manager.handleVolumeMounted(m_rig->volumeFolder("Media", {})));
        const MonitoredFolder &after = manager.folders().first();
        QCOMPARE(after.resolvedURL.has_value(), restored);
        QCOMPARE(after.isOffline, offline && !restored);
        QCOMPARE(m_resolves->count.load(), restored ? 1 : 0);
        m_rig->settleSaves();
        QCOMPARE(QFile::exists(m_rig->storageFile(MonitoredFoldersManager::storageFileName)), restored);
        if (restored)
            QTRY_VERIFY(manager.folderLibraries().contains(after.id)); // its scan, unforced
    }

    void aMountWhileRescansAreSuspendedStartsNoScan()
    {
        const QString path = m_rig->volumeFolder("Media", "Projects");
        const MonitoredFolder stored = storedFolder(path, true, path, QStringLiteral("Media"));
        m_rig->writeStorageFile(MonitoredFoldersManager::storageFileName, test::foldersFile({stored}));
        MonitoredFoldersManager &manager = m_rig->make();
        QCoro::waitFor(manager.loadFromDisk());
        manager.setAutoRescanSuspended(true);
        QCoro::waitFor(manager.handleVolumeMounted(m_rig->volumeFolder("Media", {})));
        QVERIFY(manager.folders().first().isAccessible);
        m_rig->settleSaves();
        QVERIFY(m_rig->fileBytes(MonitoredFoldersManager::storageFileName).contains(R"("isOffline":false)"));
        test::drainEvents();
        QCOMPARE(m_discoveries->count.load(), 0);
        QVERIFY(!manager.folderLibraries().contains(stored.id));
    }

    void anUnmountMarksOnlyOnlineFoldersOfThatVolume_data()
    {
        QTest::addColumn<QString>("folder"); // below the volumes folder or "{root}"
        QTest::addColumn<QString>("unmount");
        QTest::addColumn<bool>("marked");
        QTest::newRow("on the volume") << "Media/Projects" << "{volumes}/Media" << true;
        QTest::newRow("on a volume sharing the prefix") << "Media 2/Projects" << "{volumes}/Media" << false;
        QTest::newRow("on the internal disk") << "{root}/home/Movies" << "{volumes}/Media" << false;
        // This platform mounts snaps and containers anywhere: a mount point
        // outside the volumes folder holds only what lies inside it.
        QTest::newRow("internal disk, a snap unmounts") << "{root}/home/Movies" << "/snap/core/1234" << false;
        QTest::newRow("inside a mount point outside the volumes folder") << "{root}/mnt/usb/Projects"
                                                                        << "{root}/mnt/usb" << true;
        QTest::newRow("beside a mount point outside the volumes folder") << "{root}/mnt/usb 2/Projects"
                                                                        << "{root}/mnt/usb" << false;
    }

    void anUnmountMarksOnlyOnlineFoldersOfThatVolume()
    {
        QFETCH(QString, folder);
        QFETCH(QString, unmount);
        QFETCH(bool, marked);
        const QString path = folder.startsWith("{root}") ? m_rig->folder(folder.mid(7))
                                                         : m_rig->volumeFolder(folder.section('/', 0, 0),
                                                                               folder.section('/', 1));
        unmount.replace("{volumes}", m_rig->env.volumesFolder()).replace("{root}", m_rig->env.root());
        MonitoredFoldersManager &manager = m_rig->make();
        const QUuid id = m_rig->add(path).id;
        m_rig->settleSaves();
        QFile::remove(m_rig->storageFile(MonitoredFoldersManager::storageFileName));

        manager.handleVolumeUnmounted(unmount);
        QCOMPARE(m_rig->find(id)->isOffline, marked);
        QCOMPARE(m_rig->find(id)->resolvedURL, std::optional<QString>(path));
        m_rig->settleSaves();
        QCOMPARE(QFile::exists(m_rig->storageFile(MonitoredFoldersManager::storageFileName)), marked);
        // A folder already offline is not marked again.
        if (marked) {
            QFile::remove(m_rig->storageFile(MonitoredFoldersManager::storageFileName));
            manager.handleVolumeUnmounted(unmount);
            m_rig->settleSaves();
            QVERIFY(!QFile::exists(m_rig->storageFile(MonitoredFoldersManager::storageFileName)));
        }
    }

private:
    std::unique_ptr<MonitoredRig> m_rig;
    std::shared_ptr<CheckCalls> m_resolves;
    std::shared_ptr<CheckCalls> m_discoveries;
};

QTEST_GUILESS_MAIN(MonitoredVolumesTest)
#include "tst_monitoredvolumes.moc"
