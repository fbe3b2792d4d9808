#include "core/BookmarkResolution.h"
#include "platform/MacBookmark.h"
#include "support/LogCapture.h"
#include "support/MacBookmarkWriter.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTest>
#include <QtEndian>

using namespace rc;
using namespace rc::platform;
using rc::test::MacBookmarkFields;
using rc::test::MacBookmarkWriter;
using rc::test::macBookmarkBlob;

namespace {

const QString kClip = QStringLiteral("/Volumes/Media/Clips/A001.mov");

void patchU32(QByteArray &blob, qsizetype position, quint32 value)
{
    qToLittleEndian(value, blob.data() + position);
}

// A blob whose path components are given as record offsets, for shapes
// that the ordinary writer never makes.
QByteArray blobWithComponents(const std::function<QList<quint32>(MacBookmarkWriter &)> &components)
{
    MacBookmarkWriter writer;
    const QList<quint32> elements = components(writer);
    writer.setEntry(0x1004, writer.addArray(elements));
    return writer.finish();
}

QByteArray blobWithComponentTexts(const QStringList &names)
{
    return blobWithComponents([&](MacBookmarkWriter &w) {
        QList<quint32> offsets;
        for (const QString &name : names)
            offsets.append(w.addString(name));
        return offsets;
    });
}

bool isCleanAbsolute(const QString &path)
{
    return path.startsWith(u'/') && QDir::cleanPath(path) == path && !path.contains(QChar(0));
}

} // namespace

class TestMacBookmark : public QObject
{
    Q_OBJECT

private slots:
    void readsTheRecordedFacts()
    {
        MacBookmarkFields fields;
        fields.path = kClip;
        const auto bookmark = readMacBookmark(macBookmarkBlob(fields));
        QVERIFY(bookmark.has_value());
        QCOMPARE(bookmark->path, kClip);
        QCOMPARE(bookmark->volumePath, QStringLiteral("/Volumes/Media"));
        QCOMPARE(bookmark->pathInVolume, QStringLiteral("Clips/A001.mov"));
        QCOMPARE(bookmark->volumeName, QStringLiteral("Media"));
        QCOMPARE(bookmark->volumeURL, QStringLiteral("file:///Volumes/Media/"));
        QCOMPARE(bookmark->volumeUUID, fields.volumeUUID);
        // Dates are big-endian: read as little-endian they would be garbage.
        QCOMPARE(bookmark->targetCreationDate, fields.creationDate);
        QCOMPARE(bookmark->bookmarkCreationDate, fields.creationDate.addSecs(60));
        QCOMPARE(bookmark->fileIDs.size(), 4);
        QCOMPARE(bookmark->fileIDs.last(), std::optional<qint64>(0x100000000LL + 1003)); // not truncated
    }

