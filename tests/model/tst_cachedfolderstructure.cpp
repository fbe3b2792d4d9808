#include "RecordJsonTesting.h"
#include "model/CachedMediaFolderStructure.h"
#include "model/FileSizeFormat.h"
#include "model/MediaFolder.h"
#include "core/JsonStreamCodec.h"
#include "core/JsonStreamWriter.h"

#include <QtTest>

using namespace rc;
using namespace rc::json;
using rc::test::parsed;

namespace {

// A structure file as the registry writes it: /Volumes/Media/Shoot holds one
// audio file and "Day 1", which holds a clip, a still and "Day 1/Cam B".
const char *kStructure = R"j({
  "version":1,"folderId":"11111111-2222-4333-8444-555555555555","volumeName":"Media","relativePath":"Shoot",
  "folderPath":"/Volumes/Media/Shoot","lastScanDate":"2024-06-01T10:00:00Z","rootItemCount":3,
  "volumeIdentity":"uuid:1234-ABCD",
  "files":[{"name":"room.wav","filePath":"/Volumes/Media/Shoot/room.wav","relativePath":"room.wav",
            "sizeBytes":2500000,"mediaType":{"audio":{}},"isUsed":false}],
  "subfolders":[{"name":"Day 1","folderPath":"/Volumes/Media/Shoot/Day 1","isExpanded":true,
    "modificationDate":"2024-05-31T08:00:00Z","creationDate":"2024-05-30T08:00:00Z",
    "files":[{"name":"A001.mov","filePath":"/Volumes/Media/Shoot/Day 1/A001.mov","relativePath":"Day 1/A001.mov",
              "sizeBytes":4000000000,"sizeDisplay":"4 GB (kept)","mediaType":{"video":{}},"isUsed":true,
              "creationDate":"2024-05-30T09:00:00Z","modificationDate":"2024-05-30T09:05:00Z"},
             {"name":"still.jpg","filePath":"/Volumes/Media/Shoot/Day 1/still.jpg","relativePath":"Day 1/still.jpg",
              "sizeBytes":0,"mediaType":{"image":{}},"isUsed":false}],
    "subfolders":[{"name":"Cam B","folderPath":"/Volumes/Media/Shoot/Day 1/Cam B","isExpanded":false,
                   "files":[{"name":"B001.mp4","filePath":"/Volumes/Media/Shoot/Day 1/Cam B/B001.mp4",
                             "relativePath":"Day 1/Cam B/B001.mp4","sizeBytes":1500,"mediaType":{"video":{}},
                             "isUsed":false}],
                   "subfolders":[]}]}]})j";

CachedMediaFolderStructure sampleStructure()
{
    auto s = CachedMediaFolderStructure::fromJson(parsed(kStructure), {});
    if (!s)
        qFatal("sample structure does not read: %s", qPrintable(s.error().toString()));
    return *s;
}

// Replaces the member at `pointer` (keys separated by "/", array indexes as
// numbers) in the sample, or removes it when `value` is undefined.
QJsonObject edited(const QString &pointer, const QJsonValue &value)
{
    std::function<QJsonValue(QJsonValue, QStringList)> edit = [&](QJsonValue node, QStringList keys) -> QJsonValue {
        const QString key = keys.takeFirst();
        if (node.isArray()) {
            QJsonArray a = node.toArray();
            a[key.toInt()] = edit(a.at(key.toInt()), keys);
            return a;
        }
        QJsonObject o = node.toObject();
        if (keys.isEmpty()) {
            if (value.isUndefined())
                o.remove(key);
            else
                o.insert(key, value);
        } else {
            o.insert(key, edit(o.value(key), keys));
        }
        return o;
    };
    return edit(parsed(kStructure), pointer.split(u'/')).toObject();
}

} // namespace

class TestCachedFolderStructure : public QObject
{
    Q_OBJECT

private slots:
    void writesTheFormItReads()
    {
        const CachedMediaFolderStructure s = sampleStructure();
        QJsonObject expected = parsed(kStructure);
        // "isExpanded" is not read back: it is written as false.
        expected = edited("subfolders/0/isExpanded", false);
        QCOMPARE(s.toJson().toObject(), expected);
        QCOMPARE(s.subfolders[0].isExpanded, false);
    }

