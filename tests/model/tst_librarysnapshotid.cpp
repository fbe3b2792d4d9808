#include "model/LibrarySnapshotID.h"
#include "model/LibrarySortOrder.h"

#include "RecordJsonTesting.h"
#include "core/UnicodeText.h"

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

// The digest input of one library made the plain way: each text built as a
// string, the texts ordered by their canonical form and then their own, both
// compared as Unicode scalars.
QByteArray plainLibraryInput(const QString &key, const StoredLibrary &library)
{
    const auto sorted = [](QStringList texts) {
        std::sort(texts.begin(), texts.end(), [](const QString &a, const QString &b) {
            if (canonicalText(a) != canonicalText(b))
                return canonicallyLess(a, b);
            const QList<uint> x = a.toUcs4(), y = b.toUcs4();
            return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
        });
        QByteArray bytes;
        for (const QString &t : texts)
            bytes += t.toUtf8() + "\x1e";
        return bytes;
    };
    const auto sizeText = [](qint64 size) { return size < 0 ? QStringLiteral("?") : QString::number(size); };
    QStringList links, originals;
    for (const FCPMediaFile &f : library.symbolicLinkFiles.value_or(QList<FCPMediaFile>{}))
        links.append((f.symlinkTarget && !f.symlinkTarget->isEmpty() ? *f.symlinkTarget : QString(QChar(0x2205))) +
                     QChar(0x1f) + sizeText(f.sizeBytes));
    for (const FCPMediaFile &f : library.originalFiles.value_or(QList<FCPMediaFile>{}))
        originals.append(f.url + QChar(0x1f) + sizeText(f.sizeBytes));
    QByteArray bytes = key.toUtf8() + "\x1f" + QByteArray::number(originals.size()) + "\x1f" +
                       QByteArray::number(links.size()) + "\x1f";
    if (!links.isEmpty())
        bytes += sorted(links);
    bytes += "\x1f";
    if (!originals.isEmpty())
        bytes += sorted(originals);
    return bytes + "\x1e";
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

    // Paths whose order as UTF-16 units, as UTF-8 bytes or before and after
    // composition differ; each row's paths serve as originals and as link
    // targets, given in two orders.
    void textsSortAsThePlainDigestSortsThem_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("a path and its extension")
            << QStringList{"/V/a/clip.mov", "/V/a/clip", "/V/a/clip 2.mov", "/V/a/clip.mov.bak", "/V/a/clip.mo"};
        QTest::newRow("above and below the surrogates")
            << QStringList{QString::fromUtf8("/V/\U0001F600.mov"), QString::fromUtf8("/V/\uFFFD.mov"),
                           QString::fromUtf8("/V/\uE000.mov"), QString::fromUtf8("/V/\uD7FF.mov"), "/V/~.mov"};
        QTest::newRow("composed and decomposed")
            << QStringList{QString::fromUtf8("/V/Caf\u00e9.mov"), QString::fromUtf8("/V/Cafe\u0301.mov"), "/V/Caff.mov",
                           "/V/Cafe.mov", QString::fromUtf8("/V/Cafe\u0301s.mov")};
        QTest::newRow("Hangul syllables and jamo")
            << QStringList{QString::fromUtf8("/V/\uD55C.mov"), QString::fromUtf8("/V/\u1112\u1161\u11AB.mov"),
                           QString::fromUtf8("/V/\uD55C\uAE00.mov"), "/V/z.mov"};
        QTest::newRow("the first character outside ASCII at the end")
            << QStringList{QString::fromUtf8("/V/a/clip\u00e9"), "/V/a/clip", QString::fromUtf8("/V/a/clipe\u0301"),
                           "/V/a/clip.mov", QString::fromUtf8("\u00e9/V")};
        QTest::newRow("a separator below every text character")
            << QStringList{"/V/a", "/V/a\t", "/V/a b", QString("/V/a") + QChar(1)};
    }
    void textsSortAsThePlainDigestSortsThem()
    {
        QFETCH(QStringList, paths);
        StoredLibrary library{QList<FCPMediaFile>{}, QList<FCPMediaFile>{}, {}};
        qint64 size = -1;
        for (const QString &path : std::as_const(paths)) {
            library.originalFiles->append(original(path, size));
            library.symbolicLinkFiles->append(link("/V/L/" + QString::number(size), path, size));
            library.originalFiles->append(original(path, 7)); // the same path with another size
            size = size < 0 ? 10 : size * 3;
        }
        Store store;
        store["Lib"] = library;
        const QString expected = sha256(plainLibraryInput("Lib", library));
        QCOMPARE(LibrarySnapshotID::compute(store).hash, expected);
        std::reverse(store["Lib"].originalFiles->begin(), store["Lib"].originalFiles->end());
        std::reverse(store["Lib"].symbolicLinkFiles->begin(), store["Lib"].symbolicLinkFiles->end());
        QCOMPARE(LibrarySnapshotID::compute(store).hash, expected);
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
