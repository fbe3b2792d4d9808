#include "model/ConflictItem.h"
#include "model/TransferDestination.h"
#include "model/TransferMode.h"
#include "support/FakeVolumeInfo.h"
#include "support/TestEnvironment.h"

#include "RecordJsonTesting.h"
#include "TransferTesting.h"

#include <QtTest>

using namespace rc;
using rc::test::jsonObject;
using rc::test::jsonValue;
using rc::test::linkFile;
using rc::test::opt;
using rc::test::withMember;

namespace {

const QUuid kId = QUuid::fromString(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));

QJsonObject fullObject()
{
    return jsonObject("{'id':'6F9619FF-8B86-D011-B42D-00C04FC964FF','bookmarkData':'Ym9vaw==',"
                      "'name':'Exports','lastKnownPath':'/Volumes/Drive/Exports'}");
}

} // namespace

class TestTransferDestination : public QObject
{
    Q_OBJECT

    test::FakeVolumeInfo m_volumes; // volumes folder "/Volumes", internal disk "Macintosh HD"

private slots:
    void initTestCase()
    {
        m_volumes.setVolume(QStringLiteral("/"), QStringLiteral("Macintosh HD"));
        m_volumes.setVolume(QStringLiteral("/Volumes/Drive"), QStringLiteral("Drive"));
        m_volumes.setVolumeName(QStringLiteral("/Volumes/Gone"), std::nullopt);
        m_volumes.install();
    }

    void writesOnlyThePersistedMembers_data()
    {
        QTest::addColumn<std::optional<QString>>("lastKnownPath");
        QTest::addColumn<QJsonObject>("golden");
        QTest::newRow("with last known path") << opt("/Volumes/Drive/Exports") << fullObject();
        QTest::newRow("without last known path")
            << opt("<none>")
            << jsonObject("{'id':'6F9619FF-8B86-D011-B42D-00C04FC964FF','bookmarkData':'Ym9vaw==','name':'Exports'}");
    }
    void writesOnlyThePersistedMembers()
    {
        QFETCH(std::optional<QString>, lastKnownPath);
        QFETCH(QJsonObject, golden);
        TransferDestination d;
        d.id = kId;
        d.bookmarkData = "book";
        d.name = QStringLiteral("Exports");
        d.lastKnownPath = lastKnownPath;
        // Run-time state never reaches the file.
        d.url = QStringLiteral("/Volumes/Drive/Exports");
        d.isAccessible = true;
        d.isDeleted = true;
        d.isExpanded = false;
        d.assignedFiles.append(TransferFileItem::assigned(linkFile(QStringLiteral("/L.fcpbundle/a.mov"), 1, {})));
        d.transferState = FolderTransferState::transferring(0.5, QStringLiteral("a.mov"));
        QCOMPARE(d.toJson().toObject(), golden);

        auto back = TransferDestination::fromJson(golden, QString());
        QVERIFY(back);
        QCOMPARE(back->toJson().toObject(), golden);
    }

