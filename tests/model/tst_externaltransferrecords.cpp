#include "model/AffectedLibrariesConfirmData.h"
#include "model/ExternalCopySummary.h"
#include "model/ExternalSourceFile.h"
#include "model/FileSizeFormat.h"
#include "model/Page3ExternalDestination.h"
#include "support/FakeVolumeInfo.h"
#include "support/TestEnvironment.h"

#include "RecordJsonTesting.h"
#include "TransferTesting.h"

#include <QtTest>

using namespace rc;
using rc::test::jsonObject;
using rc::test::opt;
using rc::test::withMember;

namespace {

const QUuid kId = QUuid::fromString(QStringLiteral("0D1E2F30-4A5B-6C7D-8E9F-A0B1C2D3E4F5"));

QJsonObject fullObject()
{
    return jsonObject("{'id':'0D1E2F30-4A5B-6C7D-8E9F-A0B1C2D3E4F5','bookmarkData':'Ym9vaw==','name':'Clips',"
                      "'lastKnownPath':'/Volumes/Media/Clips'}");
}


ExternalSourceFile source(const QString &path, qint64 size)
{
    return {QUuid::createUuid(), path, QFileInfo(path).fileName(), size, {}, std::nullopt};
}

} // namespace

class TestExternalTransferRecords : public QObject
{
    Q_OBJECT

    test::FakeVolumeInfo m_volumes;

private slots:
    void initTestCase()
    {
        m_volumes.setVolume(QStringLiteral("/"), QStringLiteral("Macintosh HD"));
        m_volumes.setVolume(QStringLiteral("/Volumes/Media"), QStringLiteral("Media"));
        m_volumes.install();
    }