    void rebuildsThePath_data()
    {
        QTest::addColumn<QByteArray>("blob");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("pathInVolume"); // "-" for none

        QTest::newRow("boot volume") << macBookmarkBlob(QStringLiteral("/Users/ed/Movies/a.mov"))
                                     << QStringLiteral("/Users/ed/Movies/a.mov") << QStringLiteral("-");
        QTest::newRow("empty components mean the root") << blobWithComponentTexts({}) << QStringLiteral("/")
                                                         << QStringLiteral("-");
        QTest::newRow("volume root itself") << macBookmarkBlob(QStringLiteral("/Volumes/Media"))
                                            << QStringLiteral("/Volumes/Media") << QString();
        MacBookmarkFields relative;
        relative.path = kClip;
        relative.componentsRelativeToVolume = true;
        QTest::newRow("components relative to the volume")
            << macBookmarkBlob(relative) << kClip << QStringLiteral("Clips/A001.mov");

        MacBookmarkWriter asArray;
        asArray.setEntry(0x1004, asArray.addStringArray({"Volumes", "Media", "x.mov"}));
        asArray.setEntry(0x2002, asArray.addStringArray({"Volumes", "Media"}));
        QTest::newRow("volume path as an array") << asArray.finish() << QStringLiteral("/Volumes/Media/x.mov")
                                                 << QStringLiteral("x.mov");

        MacBookmarkWriter fromURL;
        fromURL.setEntry(0x1004, fromURL.addStringArray({"Volumes", "Media", "x.mov"}));
        fromURL.setEntry(0x2005, fromURL.addURL(QStringLiteral("file:///Volumes/Media/")));
        QTest::newRow("volume path from the volume URL") << fromURL.finish() << QStringLiteral("/Volumes/Media/x.mov")
                                                         << QStringLiteral("x.mov");

        const QString nfd = QStringLiteral("Cafe\u0301.mov");
        QTest::newRow("NFD names kept as recorded") << macBookmarkBlob(QStringLiteral("/Volumes/Media/") + nfd)
                                                    << QStringLiteral("/Volumes/Media/") + nfd << nfd;
    }
    void rebuildsThePath()
    {
        QFETCH(QByteArray, blob);
        QFETCH(QString, path);
        QFETCH(QString, pathInVolume);
        const auto bookmark = readMacBookmark(blob);
        QVERIFY(bookmark.has_value());
        QCOMPARE(bookmark->path, path);
        if (pathInVolume == u"-")
            QVERIFY(!bookmark->pathInVolume.has_value());
        else
            QCOMPARE(bookmark->pathInVolume, pathInVolume);
    }

    void readsTheAliasFileVariant()
    {
        QByteArray blob = macBookmarkBlob(kClip);
        // "book\0\0\0\0mark\0\0\0\0", then the header length at 16.
        blob.replace(0, 16, QByteArray("book\0\0\0\0mark\0\0\0\0", 16));
        patchU32(blob, 16, MacBookmarkWriter::kHeaderLength);
        const auto bookmark = readMacBookmark(blob);
        QVERIFY(bookmark.has_value());
        QCOMPARE(bookmark->path, kClip);
    }

    void mapsMacVolumesToTheVolumesFolder_data()
    {
        QTest::addColumn<QByteArray>("blob");
        QTest::addColumn<QString>("relative"); // to the volumes folder; absolute when it starts with '/'
        QTest::newRow("volume path") << macBookmarkBlob(kClip) << QStringLiteral("Media/Clips/A001.mov");
        QTest::newRow("volume root") << macBookmarkBlob(QStringLiteral("/Volumes/Media")) << QStringLiteral("Media");
        MacBookmarkFields suffixed;
        suffixed.path = QStringLiteral("/Volumes/Media 1/Clips/A001.mov");
        suffixed.volumeName = QStringLiteral("Media");
        QTest::newRow("mount folder with a suffix goes by the volume name")
            << macBookmarkBlob(suffixed) << QStringLiteral("Media/Clips/A001.mov");
        MacBookmarkFields unusable;
        unusable.path = kClip;
        unusable.volumeName = QStringLiteral("../etc");
        QTest::newRow("unusable volume name falls back to the mount folder")
            << macBookmarkBlob(unusable) << QStringLiteral("Media/Clips/A001.mov");
        QTest::newRow("boot volume stays") << macBookmarkBlob(QStringLiteral("/Users/ed/a.mov"))
                                           << QStringLiteral("/Users/ed/a.mov");
    }
    void mapsMacVolumesToTheVolumesFolder()
    {
        QFETCH(QByteArray, blob);
        QFETCH(QString, relative);
        rc::test::TestEnvironment env;
        const auto bookmark = readMacBookmark(blob);
        QVERIFY(bookmark.has_value());
        const QString expected = relative.startsWith(u'/') ? relative : env.volumesFolder() + u'/' + relative;
        QCOMPARE(macBookmarkLocalPath(*bookmark), expected);
    }

