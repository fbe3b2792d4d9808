#include "model/LibrarySnapshotID.h"
#include "model/LibrarySortOrder.h"

#include "RecordJsonTesting.h"

#include <QCryptographicHash>
#include <QMap>
#include <QtTest>

using namespace rc;

namespace {

// Stands in for the library store's record: the digest reads only these.
struct StoredLibrary {
    std::optional<QList<FCPMediaFile>> originalFiles;
    std::optional<QList<FCPMediaFile>> symbolicLinkFiles;
    QString somethingElse;
};
using Store = QHash<QString, StoredLibrary>;

FCPMediaFile original(const QString &path, qint64 size)
{
    FCPMediaFile f;
    f.id = QUuid::createUuid();
    f.url = path;
    f.sizeBytes = size;
    return f;
}

FCPMediaFile link(const QString &at, std::optional<QString> target, qint64 size)
{
    FCPMediaFile f = original(at, size);
    f.isSymlink = true;
    f.symlinkTarget = target;
    return f;
}

QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

Store sampleStore()
{
    Store store;
    store["Media:B.fcpbundle"] = {QList<FCPMediaFile>{original("/V/B/z.mov", 5), original("/V/B/a.mov", -1)},
                                  QList<FCPMediaFile>{link("/V/B/l1", QString("/X/t.mov"), 7)},
                                  {}};
    store["Media:A.fcpbundle"] = {std::nullopt, QList<FCPMediaFile>{link("/V/A/l", std::nullopt, 0)}, {}};
    return store;
}

} // namespace

class TestLibrarySnapshotID : public QObject
{
    Q_OBJECT

private slots:
    void emptyStoreHasEmptyHash()
    {
        QCOMPARE(LibrarySnapshotID::compute(Store{}).hash, QString());
    }

    void libraryWithoutListsDigest()
    {
        Store store;
        store["Lib"] = {};
        const QString hash = LibrarySnapshotID::compute(store).hash;
        QCOMPARE(hash.size(), 64);
        QCOMPARE(hash, sha256("Lib\x1f" "0\x1f" "0\x1f\x1f\x1e"));
    }

    void digestFeedsSortedEntriesAndLists()
    {
        // Keys in text order (A before B); link texts and original texts
        // each sorted; absent target as U+2205; negative size as "?".
        const QByteArray expected = QByteArray("Media:A.fcpbundle\x1f" "0\x1f" "1\x1f") + QString(QChar(0x2205)).toUtf8() +
                                    "\x1f" "0\x1e" "\x1f" "\x1e" +
                                    "Media:B.fcpbundle\x1f" "2\x1f" "1\x1f" "/X/t.mov\x1f" "7\x1e" "\x1f" +
                                    "/V/B/a.mov\x1f?\x1e" "/V/B/z.mov\x1f" "5\x1e" "\x1e";
        QCOMPARE(LibrarySnapshotID::compute(sampleStore()).hash, sha256(expected));
        // A QMap works the same.
        QMap<QString, StoredLibrary> asMap;
        const Store store = sampleStore();
        for (auto it = store.cbegin(); it != store.cend(); ++it)
            asMap.insert(it.key(), it.value());
        QCOMPARE(LibrarySnapshotID::compute(asMap), LibrarySnapshotID::compute(sampleStore()));
    }