    void encodesOnlyThePersistedKeys_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("bookmark");
        QTest::addColumn<std::optional<QString>>("lastKnownPath");
        QTest::addColumn<QJsonObject>("golden");
        QTest::newRow("all four") << std::optional<QByteArray>("book") << opt("/Volumes/Media/Clips") << fullObject();
        QTest::newRow("no bookmark, no path")
            << std::optional<QByteArray>() << opt("<none>")
            << jsonObject("{'id':'0D1E2F30-4A5B-6C7D-8E9F-A0B1C2D3E4F5','name':'Clips'}");
    }
    void encodesOnlyThePersistedKeys()
    {
        QFETCH(std::optional<QByteArray>, bookmark);
        QFETCH(std::optional<QString>, lastKnownPath);
        QFETCH(QJsonObject, golden);
        Page3ExternalDestination d;
        d.id = kId;
        d.bookmarkData = bookmark;
        d.name = QStringLiteral("Clips");
        d.lastKnownPath = lastKnownPath;
        d.url = QStringLiteral("/Volumes/Media/Clips");
        d.isAccessible = true;
        d.isExpanded = false;
        d.assignedItems.append(ExternalTransferItem::queued(source(QStringLiteral("/Volumes/Media/a.mov"), 5)));
        d.transferState = FolderTransferState::transferring(0.25, QStringLiteral("a.mov"));
        QCOMPARE(d.toJson().toObject(), golden);

        const auto back = Page3ExternalDestination::fromJson(golden, QString());
        QVERIFY(back);
        QCOMPARE(back->toJson().toObject(), golden);
    }

    void decode_data()
    {
        QTest::addColumn<QJsonObject>("object");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<std::optional<QByteArray>>("bookmark");
        QTest::addColumn<std::optional<QString>>("lastKnownPath");
        const QJsonObject full = fullObject();
        const std::optional<QByteArray> book("book"), noBook;
        const auto known = opt("/Volumes/Media/Clips"), none = opt("<none>");
        QTest::newRow("complete") << full << true << book << known;
        QTest::newRow("only id and name") << jsonObject("{'id':'0D1E2F30-4A5B-6C7D-8E9F-A0B1C2D3E4F5','name':'Clips'}")
                                          << true << noBook << none;
        QTest::newRow("bookmarkData null") << withMember(full, "bookmarkData", QJsonValue::Null) << true << noBook << known;
        QTest::newRow("bookmarkData not Base64") << withMember(full, "bookmarkData", "@@") << false << noBook << none;
        QTest::newRow("bookmarkData wrong type") << withMember(full, "bookmarkData", 12) << false << noBook << none;
        QTest::newRow("lastKnownPath null") << withMember(full, "lastKnownPath", QJsonValue::Null) << true << book << none;
        QTest::newRow("id absent") << withMember(full, "id", QJsonValue::Undefined) << false << noBook << none;
        QTest::newRow("id null") << withMember(full, "id", QJsonValue::Null) << false << noBook << none;
        QTest::newRow("id wrong type") << withMember(full, "id", 7) << false << noBook << none;
        QTest::newRow("name absent") << withMember(full, "name", QJsonValue::Undefined) << false << noBook << none;
        QTest::newRow("name wrong type") << withMember(full, "name", QJsonArray()) << false << noBook << none;
        QTest::newRow("extra member ignored") << withMember(full, "isAccessible", true) << true << book << known;
        // The form holds no enumeration, so there is no case text to reject.
    }
    void decode()
    {
        QFETCH(QJsonObject, object);
        QFETCH(bool, decodes);
        QFETCH(std::optional<QByteArray>, bookmark);
        QFETCH(std::optional<QString>, lastKnownPath);
        const auto d = Page3ExternalDestination::fromJson(object, QString());
        QCOMPARE(d.has_value(), decodes);
        if (!decodes)
            return;
        QCOMPARE(d->id, kId);
        QCOMPARE(d->name, QStringLiteral("Clips"));
        QCOMPARE(d->bookmarkData, bookmark);
        QCOMPARE(d->lastKnownPath, lastKnownPath);
        QCOMPARE(d->url, QStringLiteral("/"));
        QVERIFY(!d->isAccessible);
        QVERIFY(d->assignedItems.isEmpty());
        QVERIFY(d->isExpanded);
        QVERIFY(d->transferState.kind == FolderTransferState::Kind::idle);
    }

    void displayPath_data()
    {
        QTest::addColumn<bool>("accessible");
        QTest::addColumn<QString>("url");
        QTest::addColumn<std::optional<QString>>("lastKnownPath");
        QTest::addColumn<QString>("expected");
        QTest::newRow("decoded, name only") << false << "/" << opt("<none>") << "Clips";
        QTest::newRow("unreachable shows the last path as it is")
            << false << "/Volumes/Media/Clips" << opt("/Volumes/Media/Clips") << "/Volumes/Media/Clips";
        QTest::newRow("volume root") << true << "/Volumes/Media" << opt("<none>") << "Media";
        QTest::newRow("top-level folder") << true << "/Volumes/Media/Projects" << opt("<none>") << "Media/Projects";
        QTest::newRow("nested folder") << true << "/Volumes/Media/Projects/Clips" << opt("/x") << "Media/Projects/Clips";
        QTest::newRow("internal disk") << true << "/Users/me/Clips" << opt("<none>") << "Macintosh HD/Users/me/Clips";
        QTest::newRow("internal disk, outside the standard folders")
            << true << "/tmp/me/Clips" << opt("<none>") << "Macintosh HD/tmp/me/Clips";
    }
    void displayPath()
    {
        QFETCH(bool, accessible);
        QFETCH(QString, url);
        QFETCH(std::optional<QString>, lastKnownPath);
        QFETCH(QString, expected);
        Page3ExternalDestination d;
        d.name = QStringLiteral("Clips");
        d.url = url;
        d.isAccessible = accessible;
        d.lastKnownPath = lastKnownPath;
        QCOMPARE(d.displayPath(), expected);
    }

    void sourceFromLink_data()
    {
        QTest::addColumn<bool>("isSymlink");
        QTest::addColumn<QString>("target");  // "$R" is the test's folder
        QTest::addColumn<bool>("built");
        QTest::addColumn<QString>("url");
        QTest::addColumn<qint64>("size");
        QTest::newRow("relative target, dots resolved")
            << true << "../../media/./a.mov" << true << "$R/media/a.mov" << qint64(2048);
        QTest::newRow("absolute target") << true << "$R/media/a.mov" << true << "$R/media/a.mov" << qint64(2048);
        QTest::newRow("empty file") << true << "$R/media/empty.wav" << true << "$R/media/empty.wav" << qint64(0);
        QTest::newRow("target gone") << true << "$R/media/gone.mov" << false << "" << qint64(0);
        QTest::newRow("no target") << true << "<none>" << false << "" << qint64(0);
        QTest::newRow("not a link") << false << "$R/media/a.mov" << false << "" << qint64(0);
    }
    void sourceFromLink()
    {
        QFETCH(bool, isSymlink);
        QFETCH(QString, target);
        QFETCH(bool, built);
        QFETCH(QString, url);
        QFETCH(qint64, size);
        test::TestEnvironment env;
        test::TestEnvironment::writeFile(env.root() + "/media/a.mov", 2048);
        test::TestEnvironment::writeFile(env.root() + "/media/empty.wav", 0);
        FCPMediaFile f = test::linkFile(env.root() + "/Lib.fcpbundle/Original Media/a.mov", -1,
                                        opt(QString(target).replace("$R", env.root())));
        f.isSymlink = isSymlink;
        const auto s = ExternalSourceFile::fromMediaFile(f);
        QCOMPARE(s.has_value(), built);
        if (!built)
            return;
        QCOMPARE(s->id, f.id);
        QCOMPARE(s->url, QString(url).replace("$R", env.root()));
        QCOMPARE(s->name, QFileInfo(s->url).fileName());
        QCOMPARE(s->sizeBytes, size);
        QCOMPARE(s->sizeString, size < 1 ? QString() : formatFileSize(size));
        QVERIFY(!s->bookmark);
    }

    void sourceEqualityCoversTheBookmark()
    {
        const ExternalSourceFile a = source(QStringLiteral("/Volumes/Media/a.mov"), 10);
        ExternalSourceFile b = a;
        QVERIFY(a == b);
        QCOMPARE(qHash(a), qHash(b));
        b.bookmark = QByteArray();
        QVERIFY(!(a == b));
        const ExternalTransferItem item = ExternalTransferItem::queued(a);
        QCOMPARE(item.id, a.id);
        QVERIFY(item.status.kind == TransferFileStatus::Kind::pending);
    }

    void transferredBytes()
    {
        const QList<ExternalTransferItem> items{
            ExternalTransferItem::queued(source(QStringLiteral("/Volumes/A/1.mov"), 100)),
            ExternalTransferItem::queued(source(QStringLiteral("/Volumes/A/2.mov"), 200)),
            ExternalTransferItem::queued(source(QStringLiteral("/Volumes/A/3.mov"), 400)),
            ExternalTransferItem::queued(source(QStringLiteral("/Volumes/A/4.mov"), -1)),
            ExternalTransferItem::queued(source(QStringLiteral("/Volumes/A/5.mov"), 800))};
        const QList<ExternalTransferResult> results{
            {QUuid::createUuid(), "1.mov", "/Volumes/A/1.mov", QStringLiteral("/Volumes/B/1.mov"), true, {}},
            {QUuid::createUuid(), "2.mov", "/Volumes/A/2.mov", QStringLiteral("/Volumes/B/2.mov"), true, {}},
            {QUuid::createUuid(), "3.mov", "/Volumes/A/3.mov", QStringLiteral("/Volumes/B/3.mov"), false,
             QStringLiteral("disk full")},
            {QUuid::createUuid(), "4.mov", "/Volumes/A/4.mov", QStringLiteral("/Volumes/B/4.mov"), true, {}},
            // Successful but not moved (nothing at the destination to count).
            {QUuid::createUuid(), "5.mov", "/Volumes/A/5.mov", std::nullopt, true, {}}};
        QCOMPARE(ExternalCopySummary::transferredBytes(items, results), qint64(300));
    }

    void affectedLibrariesByName()
    {
        using Lib = AffectedLibrariesConfirmData::AffectedLibrary;
        const QString decomposed = QStringLiteral("/Volumes/A/Cafe\u0301.fcpbundle");
        const QList<Lib> sorted = AffectedLibrariesConfirmData::sortedByLibraryName(
            {{QStringLiteral("/Users/me/b.fcpbundle"), 1},
             {decomposed, 2},
             {QStringLiteral("/Volumes/Z/Caf\u00e9.fcpbundle"), 3},
             {QStringLiteral("/Volumes/Z/B.fcpbundle"), 4}});
        QStringList order;
        for (const Lib &l : sorted)
            order << QString::number(l.affectedSymlinkCount);
        // Upper case before lower case (scalar order); the two spellings of
        // "Café" are the same name and keep their order.
        QCOMPARE(order, QStringList({"4", "2", "3", "1"}));
    }
};

QTEST_GUILESS_MAIN(TestExternalTransferRecords)
#include "tst_externaltransferrecords.moc"