    void refusesBrokenBlobs_data()
    {
        QTest::addColumn<QByteArray>("blob");
        const QByteArray valid = macBookmarkBlob(kClip);

        QByteArray smallHeader = valid;
        patchU32(smallHeader, 12, 40);
        QTest::newRow("header length below 48") << smallHeader;
        QByteArray hugeHeader = valid;
        patchU32(hugeHeader, 12, quint32(valid.size()));
        QTest::newRow("header length past the end") << hugeHeader;
        QByteArray oversized = valid;
        patchU32(oversized, 4, quint32(valid.size() + 1));
        QTest::newRow("stated total beyond the data") << oversized;
        QByteArray wrongMagic = valid;
        wrongMagic[0] = 'c';
        QTest::newRow("wrong magic") << wrongMagic;
        QByteArray tocOffset = valid;
        patchU32(tocOffset, 48, 0xFFFFFFF0u);
        QTest::newRow("TOC offset past the end") << tocOffset;

        // The TOC's next link pointing at itself.
        MacBookmarkWriter selfLinked;
        selfLinked.setEntry(0x1004, selfLinked.addStringArray({"a"}));
        QByteArray looped = selfLinked.finish();
        const quint32 toc = qFromLittleEndian<quint32>(looped.constData() + 48);
        patchU32(looped, 48 + toc + 12, toc);
        QTest::newRow("self-linked TOC") << looped;
        // The TOC's count claims more entries than the blob holds.
        QByteArray counted = macBookmarkBlob(kClip);
        const quint32 toc2 = qFromLittleEndian<quint32>(counted.constData() + 48);
        patchU32(counted, 48 + toc2 + 16, 0x20000000u);
        QTest::newRow("TOC count beyond the end") << counted;
        QByteArray notTOC = macBookmarkBlob(kClip);
        patchU32(notTOC, 48 + toc2 + 4, 0x0101);
        QTest::newRow("TOC record of another type") << notTOC;

        QTest::newRow("array holding itself") << blobWithComponents([](MacBookmarkWriter &w) {
            return QList<quint32>{w.nextOffset()}; // the array's own offset
        });
        QTest::newRow("non-string component") << blobWithComponents([](MacBookmarkWriter &w) {
            return QList<quint32>{w.addString("Volumes"), w.addInteger(7)};
        });
        QTest::newRow("component offset past the end") << blobWithComponents([](MacBookmarkWriter &) {
            return QList<quint32>{0x7FFFFFF0u};
        });
        QTest::newRow("record length past the end") << blobWithComponents([](MacBookmarkWriter &w) {
            const quint32 at = w.addString("abc");
            return QList<quint32>{at};
        }).replace(QByteArray("\x03\x00\x00\x00\x01\x01\x00\x00", 8), QByteArray("\xFF\xFF\xFF\xFF\x01\x01\x00\x00", 8));
        QTest::newRow("invalid UTF-8") << blobWithComponents([](MacBookmarkWriter &w) {
            return QList<quint32>{w.addRecord(MacBookmarkWriter::kTypeString, QByteArray("\xC3\x28", 2))};
        });
        QTest::newRow("empty component") << blobWithComponentTexts({"Volumes", ""});
        QTest::newRow("dot component") << blobWithComponentTexts({"Volumes", "."});
        QTest::newRow("dot-dot component") << blobWithComponentTexts({"Volumes", "Media", "..", "etc"});
        QTest::newRow("slash in a component") << blobWithComponentTexts({"Volumes", "Media/../../etc"});
        QTest::newRow("NUL in a component") << blobWithComponentTexts({"Volumes", QString(QChar(0))});
        MacBookmarkWriter noPath;
        noPath.setEntry(0x2010, noPath.addString("Media"));
        QTest::newRow("no path components") << noPath.finish();
        QTest::newRow("empty data") << QByteArray();
        QTest::newRow("header only") << valid.left(52);
    }
    void refusesBrokenBlobs()
    {
        QFETCH(QByteArray, blob);
        QVERIFY(!readMacBookmark(blob).has_value());
    }