    void decode_data()
    {
        QTest::addColumn<QJsonObject>("object");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<std::optional<QString>>("lastKnownPath");
        const QJsonObject full = fullObject();
        const auto none = opt("<none>");
        const auto known = opt("/Volumes/Drive/Exports");
        QTest::newRow("complete") << full << true << known;
        QTest::newRow("lastKnownPath absent") << withMember(full, "lastKnownPath", QJsonValue::Undefined) << true << none;
        QTest::newRow("lastKnownPath null") << withMember(full, "lastKnownPath", QJsonValue::Null) << true << none;
        QTest::newRow("lastKnownPath wrong type") << withMember(full, "lastKnownPath", 3) << false << none;
        QTest::newRow("id absent") << withMember(full, "id", QJsonValue::Undefined) << false << none;
        QTest::newRow("id null") << withMember(full, "id", QJsonValue::Null) << false << none;
        QTest::newRow("id not a UUID") << withMember(full, "id", "drive-1") << false << none;
        QTest::newRow("bookmarkData absent") << withMember(full, "bookmarkData", QJsonValue::Undefined) << false << none;
        QTest::newRow("bookmarkData null") << withMember(full, "bookmarkData", QJsonValue::Null) << false << none;
        QTest::newRow("bookmarkData not Base64") << withMember(full, "bookmarkData", "%%%") << false << none;
        QTest::newRow("name absent") << withMember(full, "name", QJsonValue::Undefined) << false << none;
        QTest::newRow("name wrong type") << withMember(full, "name", true) << false << none;
        QTest::newRow("extra member ignored") << withMember(full, "volumeName", "Drive") << true << known;
        // The form holds no enumeration, so there is no case text to reject.
    }
    void decode()
    {
        QFETCH(QJsonObject, object);
        QFETCH(bool, decodes);
        QFETCH(std::optional<QString>, lastKnownPath);
        const auto d = TransferDestination::fromJson(object, QStringLiteral("destinations[0]"));
        QCOMPARE(d.has_value(), decodes);
        if (!decodes)
            return;
        QCOMPARE(d->id, kId);
        QCOMPARE(d->bookmarkData, QByteArray("book"));
        QCOMPARE(d->name, QStringLiteral("Exports"));
        QCOMPARE(d->lastKnownPath, lastKnownPath);
    }

    void decodedRunTimeFieldsTakeStartingValues()
    {
        // Whatever the writer had: members of run-time fields are ignored.
        QJsonObject object = fullObject();
        object.insert("isAccessible", true);
        object.insert("isExpanded", false);
        object.insert("url", "file:///Volumes/Drive/Exports");
        const auto d = TransferDestination::fromJson(object, QString());
        QVERIFY(d);
        QCOMPARE(d->url, QStringLiteral("/"));
        QVERIFY(!d->isAccessible);
        QVERIFY(!d->isDeleted);
        QVERIFY(d->assignedFiles.isEmpty());
        QVERIFY(d->isExpanded);
        QVERIFY(d->transferState.kind == FolderTransferState::Kind::idle);
    }

