#include "MonitoredTesting.h"

#include "core/JsonCoding.h"
#include "monitored/MonitoredFoldersPersistence.h"
#include "storage/TerminationFlush.h"
#include "storage/KeptOriginalTesting.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace rc;
using namespace std::chrono_literals;
using test::MonitoredRig;

namespace {

const QString kIdA = QStringLiteral("6F1A2B3C-4D5E-4F60-8172-93A4B5C6D7E8");
const QString kIdB = QStringLiteral("0B1A2B3C-4D5E-4F60-8172-93A4B5C6D7E8");

QString folderObject(const QString &id, const QString &extra = {})
{
    return QStringLiteral(R"({"id":"%1","bookmarkData":"AA==","addedAt":"2024-03-09T14:05:06Z"%2})").arg(id, extra);
}

QJsonObject parsedFile(const QByteArray &bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

QStringList asideFiles(const MonitoredRig &rig, const char *name)
{
    return QDir(rig.env.storageFolder()).entryList({QLatin1String(name) + QStringLiteral(".unreadable-*")});
}

QStringList idTexts(const QList<MonitoredFolder> &folders)
{
    QStringList ids;
    for (const MonitoredFolder &folder : folders)
        ids.append(json::uuidText(folder.id));
    return ids;
}

} // namespace

class MonitoredPersistenceTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_rig = std::make_unique<MonitoredRig>(); }
    void cleanup() { m_rig.reset(); }

    void foldersAndLibraryListsSurviveARestart()
    {
        MonitoredFoldersManager &manager = m_rig->make();
        const QString internal = m_rig->folder(QStringLiteral("home/Movies"));
        const QString external = m_rig->volumeFolder(QStringLiteral("Media"), QStringLiteral("Projects"));
        const MonitoredFolder first = m_rig->add(internal);
        const MonitoredFolder second = m_rig->add(external);
        manager.setLibraries(first.id, {internal + "/b.fcpbundle/", internal + "/A.fcpbundle"});
        manager.setLibraries(second.id, {});
        m_rig->settleSaves();

        MonitoredFoldersManager &restarted = m_rig->make();
        QCoro::waitFor(restarted.loadFromDisk());
        QCOMPARE(idTexts(restarted.folders()), idTexts({first, second}));
        const MonitoredFolder &back = restarted.folders().at(1);
        QCOMPARE(back.bookmarkData, second.bookmarkData);
        QCOMPARE(back.addedAt, json::truncatedToSecond(second.addedAt));
        QCOMPARE(back.lastKnownPath, std::optional<QString>(external));
        QCOMPARE(back.lastKnownVolumeName, std::optional<QString>(QStringLiteral("Media")));
        QCOMPARE(restarted.folders().at(0).lastKnownVolumeName, std::optional<QString>(QStringLiteral("Macintosh HD")));
        // Run-time fields start fresh until the first refresh.
        QVERIFY(!back.resolvedURL);
        QVERIFY(back.isAccessible);
        QVERIFY(!back.isOffline);
        // Library paths come back in the one path form, in list order; an
        // empty list stays a list.
        QCOMPARE(restarted.folderLibraries().value(first.id),
                 QStringList({internal + "/A.fcpbundle", internal + "/b.fcpbundle"}));
        QVERIFY(restarted.folderLibraries().contains(second.id));
        QVERIFY(restarted.folderLibraries().value(second.id).isEmpty());
        QVERIFY(restarted.isMonitored(internal + "/b.fcpbundle"));
    }

    void foldersFileThatLoadsInPart_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("loaded");
        QTest::addColumn<bool>("keptAside");
        QTest::addColumn<int>("skipped"); // named in the log

        const QString a = folderObject(kIdA);
        const QString b = folderObject(kIdB);
        QTest::newRow("two good folders")
            << QStringLiteral(R"({"version":1,"folders":[%1,%2]})").arg(a, b).toUtf8() << QStringList{kIdA, kIdB}
            << false << 0;
        QTest::newRow("a folder without isOffline is online")
            << QStringLiteral(R"({"version":1,"folders":[%1]})").arg(a).toUtf8() << QStringList{kIdA} << false << 0;
        QTest::newRow("a lower-case id reads")
            << QStringLiteral(R"({"version":1,"folders":[%1]})").arg(folderObject(kIdA.toLower())).toUtf8()
            << QStringList{kIdA} << false << 0;
        QTest::newRow("one folder without id costs that folder alone")
            << QStringLiteral(R"({"version":1,"folders":[{"bookmarkData":"AA==","addedAt":"2024-03-09T14:05:06Z"},%1]})")
                   .arg(b)
                   .toUtf8()
            << QStringList{kIdB} << true << 1;
        QTest::newRow("the last folder mistyped")
            << QStringLiteral(R"({"version":1,"folders":[%1,%2]})").arg(a, folderObject(kIdB, R"(,"isOffline":"no")"))
                   .toUtf8()
            << QStringList{kIdA} << true << 1;
        QTest::newRow("another version") << QStringLiteral(R"({"version":2,"folders":[%1]})").arg(a).toUtf8()
                                         << QStringList{} << true << 0;
        QTest::newRow("no version") << QStringLiteral(R"({"folders":[%1]})").arg(a).toUtf8() << QStringList{} << true
                                    << 0;
        QTest::newRow("folders not a list") << QByteArray(R"({"version":1,"folders":{}})") << QStringList{} << true
                                            << 0;
        QTest::newRow("cut off") << QStringLiteral(R"({"version":1,"folders":[%1)").arg(a).toUtf8() << QStringList{}
                                 << true << 0;
    }

    void foldersFileThatLoadsInPart()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, loaded);
        QFETCH(bool, keptAside);
        QFETCH(int, skipped);
        m_rig->writeStorageFile(MonitoredFoldersManager::storageFileName, file);
        test::LogCapture log;

        MonitoredFoldersManager &manager = m_rig->make();
        QCoro::waitFor(manager.loadFromDisk());
        QCOMPARE(idTexts(manager.folders()), loaded);
        if (!loaded.isEmpty())
            QCOMPARE(manager.folders().first().isOffline, false);
        QCOMPARE(test::skippedCountLines(log, skipped), skipped > 0 ? 1 : 0);

        // The next save writes version 1 with what loaded, and whatever the
        // old file held is still there beside it.
        manager.saveAsync();
        m_rig->settleSaves();
        const QJsonObject saved = parsedFile(m_rig->fileBytes(MonitoredFoldersManager::storageFileName));
        QCOMPARE(saved.value("version").toInt(), 1);
        QCOMPARE(saved.value("folders").toArray().size(), loaded.size());
        const QStringList aside = asideFiles(*m_rig, MonitoredFoldersManager::storageFileName);
        QCOMPARE(aside.size(), keptAside ? 1 : 0);
        if (keptAside) {
            QFile original(m_rig->env.storageFolder() + u'/' + aside.first());
            QVERIFY(original.open(QIODevice::ReadOnly));
            QCOMPARE(original.readAll(), file);
            // Once: a second save replaces the file without another copy.
            manager.saveAsync();
            m_rig->settleSaves();
            QCOMPARE(asideFiles(*m_rig, MonitoredFoldersManager::storageFileName).size(), 1);
        }
    }

    // The reader on its own: what each member costs, and the path form.
    void theLibraryCacheReader_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("read"); // "ID paths" in id order
        QTest::addColumn<bool>("unreadable");
        QTest::addColumn<int>("skipped");

        const auto text = [](const char *pattern) {
            return QString::fromUtf8(pattern).arg(kIdA, kIdB).toUtf8();
        };
        QTest::newRow("paths in their one form, in file order")
            << text(R"({"version":1,"librariesByFolder":{"%1":["/V/./B.fcpbundle/","/V/A.fcpbundle"],"%2":[]}})")
            << QStringList{kIdB + u' ', kIdA + QStringLiteral(" /V/B.fcpbundle,/V/A.fcpbundle")} << false << 0;
        QTest::newRow("a member wrong in name and value is skipped once")
            << text(R"({"version":1,"librariesByFolder":{"x":7,"%1":["/b"]}})")
            << QStringList{kIdA + QStringLiteral(" /b")} << false << 1;
        QTest::newRow("a path that is no text skips its member")
            << text(R"({"version":1,"librariesByFolder":{"%1":["/a",2],"%2":["/b"]}})")
            << QStringList{kIdB + QStringLiteral(" /b")} << false << 1;
        QTest::newRow("ids differing in case only: the one last in key order wins")
            << QStringLiteral(R"({"version":1,"librariesByFolder":{"%1":["/b"],"%2":["/a"]}})")
                   .arg(kIdA.toLower(), kIdA)
                   .toUtf8()
            << QStringList{kIdA + QStringLiteral(" /b")} << false << 0;
        QTest::newRow("members null") << text(R"({"version":1,"librariesByFolder":null})") << QStringList{} << true << 0;
        QTest::newRow("members a list") << text(R"({"version":1,"librariesByFolder":[]})") << QStringList{} << true << 0;
        QTest::newRow("version as text") << text(R"({"version":"1","librariesByFolder":{}})") << QStringList{} << true
                                         << 0;
        QTest::newRow("version missing") << text(R"({"librariesByFolder":{"%1":[]}})") << QStringList{} << true << 0;
        QTest::newRow("not an object") << text(R"([])") << QStringList{} << true << 0;
    }

    void theLibraryCacheReader()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, read);
        QFETCH(bool, unreadable);
        QFETCH(int, skipped);
        const auto decoded = MonitoredFoldersPersistence::decodeLibraryCache(*json::sharedJSONDecoder().parse(file));
        QStringList got;
        for (auto it = decoded.libraries.cbegin(); it != decoded.libraries.cend(); ++it)
            got.append(json::uuidText(it.key()) + u' ' + it.value().join(u','));
        got.sort();
        QCOMPARE(got, read);
        QCOMPARE(decoded.issues.unreadable, unreadable);
        QCOMPARE(decoded.issues.skippedRecords, qsizetype(skipped));
    }

    void libraryCacheMembersLoadOneByOne_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<bool>("keptAside");

        QTest::newRow("a member named x is skipped, the others load")
            << QStringLiteral(R"({"version":1,"librariesByFolder":{"x":["/a.fcpbundle"],"%1":["/b.fcpbundle"]}})")
                   .arg(kIdA)
                   .toUtf8()
            << QStringList{kIdA} << true;
        QTest::newRow("a lower-case id loads under that id")
            << QStringLiteral(R"({"version":1,"librariesByFolder":{"%1":["/b.fcpbundle"]}})")
                   .arg(kIdA.toLower())
                   .toUtf8()
            << QStringList{kIdA} << false;
        QTest::newRow("a member that is not a list of paths is skipped")
            << QStringLiteral(R"({"version":1,"librariesByFolder":{"%1":"/b.fcpbundle","%2":[]}})")
                   .arg(kIdA, kIdB)
                   .toUtf8()
            << QStringList{kIdB} << true;
        QTest::newRow("another version") << QStringLiteral(R"({"version":2,"librariesByFolder":{"%1":[]}})")
                                                .arg(kIdA)
                                                .toUtf8()
                                         << QStringList{} << true;
        QTest::newRow("no members") << QByteArray(R"({"version":1})") << QStringList{} << true;
    }

    void libraryCacheMembersLoadOneByOne()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, ids);
        QFETCH(bool, keptAside);
        m_rig->writeStorageFile(MonitoredFoldersManager::libraryCacheFileName, file);
        MonitoredFoldersManager &manager = m_rig->make();
        QCoro::waitFor(manager.loadFromDisk());
        QStringList loaded;
        for (const QUuid &id : manager.folderLibraries().keys())
            loaded.append(json::uuidText(id));
        loaded.sort();
        QCOMPARE(loaded, ids);

        manager.saveLibraryCacheAsync();
        m_rig->settleSaves();
        QCOMPARE(asideFiles(*m_rig, MonitoredFoldersManager::libraryCacheFileName).size(), keptAside ? 1 : 0);
    }

    void cachedLibraryPathsComeBackInThePathForm()
    {
        m_rig->writeStorageFile(
            MonitoredFoldersManager::libraryCacheFileName,
            QStringLiteral(R"({"version":1,"librariesByFolder":{"%1":["/V/Lib/B.fcpbundle/","/V/Lib/./a.fcpbundle"]}})")
                .arg(kIdA)
                .toUtf8());
        MonitoredFoldersManager &manager = m_rig->make();
        QCoro::waitFor(manager.loadFromDisk());
        QCOMPARE(manager.folderLibraries().value(QUuid::fromString(kIdA)),
                 QStringList({"/V/Lib/B.fcpbundle", "/V/Lib/a.fcpbundle"}));
    }

    void missingFilesLoadNothingAndSayNothing()
    {
        test::LogCapture log;
        MonitoredFoldersManager &manager = m_rig->make();
        QCoro::waitFor(manager.loadFromDisk());
        QVERIFY(manager.folders().isEmpty());
        QVERIFY(manager.folderLibraries().isEmpty());
        QVERIFY(log.lines().isEmpty());
    }

    void aBurstOfChangesGivesOneWriteOfTheLastState()
    {
        MonitoredFoldersManager &manager = m_rig->make();
        const QString storage = m_rig->storageFile(MonitoredFoldersManager::storageFileName);
        m_rig->add(m_rig->folder("one"));
        m_rig->clock.advance(100ms);
        m_rig->add(m_rig->folder("two"));
        m_rig->clock.advance(100ms);
        const MonitoredFolder third = m_rig->add(m_rig->folder("three"));
        m_rig->clock.advance(299ms);
        manager.waitForWrites();
        QVERIFY(!QFile::exists(storage));
        m_rig->clock.advance(1ms);
        manager.waitForWrites();
        const QJsonArray folders = parsedFile(m_rig->fileBytes(MonitoredFoldersManager::storageFileName))
                                       .value("folders")
                                       .toArray();
        QCOMPARE(folders.size(), 3);
        QCOMPARE(folders.at(2).toObject().value("id").toString(), json::uuidText(third.id));
    }

    void aFolderAddedAndRemovedWithinTheDelayIsNeverWritten()
    {
        MonitoredFoldersManager &manager = m_rig->make();
        const MonitoredFolder kept = m_rig->add(m_rig->folder("kept"));
        m_rig->settleSaves();
        const MonitoredFolder passing = m_rig->add(m_rig->folder("passing"));
        m_rig->clock.advance(200ms);
        manager.removeFolder(passing.id);
        m_rig->clock.advance(200ms); // 400 ms after the add, 200 after the removal
        manager.waitForWrites();
        QVERIFY(!m_rig->fileBytes(MonitoredFoldersManager::storageFileName).contains(json::uuidText(passing.id).toUtf8()));
        m_rig->settleSaves();
        const QJsonArray folders = parsedFile(m_rig->fileBytes(MonitoredFoldersManager::storageFileName))
                                       .value("folders")
                                       .toArray();
        QCOMPARE(folders.size(), 1);
        QCOMPARE(folders.at(0).toObject().value("id").toString(), json::uuidText(kept.id));
    }

    void afterTheFactoryResetNothingIsWritten()
    {
        MonitoredFoldersManager &manager = m_rig->make();
        manager.setLibraries(QUuid::createUuid(), {"/V/a.fcpbundle"});
        m_rig->clock.advance(200ms);
        manager.resetForFactoryReset();
        m_rig->settleSaves();
        // Adding still works in memory.
        const MonitoredFolder added = m_rig->add(m_rig->folder("after"));
        QCOMPARE(manager.folders().size(), 1);
        QCOMPARE(manager.folders().first().id, added.id);
        m_rig->settleSaves();
        manager.flushNow();
        QVERIFY(!QFile::exists(m_rig->storageFile(MonitoredFoldersManager::libraryCacheFileName)));
        QVERIFY(!QFile::exists(m_rig->storageFile(MonitoredFoldersManager::storageFileName)));
    }

    void terminationWritesWhatIsStillWaiting()
    {
        MonitoredFoldersManager &manager = m_rig->make();
        const MonitoredFolder added = m_rig->add(m_rig->folder("late"));
        manager.setLibraries(added.id, {"/V/late.fcpbundle"});
        TerminationFlush::shared().flushAll();
        QVERIFY(m_rig->fileBytes(MonitoredFoldersManager::storageFileName).contains(json::uuidText(added.id).toUtf8()));
        QVERIFY(m_rig->fileBytes(MonitoredFoldersManager::libraryCacheFileName).contains("/V/late.fcpbundle"));
    }

private:
    std::unique_ptr<MonitoredRig> m_rig;
};

QTEST_GUILESS_MAIN(MonitoredPersistenceTest)
#include "tst_monitoredpersistence.moc"