    // The blob's stated end is moved back into the volume name's record, the
    // last one, while the bytes that follow stay in the buffer: a record
    // whose header or payload reaches past the end is refused even though
    // those bytes would complete it. A check one byte short reads them.
    void aRecordReachingPastTheStatedEndIsRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kept"); // bytes of the name's record before the end
        QTest::addColumn<bool>("read");
        QTest::newRow("the whole record") << "Media" << 8 + 5 << true;
        QTest::newRow("an empty record, its header ending at the end") << "" << 8 << true;
        QTest::newRow("the payload one byte short") << "Media" << 8 + 4 << false;
        QTest::newRow("the header alone") << "Media" << 8 << false;
        QTest::newRow("the header one byte short") << "" << 7 << false;
        QTest::newRow("the header four bytes short") << "" << 4 << false;
        QTest::newRow("the header starting one byte before the end") << "" << 1 << false;
    }
    void aRecordReachingPastTheStatedEndIsRefused()
    {
        QFETCH(QString, name);
        QFETCH(int, kept);
        QFETCH(bool, read);
        MacBookmarkWriter writer;
        writer.setEntry(0x1004, writer.addStringArray({"Volumes", "Media", "x.mov"}));
        writer.setEntry(0x2010, 0); // patched below, once the record's place is known
        QByteArray blob = writer.finish();
        const quint32 toc = qFromLittleEndian<quint32>(blob.constData() + MacBookmarkWriter::kHeaderLength);
        const qsizetype nameRecord = blob.size();
        const QByteArray text = name.toUtf8();
        blob.append(QByteArray(8, '\0')).append(text).append(QByteArray(8, '\0'));
        patchU32(blob, nameRecord, quint32(text.size()));
        patchU32(blob, nameRecord + 4, MacBookmarkWriter::kTypeString);
        // The TOC's entries follow its 20 bytes of header, sorted by key: the
        // name's is the second.
        patchU32(blob, MacBookmarkWriter::kHeaderLength + toc + 20 + 12 + 4,
                 quint32(nameRecord - MacBookmarkWriter::kHeaderLength));
        patchU32(blob, 4, quint32(nameRecord + kept));

        const auto bookmark = readMacBookmark(blob);
        QVERIFY(bookmark.has_value());
        QCOMPARE(bookmark->path, QStringLiteral("/Volumes/Media/x.mov"));
        QCOMPARE(bookmark->volumeName, read ? std::optional<QString>(name) : std::nullopt);
    }

    void refusesALongTOCChain()
    {
        // Seventeen TOCs, each linking to the next: more than a reader follows.
        MacBookmarkWriter writer;
        writer.setEntry(0x1004, writer.addStringArray({"a"}));
        QByteArray blob = writer.finish();
        const quint32 first = qFromLittleEndian<quint32>(blob.constData() + 48);
        QList<quint32> tocs{first};
        for (int i = 0; i < 17; ++i) {
            tocs.append(quint32(blob.size() - 48));
            QByteArray toc;
            for (quint32 v : {12u, MacBookmarkWriter::kTypeTOC, quint32(i + 2), 0u, 0u}) {
                char raw[4];
                qToLittleEndian(v, raw);
                toc.append(raw, 4);
            }
            blob.append(toc);
        }
        for (qsizetype i = 0; i + 1 < tocs.size(); ++i)
            patchU32(blob, 48 + tocs.at(i) + 12, tocs.at(i + 1));
        // The primary TOC is found first, but the chain must still end.
        patchU32(blob, 4, quint32(blob.size()));
        patchU32(blob, 48 + tocs.at(0) + 8, 5); // not the primary one, so the reader walks on
        QVERIFY(!readMacBookmark(blob).has_value());
    }

    void optionalFieldsThatFailAreLeftOut()
    {
        MacBookmarkWriter writer;
        writer.setEntry(0x1004, writer.addStringArray({"Volumes", "Media", "x.mov"}));
        writer.setEntry(0x2010, writer.addInteger(5));                         // name of the wrong type
        writer.setEntry(0x1040, writer.addRecord(MacBookmarkWriter::kTypeDate, QByteArray(4, '\0'))); // short date
        writer.setEntry(0x1005, writer.addArray({writer.addString("x")}));     // ids that are not numbers
        writer.setEntry(0x2002, writer.addString(QStringLiteral("/Volumes/../etc")));
        const auto bookmark = readMacBookmark(writer.finish());
        QVERIFY(bookmark.has_value());
        QCOMPARE(bookmark->path, QStringLiteral("/Volumes/Media/x.mov"));
        QVERIFY(!bookmark->volumeName);
        QVERIFY(!bookmark->targetCreationDate);
        QVERIFY(bookmark->fileIDs.isEmpty());
        QVERIFY(!bookmark->volumePath);
    }

    // Run under ASan and UBSan: nothing may read out of bounds.
    void truncatedAndFlippedBlobsGiveNothingOrAValidPath()
    {
        const QByteArray valid = macBookmarkBlob(kClip);
        for (qsizetype n = 0; n < valid.size(); ++n) {
            // Copied, so that a read past the prefix is a read past the buffer.
            const QByteArray prefix(valid.constData(), n);
            QVERIFY2(!readMacBookmark(prefix).has_value(), qPrintable(QString::number(n)));
        }
        QRandomGenerator random(1984);
        for (int round = 0; round < 5000; ++round) {
            QByteArray bytes = valid;
            for (int flips = 1 + int(random.bounded(3)); flips > 0; --flips)
                bytes[qsizetype(random.bounded(quint32(bytes.size())))] = char(random.bounded(256));
            if (const auto bookmark = readMacBookmark(bytes))
                QVERIFY(isCleanAbsolute(bookmark->path));
        }
    }

    void resolvesWithoutMounting()
    {
        rc::test::TestEnvironment env;
        const QString volume = env.makeVolume(QStringLiteral("Media"));
        // Written here in NFC; the Mac recorded the same name in NFD.
        rc::test::TestEnvironment::writeFile(volume + QStringLiteral("/Clips/Caf\u00E9.mov"), 10);
        const auto found = resolveMacBookmarkWithoutMounting(
            macBookmarkBlob(QStringLiteral("/Volumes/Media/Clips/Cafe\u0301.mov")));
        QVERIFY(found.has_value());
        QCOMPARE(found->path, volume + QStringLiteral("/Clips/Caf\u00E9.mov"));
        QVERIFY(!found->isStale);

        QVERIFY(!resolveMacBookmarkWithoutMounting(macBookmarkBlob(QStringLiteral("/Volumes/Media/Clips/B.mov"))));
        const auto away = resolveMacBookmarkWithoutMounting(macBookmarkBlob(QStringLiteral("/Volumes/Away/x.mov")));
        QVERIFY(!away.has_value());
        QVERIFY(away.error().description.contains(QStringLiteral("not mounted")));
    }

    void plainResolutionTakesMacBlobs()
    {
        rc::test::TestEnvironment env;
        const QString volume = env.makeVolume(QStringLiteral("Media"));
        QVERIFY(QDir().mkpath(volume + QStringLiteral("/Cache")));
        rc::test::LogCapture log;

        const auto resolved = resolvePlainBookmark(macBookmarkBlob(QStringLiteral("/Volumes/Media/Cache")));
        QCOMPARE(resolved.path, volume + QStringLiteral("/Cache"));

        // An absent volume is answered from the data alone: no attempt, no log line.
        const QByteArray away = macBookmarkBlob(QStringLiteral("/Volumes/Away/Cache"));
        QVERIFY(isBookmarkOnUnmountedVolume(away));
        QVERIFY(!resolvePlainBookmark(away).path);
        QVERIFY(!isBookmarkOnUnmountedVolume(macBookmarkBlob(QStringLiteral("/Volumes/Media/Cache"))));
        QVERIFY(log.lines().isEmpty());

        // A missing folder on a mounted volume is a failed resolution, logged.
        QVERIFY(!resolvePlainBookmark(macBookmarkBlob(QStringLiteral("/Volumes/Media/Gone"))).path);
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(log.lines().first().startsWith(QStringLiteral("Bookmark 복원 실패(plain): ")));
    }
};

QTEST_GUILESS_MAIN(TestMacBookmark)
#include "tst_macbookmark.moc"