    void whatMovesTheDigest_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("same");
        QTest::newRow("files in another order") << 0 << true;
        QTest::newRow("a link elsewhere in the bundle, same target") << 1 << true;
        QTest::newRow("an empty target equals an absent one") << 2 << true;
        QTest::newRow("other fields of the records") << 3 << true;
        QTest::newRow("a size from -1 to real") << 4 << false;
        QTest::newRow("a library key renamed") << 5 << false;
        QTest::newRow("a link target changed") << 6 << false;
        QTest::newRow("a file added") << 7 << false;
        QTest::newRow("absent list versus empty list") << 8 << true;
        QTest::newRow("a library added without files") << 9 << false;
    }
    void whatMovesTheDigest()
    {
        QFETCH(int, change);
        QFETCH(bool, same);
        Store store = sampleStore();
        StoredLibrary &b = store["Media:B.fcpbundle"];
        StoredLibrary &a = store["Media:A.fcpbundle"];
        switch (change) {
        case 0: std::reverse(b.originalFiles->begin(), b.originalFiles->end()); break;
        case 1: (*b.symbolicLinkFiles)[0].url = "/V/B/Other/l1"; break;
        case 2: (*a.symbolicLinkFiles)[0].symlinkTarget = QString(); break;
        case 3: b.somethingElse = "x"; (*b.originalFiles)[0].name = "renamed"; break;
        case 4: (*b.originalFiles)[1].sizeBytes = 12; break;
        case 5: { StoredLibrary moved = b; store.remove("Media:B.fcpbundle"); store["Media:C.fcpbundle"] = moved; } break;
        case 6: (*b.symbolicLinkFiles)[0].symlinkTarget = QString("/X/u.mov"); break;
        case 7: b.originalFiles->append(original("/V/B/new.mov", 1)); break;
        case 8: a.originalFiles = QList<FCPMediaFile>{}; break;
        case 9: store["Media:D.fcpbundle"] = {}; break;
        }
        const bool equal = LibrarySnapshotID::compute(store) == LibrarySnapshotID::compute(sampleStore());
        QCOMPARE(equal, same);
    }

    void canonicallyEquivalentKeysSortTogether()
    {
        // The NFD key sorts where its NFC form would ("é" after "f" in scalar
        // order, not before it as the decomposed "e" + accent would).
        Store nfd;
        nfd[QString::fromUtf8("Cafe\u0301")] = {};
        nfd["Caff"] = {};
        const QByteArray expected = QByteArray("Caff\x1f" "0\x1f" "0\x1f\x1f\x1e") +
                                    QString::fromUtf8("Cafe\u0301").toUtf8() + "\x1f" "0\x1f" "0\x1f\x1f\x1e";
        QCOMPARE(LibrarySnapshotID::compute(nfd).hash, sha256(expected));
    }

    void jsonForm_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<QString>("hash");
        QTest::newRow("hash") << rc::test::jsonValue("{'hash':'ab'}") << true << "ab";
        QTest::newRow("empty hash") << rc::test::jsonValue("{'hash':''}") << true << "";
        QTest::newRow("extra member") << rc::test::jsonValue("{'hash':'ab','at':1}") << true << "ab";
        QTest::newRow("hash absent") << rc::test::jsonValue("{}") << false << "";
        QTest::newRow("hash null") << rc::test::jsonValue("{'hash':null}") << false << "";
        QTest::newRow("hash not a text") << rc::test::jsonValue("{'hash':12}") << false << "";
        QTest::newRow("not an object") << QJsonValue("ab") << false << "";
    }
    void jsonForm()
    {
        QFETCH(QJsonValue, value);
        QFETCH(bool, decodes);
        QFETCH(QString, hash);
        auto id = LibrarySnapshotID::fromJson(value, {});
        QCOMPARE(bool(id), decodes);
        if (id) {
            QCOMPARE(id->hash, hash);
            QCOMPARE(id->toJson().toObject(), (QJsonObject{{"hash", hash}}));
        }
    }

    void sortEnumerations()
    {
        QCOMPARE(allLibrarySortFields(), (QList<LibrarySortField>{LibrarySortField::name, LibrarySortField::creationDate,
                                                                  LibrarySortField::modificationDate}));
        QCOMPARE(allLibrarySortDirections(),
                 (QList<LibrarySortDirection>{LibrarySortDirection::ascending, LibrarySortDirection::descending}));
        QCOMPARE(librarySortFieldFromRawText("creationDate"), std::optional(LibrarySortField::creationDate));
        QVERIFY(!librarySortFieldFromRawText("CreationDate"));
        QCOMPARE(librarySortDirectionFromRawText("descending"), std::optional(LibrarySortDirection::descending));
        QVERIFY(!librarySortDirectionFromRawText("down"));
        QCOMPARE(rawText(LibrarySortField::modificationDate), QStringLiteral("modificationDate"));
        QCOMPARE(menuLabelKey(LibrarySortField::name), QStringLiteral("sort_field_name"));
        QCOMPARE(menuLabelKey(LibrarySortDirection::ascending), QStringLiteral("sort_order_ascending"));
    }
};

QTEST_GUILESS_MAIN(TestLibrarySnapshotID)
#include "tst_librarysnapshotid.moc"