    // Below a folder (as a structure's pieces are written and read) a file
    // record leaves out only what its path gives back exactly, and reads
    // back member for member; the same text read without that folder fails
    // where something was left out, and the full form reads the same there.
    void fileRecordsBelowAFolderLeaveOutOnlyWhatThePathGives_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("filePath");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("relativePath");
        QTest::addColumn<bool>("isUsed");
        QTest::addColumn<QStringList>("leftOut");
        const QString root = QStringLiteral("/Volumes/Media/Shoot");
        const QString clip = root + QStringLiteral("/Day 1/A001.mov");
        const QStringList all{"isUsed", "name", "relativePath"};
        QTest::newRow("as a scan makes it") << root << clip << "A001.mov" << "/Day 1/A001.mov" << false << all;
        QTest::newRow("used") << root << clip << "A001.mov" << "/Day 1/A001.mov" << true
                              << QStringList{"name", "relativePath"};
        QTest::newRow("a name that is not the path's end")
            << root << clip << "a001.mov" << "/Day 1/A001.mov" << false << QStringList{"isUsed", "relativePath"};
        QTest::newRow("the path's end with one character more")
            << root << clip << "A001.movx" << "/Day 1/A001.mov" << false << QStringList{"isUsed", "relativePath"};
        QTest::newRow("below the folder without the slash")
            << root << clip << "A001.mov" << "Day 1/A001.mov" << false << QStringList{"isUsed", "name"};
        QTest::newRow("below a sibling whose name starts with the folder's")
            << root << root + QStringLiteral(" 2/A001.mov") << "A001.mov" << " 2/A001.mov" << false
            << QStringList{"isUsed", "name"};
        QTest::newRow("not below the folder: the path itself")
            << root << "/Volumes/Other/A001.mov" << "A001.mov" << "/Volumes/Other/A001.mov" << false
            << QStringList{"isUsed", "name"};
        QTest::newRow("no path below kept") << root << clip << "A001.mov" << "" << false
                                            << QStringList{"isUsed", "name"};
        QTest::newRow("the folder given with its slash")
            << root + u'/' << clip << "A001.mov" << "/Day 1/A001.mov" << false << QStringList{"isUsed", "name"};
        QTest::newRow("a path without a folder") << root << "A001.mov" << "A001.mov" << "A001.mov" << false
                                                 << QStringList{"isUsed"};
    }
    void fileRecordsBelowAFolderLeaveOutOnlyWhatThePathGives()
    {
        QFETCH(QString, root);
        QFETCH(QString, filePath);
        QFETCH(QString, name);
        QFETCH(QString, relativePath);
        QFETCH(bool, isUsed);
        QFETCH(QStringList, leftOut);
        CachedMediaFile file;
        file.filePath = filePath;
        file.name = name;
        file.relativePath = relativePath;
        file.isUsed = isUsed;
        file.sizeBytes = 1500;
        file.sizeDisplay = QStringLiteral("2 KB");
        file.modificationDate = QDateTime(QDate(2024, 5, 30), QTime(9, 5), Qt::UTC);
        const auto write = [&file] {
            QByteArray text;
            json::StreamWriter writer(text);
            file.writeJson(writer);
            writer.finish();
            return text;
        };
        const QByteArray full = write();
        QByteArray below;
        std::optional<CachedMediaFile> read;
        std::optional<CachedMediaFile> fullRead;
        {
            const FileRecordsBelow scope(root);
            below = write();
            auto decoded = json::decodeStreamed<CachedMediaFile>(below);
            QVERIFY2(decoded, qPrintable(decoded ? QString() : decoded.error().toString()));
            read = *decoded;
            auto decodedFull = json::decodeStreamed<CachedMediaFile>(full);
            QVERIFY(decodedFull);
            fullRead = *decodedFull;
        }
        QStringList missing;
        for (const QString &key : {QStringLiteral("isUsed"), QStringLiteral("name"), QStringLiteral("relativePath")})
            if (!parsed(QString::fromUtf8(below)).contains(key))
                missing.append(key);
        QCOMPARE(missing, leftOut);
        QVERIFY(*read == file);
        QCOMPARE(read->relativePath, file.relativePath);
        QVERIFY(*fullRead == file);
        // Outside the scope: the full form as ever, and what left out a
        // required member is no record.
        QCOMPARE(write(), full);
        const bool requiredLeftOut = leftOut.contains(QStringLiteral("name"))
                                     || leftOut.contains(QStringLiteral("relativePath"));
        QCOMPARE(bool(json::decodeStreamed<CachedMediaFile>(below)), !requiredLeftOut);
    }

    void minimalFormOmitsAbsentMembers()
    {
        CachedMediaFolderStructure s;
        s.folderId = QUuid::fromString(QStringLiteral("11111111-2222-4333-8444-555555555555"));
        s.folderPath = QStringLiteral("/Users/me/Movies");
        s.lastScanDate = QDateTime(QDate(2024, 6, 1), QTime(10, 0), Qt::UTC);
        CachedMediaFile f;
        f.name = f.filePath = f.relativePath = QStringLiteral("x.mov");
        f.sizeBytes = 7;
        s.files = {f};
        QCOMPARE(s.toJson().toObject(), parsed(R"({"version":1,"folderId":"11111111-2222-4333-8444-555555555555",
            "folderPath":"/Users/me/Movies","lastScanDate":"2024-06-01T10:00:00Z","subfolders":[],
            "files":[{"name":"x.mov","filePath":"x.mov","relativePath":"x.mov","sizeBytes":7,
                      "mediaType":{"video":{}},"isUsed":false}]})"));
    }

    void decoding_data()
    {
        QTest::addColumn<QString>("pointer");
        QTest::addColumn<QJsonValue>("value"); // undefined: the member is removed
        QTest::addColumn<bool>("ok");
        const QJsonValue removed(QJsonValue::Undefined);
        const QJsonValue null(QJsonValue::Null);

        QTest::newRow("structure version absent") << "version" << removed << false;
        QTest::newRow("structure folderId null") << "folderId" << null << false;
        QTest::newRow("structure folderId not a UUID") << "folderId" << QJsonValue("Shoot") << false;
        QTest::newRow("structure folderPath wrong type") << "folderPath" << QJsonValue(1) << false;
        QTest::newRow("structure lastScanDate not a date") << "lastScanDate" << QJsonValue("June") << false;
        QTest::newRow("structure subfolders absent") << "subfolders" << removed << false;
        QTest::newRow("structure files null") << "files" << null << false;
        QTest::newRow("structure volumeName absent") << "volumeName" << removed << true;
        QTest::newRow("structure relativePath null") << "relativePath" << null << true;
        QTest::newRow("structure volumeName wrong type") << "volumeName" << QJsonValue(true) << false;
        QTest::newRow("structure rootItemCount null") << "rootItemCount" << null << true;
        QTest::newRow("structure rootItemCount wrong type") << "rootItemCount" << QJsonValue("3") << false;
        QTest::newRow("structure volumeIdentity null") << "volumeIdentity" << null << true;
        QTest::newRow("structure volumeIdentity wrong type") << "volumeIdentity" << QJsonValue(7) << false;
        QTest::newRow("structure extra member") << "index" << QJsonValue(5) << true;

        QTest::newRow("subfolder name absent") << "subfolders/0/name" << removed << false;
        QTest::newRow("nested subfolder files absent") << "subfolders/0/subfolders/0/files" << removed << false;
        QTest::newRow("subfolder date wrong type") << "subfolders/0/creationDate" << QJsonValue(0) << false;
        QTest::newRow("subfolder date null") << "subfolders/0/creationDate" << null << true;
        QTest::newRow("subfolder isExpanded is not read") << "subfolders/0/isExpanded" << QJsonValue("yes") << true;
        QTest::newRow("subfolder extra member") << "subfolders/0/color" << QJsonValue("red") << true;

        QTest::newRow("file sizeBytes absent") << "files/0/sizeBytes" << removed << false;
        QTest::newRow("file sizeBytes wrong type") << "files/0/sizeBytes" << QJsonValue("2.5 MB") << false;
        QTest::newRow("file relativePath null") << "files/0/relativePath" << null << false;
        QTest::newRow("nested file mediaType as a bare text") << "subfolders/0/subfolders/0/files/0/mediaType"
                                                              << QJsonValue("video") << false;
        QTest::newRow("file mediaType names no case") << "files/0/mediaType"
                                                      << QJsonValue(QJsonObject{{"movie", QJsonObject{}}}) << false;
        QTest::newRow("file mediaType with two cases")
            << "files/0/mediaType" << QJsonValue(QJsonObject{{"video", QJsonObject{}}, {"audio", QJsonObject{}}})
            << false;
        QTest::newRow("file isUsed absent") << "files/0/isUsed" << removed << true;
        QTest::newRow("file isUsed null") << "files/0/isUsed" << null << true;
        QTest::newRow("file isUsed wrong type") << "files/0/isUsed" << QJsonValue(1) << false;
        QTest::newRow("file sizeDisplay null") << "subfolders/0/files/0/sizeDisplay" << null << true;
        QTest::newRow("file sizeDisplay wrong type") << "subfolders/0/files/0/sizeDisplay" << QJsonValue(4) << false;
        QTest::newRow("file extra member") << "files/0/checksum" << QJsonValue("ab") << true;
    }
    void decoding()
    {
        QFETCH(QString, pointer);
        QFETCH(QJsonValue, value);
        QFETCH(bool, ok);
        auto s = CachedMediaFolderStructure::fromJson(edited(pointer, value), QStringLiteral("structure"));
        QVERIFY2(bool(s) == ok, qPrintable(s ? QStringLiteral("read") : s.error().toString()));
    }

    // Read straight from the text, file after file, each record is the
    // tree's: nothing of the record before it (its size text, its dates, its
    // used mark, a name that was not its path's end) carries over.
    void streamedFilesAreTheTreesRecords_data()
    {
        QTest::addColumn<QJsonObject>("structure");
        QTest::newRow("as stored") << parsed(kStructure);
        QTest::newRow("a name not its path's end, then one that is")
            << edited("subfolders/0/files/0/name", QStringLiteral("a001.MOV"));
        QTest::newRow("a path below not the path's end")
            << edited("subfolders/0/files/0/relativePath", QStringLiteral("Day 1/A001.mov 2"));
        QTest::newRow("no path below") << edited("subfolders/0/files/0/relativePath", QString());
    }
    void streamedFilesAreTheTreesRecords()
    {
        QFETCH(QJsonObject, structure);
        const auto tree = CachedMediaFolderStructure::fromJson(structure, {});
        QVERIFY(tree);
        const auto streamed = json::decodeStreamed<CachedMediaFolderStructure>(
            QJsonDocument(structure).toJson(QJsonDocument::Compact));
        QVERIFY(streamed);
        QCOMPARE(streamed->toJson().toObject(), tree->toJson().toObject());
        QVERIFY(streamed->subfolders[0].files == tree->subfolders[0].files);
    }

    void absentOptionalsReadAsDefaults()
    {
        auto s = CachedMediaFolderStructure::fromJson(edited("files/0/isUsed", QJsonValue::Undefined), {});
        QVERIFY(s);
        QCOMPARE(s->files[0].isUsed, false);
        QVERIFY(!s->files[0].sizeDisplay);
        QCOMPARE(s->rootItemCount, 3);
        QCOMPARE(s->subfolders[0].subfolders[0].isExpanded, false);
        QCOMPARE(s->subfolders[0].files[0].sizeDisplay, QStringLiteral("4 GB (kept)"));
    }

    void sizeText_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("kept"); // "-" for absent
        QTest::addColumn<QString>("text");
        QTest::newRow("kept text wins even when it disagrees") << qint64(1500) << "9 TB" << "9 TB";
        QTest::newRow("kept empty text") << qint64(1500) << "" << "";
        QTest::newRow("zero bytes") << qint64(0) << "-" << "-";
        QTest::newRow("negative bytes") << qint64(-1) << "-" << "-";
        QTest::newRow("formatted") << qint64(2500000) << "-" << formatFileSize(2500000);
        QTest::newRow("one byte") << qint64(1) << "-" << formatFileSize(1);
    }
    void sizeText()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, kept);
        QFETCH(QString, text);
        CachedMediaFile f;
        f.sizeBytes = bytes;
        if (kept != QLatin1String("-"))
            f.sizeDisplay = kept;
        QCOMPARE(f.sizeText(), text);
    }

    void applyingAnEmptyStructure()
    {
        MediaFolder folder;
        folder.id = QUuid::createUuid();
        folder.subfolders = {MediaSubfolder{}};
        folder.files = {MediaFile{}};
        folder.cachedTotalFileCount = 5;
        folder.isAccessible = false;
        folder.isScanComplete = true;
        folder.scanCompletionReason = ScanCompletionReason::volumeLost;
        folder.lastKnownPath = QStringLiteral("/Volumes/Old/Shoot");
        folder.loadingProgress = 0.4;

        CachedMediaFolderStructure empty;
        empty.folderPath = QStringLiteral("/Volumes/Media/Shoot");
        folder.applyCachedStructure(empty);

        QVERIFY(folder.subfolders.isEmpty());
        QVERIFY(folder.files.isEmpty());
        QCOMPARE(folder.cachedTotalFileCount, 0);
        QCOMPARE(folder.isOffline, true);
        QCOMPARE(folder.isFullyLoaded, true);
        QCOMPARE(folder.loadState, FolderLoadState::complete);
        QCOMPARE(folder.resolvedURL, QStringLiteral("/Volumes/Media/Shoot"));
        // Nothing else moves.
        QCOMPARE(folder.isAccessible, false);
        QCOMPARE(folder.isScanComplete, true);
        QCOMPARE(folder.scanCompletionReason, ScanCompletionReason::volumeLost);
        QCOMPARE(folder.lastKnownPath, QStringLiteral("/Volumes/Old/Shoot"));
        QCOMPARE(folder.loadingProgress, 0.4);
    }

    void applyingRebuildsTheTree()
    {
        MediaFolder folder;
        folder.applyCachedStructure(sampleStructure());

        QCOMPARE(folder.resolvedURL, QStringLiteral("/Volumes/Media/Shoot"));
        QCOMPARE(folder.files.size(), 1);
        QCOMPARE(folder.files[0].size, formatFileSize(2500000));
        QCOMPARE(folder.files[0].mediaType, MediaKind::audio);

        QCOMPARE(folder.subfolders.size(), 1);
        const MediaSubfolder &day = folder.subfolders[0];
        QCOMPARE(day.name, QStringLiteral("Day 1"));
        QCOMPARE(day.url, QStringLiteral("/Volumes/Media/Shoot/Day 1"));
        QCOMPARE(day.lastModificationDate, QDateTime(QDate(2024, 5, 31), QTime(8, 0), Qt::UTC));
        QCOMPARE(day.creationDate, QDateTime(QDate(2024, 5, 30), QTime(8, 0), Qt::UTC));
        QCOMPARE(day.files.size(), 2);
        const MediaFile &clip = day.files[0];
        QCOMPARE(clip.name, QStringLiteral("A001.mov"));
        QCOMPARE(clip.url, QStringLiteral("/Volumes/Media/Shoot/Day 1/A001.mov"));
        QCOMPARE(clip.relativePath, QStringLiteral("Day 1/A001.mov"));
        QCOMPARE(clip.size, QStringLiteral("4 GB (kept)"));
        QCOMPARE(clip.sizeBytes, Q_INT64_C(4000000000));
        QCOMPARE(clip.isUsed, true);
        QCOMPARE(clip.creationDate, QDateTime(QDate(2024, 5, 30), QTime(9, 0), Qt::UTC));
        QCOMPARE(clip.modificationDate, QDateTime(QDate(2024, 5, 30), QTime(9, 5), Qt::UTC));
        QCOMPARE(day.files[1].size, QStringLiteral("-"));
        QCOMPARE(day.subfolders[0].files[0].size, formatFileSize(1500));

        // Counts of the rebuilt tree: 4 files, 2 video, 1 audio, 1 image.
        QCOMPARE(folder.cachedTotalFileCount, 4);
        QCOMPARE(folder.cachedVideoCount, 2);
        QCOMPARE(folder.cachedAudioCount, 1);
        QCOMPARE(folder.cachedImageCount, 1);
        QCOMPARE(day.cachedTotalFileCount, 3);
        QCOMPARE(day.subfolders[0].cachedVideoCount, 1);
    }

    void applyingTwiceDiffersOnlyInIds()
    {
        const CachedMediaFolderStructure s = sampleStructure();
        MediaFolder first;
        first.applyCachedStructure(s);
        MediaFolder second = first;
        second.applyCachedStructure(s);

        QSet<QUuid> ids;
        std::function<void(const MediaSubfolder &, const MediaSubfolder &)> same =
            [&](const MediaSubfolder &a, const MediaSubfolder &b) {
                QCOMPARE(a.name, b.name);
                QCOMPARE(a.url, b.url);
                QCOMPARE(a.cachedTotalFileCount, b.cachedTotalFileCount);
                QCOMPARE(a.files.size(), b.files.size());
                QCOMPARE(a.subfolders.size(), b.subfolders.size());
                ids << a.id << b.id;
                for (qsizetype i = 0; i < a.files.size(); ++i) {
                    QCOMPARE(a.files[i].url, b.files[i].url);
                    QCOMPARE(a.files[i].size, b.files[i].size);
                    ids << a.files[i].id << b.files[i].id;
                }
                for (qsizetype i = 0; i < a.subfolders.size(); ++i)
                    same(a.subfolders[i], b.subfolders[i]);
            };
        QCOMPARE(first.subfolders.size(), second.subfolders.size());
        for (qsizetype i = 0; i < first.subfolders.size(); ++i)
            same(first.subfolders[i], second.subfolders[i]);
        ids << first.files[0].id << second.files[0].id;
        // 2 subfolders and 4 files, each with a fresh id in both trees.
        QCOMPARE(ids.size(), 12);
        QVERIFY(!ids.contains(QUuid()));
    }
};

QTEST_GUILESS_MAIN(TestCachedFolderStructure)
#include "tst_cachedfolderstructure.moc"