    void decodeListCostsOnlyTheBadEntry()
    {
        const QJsonArray array{fullObject(), withMember(fullObject(), "name", QJsonValue::Undefined),
                               withMember(fullObject(), "id", "0A0A0A0A-0000-0000-0000-000000000001")};
        QList<json::DecodeError> skipped;
        const QList<TransferDestination> list = TransferDestination::decodeList(array, "destinations", &skipped);
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).id, kId);
        QCOMPARE(skipped.size(), 1);
        QCOMPARE(skipped.at(0).path, QStringLiteral("destinations[1].name"));
    }

    void shownNameAndPath_data()
    {
        QTest::addColumn<bool>("accessible");
        QTest::addColumn<QString>("url");
        QTest::addColumn<std::optional<QString>>("lastKnownPath");
        QTest::addColumn<std::optional<QString>>("volumeName");
        QTest::addColumn<QString>("displayPath");
        QTest::newRow("decoded without last known path")
            << false << "/" << opt("<none>") << opt("<none>") << "Exports";
        QTest::newRow("unreachable on a volume")
            << false << "/" << opt("/Volumes/Drive/Exports") << opt("Drive") << "Drive/Exports";
        QTest::newRow("unreachable on the internal disk")
            << false << "/" << opt("/Users/ana/Exports") << opt("<none>") << "Macintosh HD/Users/ana/Exports";
        QTest::newRow("volumes folder alone") << false << "/" << opt("/Volumes") << opt("<none>") << "Macintosh HD/Volumes";
        QTest::newRow("reachable volume root") << true << "/Volumes/Drive" << opt("<none>") << opt("Drive") << "Drive";
        QTest::newRow("reachable folder on a volume")
            << true << "/Volumes/Drive/Exports/Day 1" << opt("<none>") << opt("Drive") << "Drive/Exports/Day 1";
        QTest::newRow("reachable, last known path wins for the volume")
            << true << "/Volumes/Drive/Exports" << opt("/Users/ana/Old") << opt("<none>") << "Drive/Exports";
        QTest::newRow("reachable on the internal disk")
            << true << "/Users/ana/Exports" << opt("<none>") << opt("<none>") << "Macintosh HD/Users/ana/Exports";
        QTest::newRow("reachable on the internal disk outside the standard folders")
            << true << "/home/ana/Exports" << opt("<none>") << opt("<none>") << "Macintosh HD/home/ana/Exports";
        QTest::newRow("reachable but the volume has no name")
            << true << "/Volumes/Gone/x" << opt("<none>") << opt("Gone") << "/Volumes/Gone/x";
    }
    void shownNameAndPath()
    {
        QFETCH(bool, accessible);
        QFETCH(QString, url);
        QFETCH(std::optional<QString>, lastKnownPath);
        QFETCH(std::optional<QString>, volumeName);
        QFETCH(QString, displayPath);
        TransferDestination d;
        d.name = QStringLiteral("Exports");
        d.url = url;
        d.isAccessible = accessible;
        d.lastKnownPath = lastKnownPath;
        QCOMPARE(d.volumeDisplayName(), volumeName);
        QCOMPARE(d.displayPath(), displayPath);
    }

    void modeAndResolutionTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<TransferMode>>("mode");
        QTest::addColumn<std::optional<ConflictResolution>>("resolution");
        QTest::newRow("move") << "move" << std::optional(TransferMode::move) << std::optional<ConflictResolution>();
        QTest::newRow("backup") << "backup" << std::optional(TransferMode::backup) << std::optional<ConflictResolution>();
        QTest::newRow("capital Backup") << "Backup" << std::optional<TransferMode>() << std::optional<ConflictResolution>();
        QTest::newRow("skip") << "skip" << std::optional<TransferMode>() << std::optional(ConflictResolution::skip);
        QTest::newRow("Overwrite") << "Overwrite" << std::optional<TransferMode>() << std::optional<ConflictResolution>();
    }
    void modeAndResolutionTexts()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<TransferMode>, mode);
        QFETCH(std::optional<ConflictResolution>, resolution);
        QCOMPARE(transferModeFromText(text), mode);
        QCOMPARE(conflictResolutionFromText(text), resolution);
        if (mode)
            QCOMPARE(transferModeText(*mode), text);
    }

    void conflictSourceSize_data()
    {
        QTest::addColumn<bool>("isSymlink");
        QTest::addColumn<qint64>("sizeBytes");
        QTest::addColumn<QString>("target"); // relative to the link's folder unless absolute
        QTest::addColumn<qint64>("expected");
        QTest::newRow("unmeasured link, target exists") << true << qint64(0) << "../../media/a.mov" << qint64(1234);
        QTest::newRow("unknown size link, absolute target") << true << qint64(-1) << "$ABS" << qint64(1234);
        QTest::newRow("unmeasured link, target gone") << true << qint64(0) << "../../media/gone.mov" << qint64(0);
        QTest::newRow("measured link keeps its size") << true << qint64(99) << "../../media/a.mov" << qint64(99);
        QTest::newRow("link without target") << true << qint64(0) << "<none>" << qint64(0);
        QTest::newRow("original file") << false << qint64(0) << "<none>" << qint64(0);
    }
    void conflictSourceSize()
    {
        QFETCH(bool, isSymlink);
        QFETCH(qint64, sizeBytes);
        QFETCH(QString, target);
        QFETCH(qint64, expected);
        test::TestEnvironment env;
        const QString media = test::TestEnvironment::writeFile(env.root() + "/media/a.mov", 1234);
        FCPMediaFile f = linkFile(env.root() + "/lib/Original Media/a.mov", sizeBytes,
                                  opt(target == QLatin1String("$ABS") ? media : target));
        f.isSymlink = isSymlink;
        QCOMPARE(resolvedSourceSizeOf(f), expected);
    }
};

QTEST_GUILESS_MAIN(TestTransferDestination)
#include "tst_transferdestination.moc"
