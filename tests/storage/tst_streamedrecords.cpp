// The records of the large store files in their streaming form against
// their tree form: the same bytes written, the same records read, the same
// errors for damaged records; and the two store files read and written the
// streaming way give what the tree way gives.

#include "LibraryRecordFixture.h"

#include "core/JsonStreamCodec.h"
#include "model/EventGroup.h"
#include "model/FileSizeFormat.h"
#include "storage/LibraryStoreFile.h"
#include "storage/RecordFile.h"
#include "storage/StoredDuplicateFileInfo.h"
#include "storage/StoredFileDuplicationCache.h"
#include "storage/StoredFileAnalysis.h"
#include "storage/StoredFolderAnalysis.h"
#include "storage/StoredGlobalFileMetadataCache.h"
#include "support/TestEnvironment.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace rc;

namespace {

const QDateTime kStamp(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
const QString kOdd = QString::fromUtf8("q\"b\\s/\n\t\x01 미디어 Café \U0001F3AC");

template<typename T>
QByteArray treeBytes(const T &value)
{
    auto bytes = json::sharedJSONEncoder().encode(value);
    return bytes ? *bytes : QByteArray("<error: ") + bytes.error().toString().toUtf8() + '>';
}

template<typename T>
QString outcome(const json::Decoded<T> &decoded)
{
    if (!decoded)
        return QStringLiteral("error: ") + decoded.error().toString();
    return QString::fromUtf8(treeBytes(*decoded));
}

template<typename T>
bool streamsAlone(const QByteArray &text)
{
    json::PullReader in(text);
    T value{};
    return json::StreamCodec<T>::read(in, value) && in.atEnd();
}

// Written alike, read back alike, and read without falling back.
template<typename T>
void checkBothWays(const T &record)
{
    const QByteArray expected = treeBytes(record);
    const auto streamed = json::encodeStreamed(record);
    QVERIFY(streamed);
    QCOMPARE(*streamed, expected);
    QCOMPARE(outcome(json::decodeStreamed<T>(expected)), outcome(json::sharedJSONDecoder().decode<T>(expected)));
    QCOMPARE(outcome(json::decodeStreamed<T>(expected)), QString::fromUtf8(expected));
    QVERIFY(streamsAlone<T>(expected));
}

// Only the required members (the URL is one: an empty path has no URL).
FCPMediaFile minimalMediaFile()
{
    FCPMediaFile f;
    f.url = "/a";
    return f;
}

FCPMediaFile fullMediaFile()
{
    FCPMediaFile f;
    f.id = QUuid::createUuid();
    f.url = QString::fromUtf8("/Volumes/미디어/Day 1/A 001 [x]#%.mov");
    f.name = kOdd;
    f.size = "1.2 GB";
    f.sizeBytes = 1200000000;
    f.mediaType = MediaKind::audio;
    f.isSymlink = true;
    f.symlinkTarget = "/Volumes/Footage/A 001.mov";
    f.modificationDate = kStamp.addMSecs(1500);
    f.creationDate = QDateTime(QDate(1969, 7, 20), QTime(20, 17, 40), Qt::UTC);
    f.isMissingReference = true;
    f.editMissing().missingReferenceMediaIdentifier = "ABC-123";
    f.editMissing().missingReferenceExpectedRelativePath = "Original Media/A 001.mov";
    f.editMissing().missingReferenceEventDatabasePath = "/Volumes/Media/L.fcpbundle/Day 1/CurrentVersion.fcpevent";
    f.editMissing().missingReferenceMetadataID = std::numeric_limits<qint64>::min();
    f.editMissing().missingReferenceLibraryPath = "/Volumes/Media/L.fcpbundle";
    f.editMissing().expectedDurationSeconds = 12.5;
    f.editMissing().expectedCodecHint = "ProRes";
    f.editMissing().expectedSampleRate = 48000.0;
    f.editMissing().expectedChannelCount = 2;
    return f;
}

FCPLibraryInfo libraryInfo(bool externalCache)
{
    FCPLibraryInfo l = test::makeLibraryRecord("/V/Lib.fcpbundle", kStamp).info;
    l.creationDate = kStamp;
    for (int e = 0; e < 3; ++e) {
        FCPEvent ev;
        ev.id = QUuid::createUuid();
        ev.name = QStringLiteral("Day %1 ").arg(e) + kOdd;
        ev.url = l.url + QStringLiteral("/Day %1").arg(e);
        ev.mediaCount = e * 10;
        ev.videoCount = e;
        ev.originalMediaSize = "5 GB";
        ev.renderStats = {1, 2, 3, 4};
        if (e == 1)
            ev.modificationDate = kStamp;
        l.events.append(ev);
    }
    l.mediaInfo.videoCount = 3;
    l.mediaInfo.videoFormats = {{"MOV", 2}, {"MP4", 1}, {QString::fromUtf8("É"), 7}};
    l.mediaInfo.imageFormats = {{"JPG", 5}};
    l.projectCount = 4;
    l.cacheLocation = externalCache ? FCPCacheLocation::external("/Volumes/Cache/Render Files")
                                    : FCPCacheLocation::inLibrary();
    return l;
}

StoredLibraryData fullLibraryRecord()
{
    StoredLibraryData record = test::makeLibraryRecord("/V/Full.fcpbundle", kStamp, 3);
    record.info = libraryInfo(true);
    const QString linkId = json::uuidText(record.symbolicLinkFiles->first().id);
    record.brokenSymlinkIds = QSet<QString>{linkId, "B", "C"};
    record.unmountedVolumeSymlinkIds = QSet<QString>{linkId};
    record.unmountedVolumeNames = QHash<QString, QString>{{linkId, QString::fromUtf8("외장 디스크")}};
    record.locationsByFileId = QHash<QString, QList<FileLocation>>{
        {linkId, {FileLocation{"Media", "Media", "/Volumes/Media/a.mov", true, kStamp, "fp1"},
                  FileLocation{"Other", "Other", "/Volumes/Other/a.mov", false, kStamp, std::nullopt}}}};
    record.originalFingerprintByFileId = QHash<QString, QString>{{linkId, "sha"}};
    record.fileExistenceMap = QHash<QString, FileExistenceState>{{"/V/a.mov", FileExistenceState::unmounted},
                                                                 {"/V/b.mov", FileExistenceState::healthy}};
    record.nleType = NLEType::premierePro;
    return record;
}

StoredFileMetadata metadataRecord(const MediaMetadata &metadata)
{
    return StoredFileMetadata{1, "/Volumes/Footage/A 001.mov", 1000, kStamp, metadata, kStamp, kStamp};
}

QList<MediaMetadata> everyMetadataCase()
{
    const VideoMetadata video({.width = 3840,
                               .height = 2160,
                               .frameRate = 23.976,
                               .codec = "Apple ProRes 422 HQ",
                               .bitRate = 707000000,
                               .duration = 12.0,
                               .colorSpace = "Rec. 709",
                               .bitDepth = 10,
                               .audioChannels = 2,
                               .audioSampleRate = 48000,
                               .audioCodec = "Linear PCM",
                               .capture = VideoCaptureMetadata({.cameraMake = "Blackmagic Design",
                                                                .captureDate = kStamp,
                                                                .gpsLatitude = 37.5665,
                                                                .gpsLongitude = -126.978}),
                               .hdrFormat = "HLG",
                               .startTimecode = "01:00:00;00",
                               .scanMode = "Progressive"});
    const ImageMetadata image({.width = 6000,
                               .height = 4000,
                               .colorSpace = "sRGB",
                               .dpi = 300.0,
                               .hasAlpha = true,
                               .capture = ImageCaptureMetadata({.cameraMake = "Canon",
                                                                .lensModel = kOdd,
                                                                .isoSpeed = 100,
                                                                .fNumber = 2.8,
                                                                .exposureTime = 1.0 / 250})});
    const AudioMetadata audio({.duration = 180.25, .sampleRate = 44100, .channels = 2, .codec = "AAC"});
    return {MediaMetadata::video(video), MediaMetadata::video(VideoMetadata({.width = 1, .height = 1})),
            MediaMetadata::image(image), MediaMetadata::audio(audio), MediaMetadata::error(kOdd),
            MediaMetadata::loading(), MediaMetadata::none()};
}

// A record's tree text with one member changed (nothing: removed).
QByteArray edited(const QJsonObject &tree, const QString &key, const std::optional<QJsonValue> &value)
{
    QJsonObject object = tree;
    if (value)
        object.insert(key, *value);
    else
        object.remove(key);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString contentText(const std::expected<LibraryFileContent, json::DecodeError> &content)
{
    if (!content)
        return QStringLiteral("unreadable: ") + content.error().toString();
    QStringList lines;
    for (auto it = content->records.cbegin(); it != content->records.cend(); ++it)
        lines << it.key() + u'=' + QString::fromUtf8(treeBytes(it.value()));
    lines.sort();
    for (const json::DecodeError &error : content->skipped)
        lines << QStringLiteral("skipped ") + error.toString();
    return lines.join(u'\n');
}

std::expected<LibraryFileContent, json::DecodeError> throughTrees(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return decodeLibraryFileThroughTrees(buffer);
}

// A device that cannot go back: a reading that falls back to the tree path
// (which starts again from the beginning) fails on it.
class OneWayBuffer : public QBuffer
{
public:
    bool seek(qint64 offset) override { return offset == pos() && QBuffer::seek(offset); }
};

// A disk that fails part way: reads past `limit` bytes give an error, and so
// do writes past it.
class FailingBuffer : public QBuffer
{
public:
    explicit FailingBuffer(qint64 limit) : m_limit(limit) {}

protected:
    qint64 readData(char *data, qint64 size) override
    {
        if (pos() >= m_limit)
            return -1;
        return QBuffer::readData(data, std::min(size, m_limit - pos()));
    }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (pos() + size > m_limit)
            return -1;
        return QBuffer::writeData(data, size);
    }

private:
    qint64 m_limit;
};

// A folder analysis with every member there, odd text in its strings.
StoredFolderAnalysis fullFolderAnalysis(const QString &folder, int files)
{
    StoredFolderAnalysis record;
    record.volumeName = QStringLiteral("Footage ") + kOdd;
    record.relativePath = QStringLiteral("Cards");
    record.folderPath = folder;
    record.folderModificationDate = kStamp;
    record.storedAt = kStamp.addSecs(5);
    record.librarySnapshotID = LibrarySnapshotID{QString(64, u'a')};
    LibraryMatch match{QUuid::createUuid(), "/V/L " + kOdd + ".fcpbundle", "L " + kOdd, {}};
    for (int i = 0; i < files; ++i)
        match.matchedFiles.append(MatchedFile{QUuid::createUuid(), folder + QStringLiteral("/C%1 ").arg(i) + kOdd,
                                              QStringLiteral("C%1 ").arg(i) + kOdd,
                                              i % 2 ? MatchType::symlink : MatchType::original, 1000 + i,
                                              i % 3 ? MediaKind::video : MediaKind::audio, formatFileSize(1000 + i, NoSizeText::emptyBelowOne)});
    record.analysisResult.libraryMatches = {match};
    record.analysisResult.reusableFilePaths = {folder + "/R " + kOdd};
    record.analysisResult.duplicateFiles = QList<DuplicateFileInfo>{
        {QUuid::createUuid(), "/V/Dup/" + kOdd, kOdd, "/V/Dup", 4096, MediaKind::image, formatFileSize(4096, NoSizeText::emptyBelowOne)}};
    record.analysisResult.totalFiles = files + 1;
    record.analysisResult.usedFiles = files;
    record.analysisResult.reusableFiles = 1;
    return record;
}

// A per-file record with only the required members, and an empty result.
template<typename R>
R minimalPerFileRecord()
{
    R record;
    record.filePath = "/V/A.mov";
    record.fileModificationDate = kStamp;
    record.storedAt = kStamp;
    return record;
}

void describeFullFile(PerFileRecord &record, const QString &file)
{
    record.volumeName = QStringLiteral("Footage ") + kOdd;
    record.relativePath = QStringLiteral("Cards/") + kOdd;
    record.filePath = file;
    record.fileModificationDate = kStamp;
    record.storedAt = kStamp.addSecs(5);
}

// The per-file records with every member there: a file's analysis with
// `matches` matched files, and a file's list of `copies` duplicates.
StoredFileAnalysis fullFileAnalysis(const QString &file, int matches)
{
    StoredFileAnalysis record;
    describeFullFile(record, file);
    record.analysisResult = fullFolderAnalysis(file, matches).analysisResult;
    return record;
}

StoredDuplicateFileInfo fullDuplicateList(const QString &file, int copies)
{
    StoredDuplicateFileInfo record;
    describeFullFile(record, file);
    for (int i = 0; i < copies; ++i) {
        const QString folder = QStringLiteral("/V/Backup %1 ").arg(i) + kOdd;
        record.duplicates.append(DuplicateFileInfo{QUuid::createUuid(), folder + "/A.mov", "A.mov", folder, 4096 + i,
                                                   i % 2 ? MediaKind::image : MediaKind::video,
                                                   formatFileSize(4096 + i, NoSizeText::emptyBelowOne)});
    }
    return record;
}

// Store files of `R` records as the stores write them, and damaged forms of
// them; `pathKey` names a required member of the record.
template<typename R>
void addRecordFileRows(const QString &type, const std::function<R(int)> &make, const QString &pathKey)
{
    QHash<QString, R> records;
    for (int i = 0; i < 12; ++i)
        records.insert(QStringLiteral("volume-%1:F ").arg(i) + kOdd, make(i));
    const QByteArray whole = *json::sharedJSONEncoder().encode(records);
    const QByteArray body = whole.mid(1, whole.size() - 2);
    const QByteArray one = treeBytes(make(100));
    const QByteArray noPath = edited(QJsonDocument::fromJson(one).object(), pathKey, std::nullopt);
    const QByteArray version = "\"version\":" + QByteArray::number(R::kCurrentVersion);
    QByteArray lenient = one;
    lenient.replace(version, version + '.');
    const auto row = [&](const char *name, const QByteArray &file) {
        QTest::newRow(qPrintable(type + ": " + name)) << type << file;
    };
    row("many records", whole);
    row("bad records and a key twice",
        "{\"z\":" + noPath + ',' + body + ",\"s\":5,\"z\":" + one + ",\"b\":" + noPath + '}');
    row("a form only Qt takes", "{" + body + ",\"l\":" + lenient + '}');
    row("broken JSON", "{" + body + ",\"x\":{,}}");
    row("truncated", whole.left(whole.size() - 20));
    row("byte-order mark", "\xef\xbb\xbf" + whole);
}

// The store file at `path` read on the pool and through the whole tree:
// the same records, the same skipped ones with the same errors, in order.
template<typename R>
void compareWithWholeTree(const QString &path)
{
    const auto text = [&](const RecordFileRead<R> &read) {
        QStringList lines{QString::number(int(read.status)), read.error};
        QStringList keys = read.records.keys();
        keys.sort();
        for (const QString &key : keys)
            lines << key + u'=' + QString::fromUtf8(treeBytes(read.records[key]));
        return lines.join(u'\n');
    };
    QStringList skipped, skippedByTree;
    const auto read = readRecordFile<R>(
        path, [&](const QString &key, const json::DecodeError &error) { skipped << key + ' ' + error.toString(); });
    const auto tree = detail::readRecordFileThroughTree<R>(
        path, [&](const QString &key, const json::DecodeError &error) { skippedByTree << key + ' ' + error.toString(); });
    QCOMPARE(text(read), text(tree));
    QCOMPARE(skipped, skippedByTree);
}

template<typename R>
void checkWritesTheWholeTreeBytes(const QHash<QString, R> &records)
{
    const auto bytes = encodeRecordFile(records);
    QVERIFY(bytes);
    QCOMPARE(*bytes, *json::sharedJSONEncoder().encode(records));
}

// Many records of different sizes, so that small reading chunks put them in
// many batches and across batch edges.
LibraryRecords manyLibraries(int count)
{
    LibraryRecords records;
    for (int i = 0; i < count; ++i) {
        const QString path = QStringLiteral("/V/Lib %1.fcpbundle").arg(i);
        records.insert(path, test::makeLibraryRecord(path, kStamp, 1 + 5 * (i % 4)));
    }
    return records;
}

// The duplicate tracker's file: identities under odd keys, one seen in
// several places, locations with and without a fingerprint.
StoredFileDuplicationCache duplicationFile(int records)
{
    StoredFileDuplicationCache cache;
    cache.storedAt = kStamp;
    for (int i = 0; i < records; ++i) {
        FileDuplicationInfo info;
        info.identity = FileIdentity{QStringLiteral("Clip %1 ").arg(i) + kOdd, 1000 + i};
        for (int l = 0; l <= i % 3; ++l) {
            const QString volume = QStringLiteral("Drive %1").arg(l);
            const QString path = QStringLiteral("/Volumes/%1/%2 ").arg(volume).arg(i) + kOdd;
            info.locations.append(FileLocation{volume, volume, path, l % 2 == 0, kStamp.addSecs(l),
                                               l == 1 ? std::optional<QString>(kOdd) : std::nullopt});
        }
        info.createdAt = kStamp.addSecs(-i);
        info.lastUpdated = kStamp.addSecs(i);
        cache.duplications.insert(QStringLiteral("clip %1 ").arg(i) + kOdd + QStringLiteral("_%1").arg(1000 + i), info);
    }
    return cache;
}

// What the tree form holds, member by member in the dictionary's order.
QByteArray duplicationFileText(const StoredFileDuplicationCache &cache)
{
    QByteArray text = "{\"duplications\":{";
    bool first = true;
    for (auto it = cache.duplications.cbegin(); it != cache.duplications.cend(); ++it) {
        if (!first)
            text += ',';
        first = false;
        text += treeBytes(it.key()) + ':' + treeBytes(it.value());
    }
    return text + "},\"storedAt\":" + treeBytes(cache.storedAt) + ",\"version\":2}";
}

} // namespace

class TestStreamedRecords : public QObject
{
    Q_OBJECT

private slots:
    void mediaFilesBothWays()
    {
        checkBothWays(minimalMediaFile());
        checkBothWays(fullMediaFile());
        FCPMediaFile plain = test::makeLibraryRecord("/V/A.fcpbundle", kStamp).originalFiles->first();
        checkBothWays(plain);
        checkBothWays(QList<FCPMediaFile>{plain, fullMediaFile()});
    }

    void librariesBothWays()
    {
        checkBothWays(libraryInfo(false));
        checkBothWays(libraryInfo(true));
        checkBothWays(test::makeLibraryRecord("/V/A.fcpbundle", kStamp, 5));
        checkBothWays(fullLibraryRecord());
        checkBothWays(EventGroup{"event-1", kOdd, {fullMediaFile(), minimalMediaFile()}});
    }

    void metadataBothWays()
    {
        for (const MediaMetadata &metadata : everyMetadataCase())
            checkBothWays(metadataRecord(metadata));
        StoredFileMetadata bare = metadataRecord(MediaMetadata::none());
        bare.metadata.reset();
        checkBothWays(bare);
    }

    void aNumberThatCannotBeWrittenFailsAsInTheTree()
    {
        FCPMediaFile file = fullMediaFile();
        file.editMissing().expectedSampleRate = std::nan("");
        const auto streamed = json::encodeStreamed(file);
        const auto tree = json::sharedJSONEncoder().encode(file);
        QVERIFY(!streamed && !tree);
        QCOMPARE(streamed.error().toString(), tree.error().toString());
        QCOMPARE(streamed.error().path, QStringLiteral("expectedSampleRate"));
    }

    void damagedRecordsFailAsInTheTree_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("streams"); // read by the streaming form alone

        const QJsonObject file = fullMediaFile().toJson().toObject();
        const auto fileRow = [&](const char *name, const char *key, std::optional<QJsonValue> value, bool streams) {
            QTest::newRow(name) << "file" << edited(file, key, value) << streams;
        };
        fileRow("file: id missing", "id", std::nullopt, false);
        fileRow("file: url null", "url", QJsonValue(), false);
        fileRow("file: url not a file URL", "url", "http://host/a.mov", false);
        fileRow("file: size as number", "size", 5, false);
        fileRow("file: sizeBytes with a fraction", "sizeBytes", 1.5, false);
        fileRow("file: mediaType two cases", "mediaType", QJsonObject{{"video", QJsonObject{}}, {"audio", QJsonObject{}}},
                false);
        fileRow("file: mediaType as text", "mediaType", "video", false);
        fileRow("file: isMissingReference missing", "isMissingReference", std::nullopt, true);
        fileRow("file: isMissingReference null", "isMissingReference", QJsonValue(), true);
        fileRow("file: isMissingReference as text", "isMissingReference", "yes", false);
        fileRow("file: optional date damaged", "creationDate", "yesterday", false);
        fileRow("file: optional null", "symlinkTarget", QJsonValue(), true);
        fileRow("file: unknown member", "addedLater", QJsonArray{1, "x"}, true);

        const auto cacheRow = [](const char *name, const QByteArray &text, bool streams) {
            QTest::newRow(name) << "cache" << text << streams;
        };
        cacheRow("cache: in library, url damaged", "{\"type\":\"inLibrary\",\"url\":5}", true);
        cacheRow("cache: external without url", "{\"type\":\"external\"}", false);
        cacheRow("cache: external, url null", "{\"type\":\"external\",\"url\":null}", false);
        cacheRow("cache: url before type", "{\"url\":\"file:///C\",\"type\":\"external\"}", true);
        cacheRow("cache: a newer kind", "{\"type\":\"cloud\"}", true);
        cacheRow("cache: no type", "{\"url\":\"file:///C\"}", false);

        const auto metadataRow = [](const char *name, const QByteArray &text, bool streams) {
            QTest::newRow(name) << "metadata" << text << streams;
        };
        metadataRow("metadata: video payload damaged", "{\"type\":\"video\",\"videoData\":5}", false);
        metadataRow("metadata: other payload damaged", "{\"type\":\"none\",\"videoData\":5,\"audioData\":[]}", true);
        metadataRow("metadata: payload before type",
                    "{\"audioData\":{\"duration\":1,\"sampleRate\":2,\"channels\":3},\"type\":\"audio\"}", true);
        metadataRow("metadata: audio payload missing a member",
                    "{\"audioData\":{\"duration\":1,\"sampleRate\":2},\"type\":\"audio\"}", false);
        metadataRow("metadata: type in other letter case", "{\"type\":\"Video\",\"videoData\":{}}", true);
        metadataRow("metadata: error without message", "{\"type\":\"error\"}", false);
        metadataRow("metadata: no type", "{\"videoData\":{\"width\":1,\"height\":1,\"duration\":0}}", false);
        metadataRow("metadata: video width as text",
                    "{\"type\":\"video\",\"videoData\":{\"width\":\"1\",\"height\":1,\"duration\":0}}", false);

        const QJsonObject library = fullLibraryRecord().toJson().toObject();
        const auto libraryRow = [&](const char *name, const char *key, std::optional<QJsonValue> value, bool streams) {
            QTest::newRow(name) << "library" << edited(library, key, value) << streams;
        };
        libraryRow("library: too old", "version", 2, false);
        libraryRow("library: no version", "version", std::nullopt, false);
        libraryRow("library: newer version", "version", 12, true);
        libraryRow("library: unknown editor", "nleType", "davinci", false);
        libraryRow("library: no editor", "nleType", std::nullopt, true);
        libraryRow("library: cachedAt damaged", "cachedAt", "2026-13-01T00:00:00Z", false);
        libraryRow("library: info missing", "info", std::nullopt, false);
        libraryRow("library: a file deep inside damaged", "originalFiles",
                   QJsonArray{file, QJsonObject{{"id", "not a uuid"}}}, false);
        libraryRow("library: existence state unknown", "fileExistenceMap", QJsonObject{{"/a", "gone"}}, false);
        libraryRow("library: broken ids as text", "brokenSymlinkIds", "A", false);

        const QJsonObject stored = metadataRecord(MediaMetadata::none()).toJson().toObject();
        QTest::newRow("stored: metadata null") << "stored" << edited(stored, "metadata", QJsonValue()) << true;
        QTest::newRow("stored: version missing") << "stored" << edited(stored, "version", std::nullopt) << false;
        QTest::newRow("stored: a record that is no object") << "stored" << QByteArray("[1]") << false;

        const QJsonObject analysis = fullFileAnalysis("/V/F/A.mov", 2).toJson().toObject();
        const auto analysisRow = [&](const char *name, const char *key, std::optional<QJsonValue> value, bool streams) {
            QTest::newRow(name) << "analysis" << edited(analysis, key, value) << streams;
        };
        analysisRow("analysis: filePath missing", "filePath", std::nullopt, false);
        analysisRow("analysis: result null", "analysisResult", QJsonValue(), false);
        analysisRow("analysis: result missing", "analysisResult", std::nullopt, false);
        analysisRow("analysis: result without totalFiles", "analysisResult",
                    QJsonObject{{"libraryMatches", QJsonArray{}}, {"usedFiles", 0}}, false);
        analysisRow("analysis: a matched file deep inside damaged", "analysisResult",
                    QJsonObject{{"libraryMatches", QJsonArray{QJsonObject{{"id", "not a uuid"}}}},
                                {"totalFiles", 1},
                                {"usedFiles", 1}},
                    false);
        analysisRow("analysis: an older version is read", "version", 1, true);
        analysisRow("analysis: version as text", "version", "2", false);
        analysisRow("analysis: version with a fraction", "version", 2.5, false);
        analysisRow("analysis: volumeName null", "volumeName", QJsonValue(), true);
        analysisRow("analysis: relativePath as number", "relativePath", 3, false);
        analysisRow("analysis: storedAt damaged", "storedAt", "2026-13-01T00:00:00Z", false);
        analysisRow("analysis: fileModificationDate null", "fileModificationDate", QJsonValue(), false);
        analysisRow("analysis: an unknown member", "note", "x", true);
        const QByteArray twice = "{\"filePath\":\"/V/Old.mov\",\"filePath\":\"/V/A.mov\","
                                 + edited(analysis, "filePath", std::nullopt).mid(1);
        QTest::newRow("analysis: a key twice, the last counts") << "analysis" << twice << true;
        QByteArray lenient = edited(analysis, "version", 2);
        lenient.replace("\"version\":2", "\"version\":2.");
        QTest::newRow("analysis: a form only Qt takes") << "analysis" << lenient << false;

        const QJsonObject copies = fullDuplicateList("/V/F/A.mov", 2).toJson().toObject();
        const auto copiesRow = [&](const char *name, const char *key, std::optional<QJsonValue> value, bool streams) {
            QTest::newRow(name) << "duplicates" << edited(copies, key, value) << streams;
        };
        QJsonObject copy = copies["duplicates"].toArray().first().toObject();
        QJsonObject sizeless = copy;
        sizeless.remove("size");
        copy.remove("url");
        copiesRow("duplicates: list missing", "duplicates", std::nullopt, false);
        copiesRow("duplicates: list null", "duplicates", QJsonValue(), false);
        copiesRow("duplicates: list as object", "duplicates", QJsonObject{}, false);
        copiesRow("duplicates: list empty", "duplicates", QJsonArray{}, true);
        copiesRow("duplicates: a copy without url", "duplicates", QJsonArray{copies["duplicates"][0], copy}, false);
        copiesRow("duplicates: a copy without size text", "duplicates", QJsonArray{sizeless}, true);
        copiesRow("duplicates: storedAt missing", "storedAt", std::nullopt, false);
        copiesRow("duplicates: no volume members", "volumeName", std::nullopt, true);
        QTest::newRow("duplicates: a record that is no object") << "duplicates" << QByteArray("\"x\"") << false;
    }
    void damagedRecordsFailAsInTheTree()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, text);
        QFETCH(bool, streams);
        const auto check = [&](auto tag) {
            using T = decltype(tag);
            QCOMPARE(outcome(json::decodeStreamed<T>(text)), outcome(json::sharedJSONDecoder().decode<T>(text)));
            QCOMPARE(streamsAlone<T>(text), streams);
        };
        if (type == "file")
            check(FCPMediaFile{});
        else if (type == "cache")
            check(FCPCacheLocation{});
        else if (type == "metadata")
            check(MediaMetadata{});
        else if (type == "library")
            check(StoredLibraryData{});
        else if (type == "stored")
            check(StoredFileMetadata{});
        else if (type == "analysis")
            check(StoredFileAnalysis{});
        else if (type == "duplicates")
            check(StoredDuplicateFileInfo{});
        else
            QFAIL("unknown type");
    }

    // A long list of media files is decoded in parallel past its head: the
    // records, and every fault, as the tree reads them, wherever in the
    // list they stand.
    void longFileListsAsTheTreeReadsThem_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("streams"); // read by the streaming form alone
        constexpr qsizetype head = json::StreamCodec<QList<FCPMediaFile>>::kSequentialHead;
        const auto element = [](qsizetype i) {
            FCPMediaFile f = i % 3 == 0 ? fullMediaFile() : i % 3 == 1 ? minimalMediaFile() : FCPMediaFile{};
            if (i % 3 == 2) {
                f.id = QUuid::createUuid();
                f.url = QStringLiteral("/Volumes/M/Clip %1.mov").arg(i);
                f.name = kOdd + QString::number(i);
                f.sizeBytes = i;
            }
            return QJsonDocument(f.toJson().toObject()).toJson(QJsonDocument::Compact);
        };
        // `count` elements; `at` (when not -1) replaced by `odd`.
        const auto list = [&](qsizetype count, qsizetype at = -1, const QByteArray &odd = {}) {
            QByteArrayList elements;
            for (qsizetype i = 0; i < count; ++i)
                elements.append(i == at ? odd : element(i));
            return QByteArray('[' + elements.join(',') + ']');
        };
        const QByteArray noSize = edited(fullMediaFile().toJson().toObject(), "size", std::nullopt);
        const QByteArray lenient = edited(fullMediaFile().toJson().toObject(), "sizeBytes", 7).replace(":7", ":7.");
        QTest::newRow("head only") << list(head) << true;
        QTest::newRow("one past the head") << list(head + 1) << true;
        QTest::newRow("long") << list(head + 5000) << true;
        QTest::newRow("long, with white space") << list(head + 700).replace(",", " ,\n\t") << true;
        QTest::newRow("damaged record in the head") << list(head + 700, head - 1, noSize) << false;
        QTest::newRow("damaged record first in the tail") << list(head + 700, head, noSize) << false;
        QTest::newRow("damaged record last") << list(head + 700, head + 699, noSize) << false;
        QTest::newRow("no record in the tail") << list(head + 700, head + 300, "17") << false;
        QTest::newRow("broken JSON in the tail") << list(head + 700, head + 300, "{\"id\":,}") << false;
        QTest::newRow("a form only Qt takes in the tail") << list(head + 700, head + 300, lenient) << false;
        QTest::newRow("truncated in the tail") << list(head + 700).left(list(head + 600).size()) << false;
        // Names beside their paths' ends: the same text, the same but for
        // its case, a sibling's name sharing a prefix, the end without its
        // slash; and a record after one with every optional member.
        QByteArrayList named;
        for (qsizetype i = 0; i < head + 700; ++i) {
            FCPMediaFile f;
            f.id = QUuid::createUuid();
            f.url = QStringLiteral("/Volumes/M/Event/Clip %1.mov").arg(i);
            const QString tail = f.url.sliced(f.url.lastIndexOf(u'/') + 1);
            switch (i % 5) {
            case 0: f.name = tail; break;
            case 1: f.name = tail.toUpper(); break;
            case 2: f.name = QStringLiteral("Clip %1.mov 2").arg(i); break;
            case 3: f.name = QStringLiteral("t/") + tail; break;
            default: f.name = QStringLiteral("Event/") + tail; break;
            }
            named.append(QJsonDocument((i % 7 == 0 ? fullMediaFile() : f).toJson().toObject())
                             .toJson(QJsonDocument::Compact));
        }
        QTest::newRow("names beside their paths' ends") << QByteArray('[' + named.join(',') + ']') << true;
    }
    void longFileListsAsTheTreeReadsThem()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, streams);
        using Files = QList<FCPMediaFile>;
        QCOMPARE(outcome(json::decodeStreamed<Files>(text)), outcome(json::sharedJSONDecoder().decode<Files>(text)));
        QCOMPARE(streamsAlone<Files>(text), streams);
        // Read inside a record, the reader goes on after the list.
        StoredLibraryData record = test::makeLibraryRecord("/V/A.fcpbundle", kStamp);
        QJsonObject tree = record.toJson().toObject();
        tree.remove("originalFiles");
        QByteArray inRecord = QJsonDocument(tree).toJson(QJsonDocument::Compact);
        inRecord.insert(1, "\"originalFiles\":" + text + ',');
        QCOMPARE(outcome(json::decodeStreamed<StoredLibraryData>(inRecord)),
                 outcome(json::sharedJSONDecoder().decode<StoredLibraryData>(inRecord)));
    }

    void libraryFileAsTheTreeReadsIt_data()
    {
        QTest::addColumn<QByteArray>("file");
        const QByteArray a = treeBytes(test::makeLibraryRecord("/V/A.fcpbundle", kStamp, 2));
        const QByteArray old = edited(QJsonDocument::fromJson(a).object(), "version", 2);
        QByteArray lenient = a;
        lenient.replace("\"enrichmentVersion\":1", "\"enrichmentVersion\":1.");
        QTest::newRow("two records") << QByteArray("{\"/V/A\":" + a + ",\"/V/B\":" + a + "}");
        QTest::newRow("an old record is skipped") << QByteArray("{\"/V/Old\":" + old + ",\"/V/A\":" + a + "}");
        QTest::newRow("a key twice") << QByteArray("{\"/V/A\":" + old + ",\"/V/A\":" + a + "}");
        QTest::newRow("a form only Qt takes") << QByteArray("{\"/V/L\":" + lenient + ",\"/V/A\":" + a + "}");
        QTest::newRow("broken JSON in a record") << QByteArray("{\"/V/X\":{\"version\":9,,\"a\":1},\"/V/A\":" + a + "}");
        QTest::newRow("truncated") << QByteArray("{\"/V/A\":" + a.left(a.size() / 2));
        QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf{\"/V/A\":" + a + "}");
        QTest::newRow("garbage after") << QByteArray("{\"/V/A\":" + a + "} ]");
        QTest::newRow("white space around") << QByteArray(" \n{ \"/V/A\" :\t" + a + " }\n\n");
        QTest::newRow("escaped key") << QByteArray("{\"/V/\\u00c4.fcpbundle\":" + a + "}");
        QTest::newRow("empty") << QByteArray();
    }
    void libraryFileAsTheTreeReadsIt()
    {
        QFETCH(QByteArray, file);
        QCOMPARE(contentText(decodeLibraryFile(file)), contentText(throughTrees(file)));
    }

    void libraryFileWritesTheTreeBytes()
    {
        LibraryRecords records;
        records.insert("/V/Full.fcpbundle", fullLibraryRecord());
        records.insert(QString::fromUtf8("/V/Ä \"b\"\\.fcpbundle"), test::makeLibraryRecord("/V/B.fcpbundle", kStamp, 3));
        const auto streamed = encodeLibraryFile(records);
        const auto tree = encodeLibraryFileThroughTrees(records);
        QVERIFY(streamed && tree);
        QCOMPARE(*streamed, *tree);
        // Into a device, record by record.
        QBuffer device;
        device.open(QIODevice::WriteOnly);
        QVERIFY(writeLibraryFile(device, records));
        QCOMPARE(device.data(), *tree);
    }

    // Records larger than the reading chunk and lying across its edges: each
    // is read again once more of the file is in.
    void libraryFileInManyChunks_data()
    {
        QTest::addColumn<qint64>("chunkSize");
        for (qint64 size : {1, 7, 1000, 5000, 1 << 20})
            QTest::newRow(qPrintable(QString::number(size))) << size;
    }
    void libraryFileInManyChunks()
    {
        QFETCH(qint64, chunkSize);
        LibraryRecords records;
        for (int i = 0; i < 6; ++i) {
            const QString path = QStringLiteral("/V/Lib %1.fcpbundle").arg(i);
            records.insert(path, test::makeLibraryRecord(path, kStamp, 1 + 7 * i));
        }
        records.insert("/V/Old.fcpbundle", test::makeLibraryRecord("/V/Old.fcpbundle", kStamp));
        records["/V/Old.fcpbundle"].version = 2;
        const auto bytes = encodeLibraryFile(records);
        QVERIFY(bytes);
        OneWayBuffer buffer;
        buffer.setData(" " + *bytes + "\n ");
        buffer.open(QIODevice::ReadOnly);
        const auto content = decodeLibraryFile(buffer, chunkSize);
        if (!content)
            QFAIL(qPrintable(content.error().toString()));
        QCOMPARE(content->records.size(), 6);
        QCOMPARE(content->skipped.size(), 1);
        QCOMPARE(contentText(content), contentText(throughTrees(*bytes)));
    }

    // The records are decoded on several threads in batches of about one
    // chunk; what the file holds comes out as the tree reads it, in the
    // file's order (a key given twice keeps its last record).
    void libraryFileInBatches_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<qint64>("chunkSize");
        QTest::addColumn<bool>("streams"); // without falling back to the tree path

        const QByteArray whole = *encodeLibraryFile(manyLibraries(24));
        const QByteArray body = whole.mid(1, whole.size() - 2);
        const QByteArray a = treeBytes(test::makeLibraryRecord("/V/A.fcpbundle", kStamp, 3));
        const QByteArray a2 = treeBytes(test::makeLibraryRecord("/V/A.fcpbundle", kStamp.addSecs(1), 4));
        const QByteArray old = edited(QJsonDocument::fromJson(a).object(), "version", 2);
        const QByteArray withBadOnes =
            "{\"/V/A\":" + a + ',' + body + ",\"/V/Old\":" + old + ",\"/V/S\":5,\"/V/A\":" + a2 + '}';
        const QByteArray broken = "{" + body + ",\"/V/X\":{\"version\":9,,\"a\":1},\"/V/A\":" + a + '}';
        for (qint64 chunk : {1, 700, 4096, 1 << 20}) {
            const QString size = QString::number(chunk);
            QTest::newRow(qPrintable("good and bad records, chunk " + size)) << withBadOnes << chunk << true;
            QTest::newRow(qPrintable("broken JSON after many records, chunk " + size)) << broken << chunk << false;
        }
    }
    void libraryFileInBatches()
    {
        QFETCH(QByteArray, file);
        QFETCH(qint64, chunkSize);
        QFETCH(bool, streams);
        const QString expected = contentText(throughTrees(file));
        QBuffer buffer;
        buffer.setData(file);
        buffer.open(QIODevice::ReadOnly);
        QCOMPARE(contentText(decodeLibraryFile(buffer, chunkSize)), expected);
        OneWayBuffer oneWay;
        oneWay.setData(file);
        oneWay.open(QIODevice::ReadOnly);
        QCOMPARE(bool(decodeLibraryFile(oneWay, chunkSize)), streams);
    }

    // A read error part way, with batches still being decoded, fails the
    // reading as a whole: no records from the part before it.
    void libraryFileWithAReadErrorPartWay_data()
    {
        QTest::addColumn<qint64>("chunkSize");
        for (qint64 chunk : {1000, 1 << 20})
            QTest::newRow(qPrintable(QString::number(chunk))) << chunk;
    }
    void libraryFileWithAReadErrorPartWay()
    {
        QFETCH(qint64, chunkSize);
        const QByteArray bytes = *encodeLibraryFile(manyLibraries(40));
        FailingBuffer device(bytes.size() * 3 / 4);
        device.setData(bytes);
        device.open(QIODevice::ReadOnly);
        QVERIFY(!decodeLibraryFile(device, chunkSize));
    }

    // The records are encoded on several threads and written in order; the
    // first record that cannot be written names the fault as the tree
    // does, and a device that fails part way fails the writing.
    void libraryFileWritingFails()
    {
        LibraryRecords records = manyLibraries(30);
        records["/V/Lib 17.fcpbundle"].originalFiles->first().editMissing().expectedSampleRate = std::nan("");
        const auto streamed = encodeLibraryFile(records);
        const auto tree = encodeLibraryFileThroughTrees(records);
        QVERIFY(!streamed && !tree);
        QCOMPARE(streamed.error(), tree.error());

        const QByteArray bytes = *encodeLibraryFile(manyLibraries(30));
        FailingBuffer device(bytes.size() / 2);
        device.open(QIODevice::WriteOnly);
        QVERIFY(!writeLibraryFile(device, manyLibraries(30)));
    }

    void folderAnalysesBothWays()
    {
        StoredFolderAnalysis minimal;
        minimal.folderPath = "/V/F";
        minimal.folderModificationDate = kStamp;
        minimal.storedAt = kStamp;
        checkBothWays(minimal);
        checkBothWays(fullFolderAnalysis("/V/F " + kOdd, 5));
    }

    void perFileRecordsBothWays()
    {
        checkBothWays(minimalPerFileRecord<StoredFileAnalysis>());
        checkBothWays(fullFileAnalysis("/V/F/A " + kOdd, 3));
        checkBothWays(minimalPerFileRecord<StoredDuplicateFileInfo>());
        checkBothWays(fullDuplicateList("/V/F/A " + kOdd, 3));
    }

    // The per-record store files: read on the pool (straight from the text
    // for records with a streaming form) and written as the whole tree
    // writes them; anything else is the whole tree's to answer.
    void recordFileAsTheWholeTreeReadsIt_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("file");
        addRecordFileRows<StoredFolderAnalysis>(
            "folders", [](int i) { return fullFolderAnalysis(QStringLiteral("/V/F%1").arg(i), 1 + 40 * (i % 3)); },
            "folderPath");
        addRecordFileRows<StoredFileAnalysis>(
            "analyses", [](int i) { return fullFileAnalysis(QStringLiteral("/V/F/A%1.mov").arg(i), i % 3); },
            "filePath");
        addRecordFileRows<StoredDuplicateFileInfo>(
            "duplicates", [](int i) { return fullDuplicateList(QStringLiteral("/V/F/A%1.mov").arg(i), i % 3); },
            "duplicates");
        QTest::newRow("not an object") << "folders" << QByteArray("[1]");
        QTest::newRow("empty") << "analyses" << QByteArray();
    }
    void recordFileAsTheWholeTreeReadsIt()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, file);
        test::TestEnvironment env;
        const QString path = env.root() + QStringLiteral("/records.json");
        QVERIFY(writeFileAtomically(path, file));
        if (type == "folders")
            compareWithWholeTree<StoredFolderAnalysis>(path);
        else if (type == "analyses")
            compareWithWholeTree<StoredFileAnalysis>(path);
        else
            compareWithWholeTree<StoredDuplicateFileInfo>(path);
    }

    void recordFileWritesTheWholeTreeBytes()
    {
        StoredFolderAnalyses records;
        for (int i = 0; i < 40; ++i)
            records.insert(QStringLiteral("k%1 ").arg(i) + kOdd, fullFolderAnalysis(QStringLiteral("/V/F%1").arg(i), i % 4));
        checkWritesTheWholeTreeBytes(records);
        QCOMPARE(*encodeRecordFile(StoredFolderAnalyses()), QByteArray("{}"));

        records["k7 " + kOdd].analysisResult.duplicateFiles->first().sizeBytes = 1; // still finite: same bytes
        records["k9 " + kOdd].librarySnapshotID.reset();
        checkWritesTheWholeTreeBytes(records);

        StoredFileAnalyses analyses;
        StoredDuplicateFiles copies;
        for (int i = 0; i < 40; ++i) {
            const QString file = QStringLiteral("/V/F/A%1 ").arg(i) + kOdd;
            analyses.insert(QStringLiteral("k%1 ").arg(i) + kOdd, fullFileAnalysis(file, i % 4));
            copies.insert(QStringLiteral("k%1 ").arg(i) + kOdd, fullDuplicateList(file, i % 4));
        }
        analyses["k3 " + kOdd].volumeName.reset();
        copies["k5 " + kOdd].relativePath.reset();
        copies["k6 " + kOdd].version = 1;
        checkWritesTheWholeTreeBytes(analyses);
        checkWritesTheWholeTreeBytes(copies);
    }

    void metadataFileAsTheTreeHasIt()
    {
        StoredGlobalFileMetadataCache cache;
        cache.storedAt = kStamp;
        const QList<MediaMetadata> cases = everyMetadataCase();
        for (int i = 0; i < cases.size(); ++i) {
            const QString path = QStringLiteral("/Volumes/F/%1 ").arg(i) + kOdd;
            StoredFileMetadata record = metadataRecord(cases[i]);
            record.filePath = path;
            record.modificationDate = kStamp.addSecs(i);
            cache.files.insert(path, record);
        }
        // The file as the tree encoder wrote it, record by record.
        QByteArray expected = "{\"version\":1,\"files\":{";
        bool first = true;
        for (auto it = cache.files.cbegin(); it != cache.files.cend(); ++it) {
            if (!first)
                expected += ',';
            first = false;
            expected += treeBytes(it.key()) + ':' + treeBytes(it.value());
        }
        expected += "},\"storedAt\":" + treeBytes(cache.storedAt) + '}';
        const auto bytes = cache.encodeFile();
        QVERIFY(bytes);
        QCOMPARE(*bytes, expected);
        QBuffer device;
        device.open(QIODevice::WriteOnly);
        QVERIFY(cache.writeFile(device, 100));
        QCOMPARE(device.data(), expected);

        // Damaged records cost themselves alone, with the tree's errors.
        QByteArray damaged = *bytes;
        const QByteArray good = treeBytes(metadataRecord(cases[0]));
        QByteArray wrongType = good;
        wrongType.replace("\"sizeBytes\":1000", "\"sizeBytes\":\"1000\"");
        QByteArray lenient = good;
        lenient.replace("\"sizeBytes\":1000", "\"sizeBytes\":1000.");
        damaged.replace("\"files\":{", "\"files\":{\"/w\":" + wrongType + ",\"/l\":" + lenient + ",");
        StoredGlobalFileMetadataCache::DecodeReport report;
        const auto back = StoredGlobalFileMetadataCache::decodeFile(damaged, -1, &report);
        QVERIFY(back);
        QCOMPARE(back->files.size(), cache.files.size() + 1);
        for (auto it = cache.files.cbegin(); it != cache.files.cend(); ++it)
            QCOMPARE(treeBytes(back->files.value(it.key())), treeBytes(it.value()));
        QCOMPARE(treeBytes(back->files.value("/l")), good); // the lenient form, read by Qt
        QCOMPARE(report.skipped.size(), 1);
        QCOMPARE(report.skipped.first().first, QStringLiteral("/w"));
        const auto treeError = StoredFileMetadata::fromJson(QJsonDocument::fromJson(wrongType).object(), "files./w");
        QVERIFY(!treeError);
        QCOMPARE(report.skipped.first().second.toString(), treeError.error().toString());
    }

    void duplicationRecordsBothWays()
    {
        const StoredFileDuplicationCache cache = duplicationFile(3);
        for (const FileDuplicationInfo &info : cache.duplications)
            checkBothWays(info);
        checkBothWays(FileIdentity{kOdd, -1});
    }

    // Written in pieces of about `bufferSize` bytes: the same text whichever
    // record ends a piece, and the text the tree reads back record for record.
    void duplicationFileAsTheTreeHasIt_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<qsizetype>("bufferSize"); // -1: the head and first record exactly, -2: one less, -3: one more
        QTest::newRow("empty") << 0 << qsizetype(4 << 20);
        QTest::newRow("one record") << 1 << qsizetype(4 << 20);
        QTest::newRow("a piece per record") << 5 << qsizetype(1);
        QTest::newRow("the first record ends a piece") << 5 << qsizetype(-1);
        QTest::newRow("one byte short of it") << 5 << qsizetype(-2);
        QTest::newRow("one byte past it") << 5 << qsizetype(-3);
        QTest::newRow("many records, one piece") << 200 << qsizetype(4 << 20);
    }
    void duplicationFileAsTheTreeHasIt()
    {
        QFETCH(int, records);
        QFETCH(qsizetype, bufferSize);
        const StoredFileDuplicationCache cache = duplicationFile(records);
        const QByteArray expected = duplicationFileText(cache);
        if (bufferSize < 0) {
            const auto first = cache.duplications.cbegin();
            const qsizetype exact = QByteArray("{\"duplications\":{").size() + treeBytes(first.key()).size() + 1 +
                                    treeBytes(first.value()).size();
            bufferSize = exact + (bufferSize == -1 ? 0 : bufferSize == -2 ? -1 : 1);
        }
        QBuffer device;
        device.open(QIODevice::WriteOnly);
        QVERIFY(cache.writeFile(device, bufferSize));
        QCOMPARE(device.data(), expected);
        if (records <= 1)
            QCOMPARE(device.data(), treeBytes(cache)); // sorted as the tree sorts, when there is one order

        const auto back = StoredFileDuplicationCache::fromJson(QJsonDocument::fromJson(device.data()).object(), {});
        QVERIFY(back);
        QCOMPARE(back->version, StoredFileDuplicationCache::currentVersion);
        QCOMPARE(back->storedAt, cache.storedAt);
        QCOMPARE(back->duplications.size(), cache.duplications.size());
        for (auto it = cache.duplications.cbegin(); it != cache.duplications.cend(); ++it)
            QCOMPARE(treeBytes(back->duplications.value(it.key())), treeBytes(it.value()));
        const auto whole = StoredFileDuplicationCache::readWhole(device.data());
        QVERIFY(whole);
        QCOMPARE(treeBytes(*whole), treeBytes(*back));
    }

    // What the text read straight gives up on, the tree reads record by
    // record: a damaged record costs itself alone.
    void duplicationFileReadStraightOrByTheTree_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<bool>("straight");
        QTest::addColumn<int>("records"); // through the tree; -1: unreadable
        QTest::newRow("as written") << QByteArray() << QByteArray() << true << 3;
        QTest::newRow("a size as text") << QByteArray("\"sizeBytes\":1001") << QByteArray("\"sizeBytes\":\"1001\"")
                                        << false << 2;
        QTest::newRow("a lenient number") << QByteArray("\"sizeBytes\":1001") << QByteArray("\"sizeBytes\":1001.")
                                          << false << 3;
        QTest::newRow("no date of writing") << QByteArray(",\"storedAt\":") << QByteArray(",\"storedAtX\":") << false
                                            << -1;
        QTest::newRow("another version") << QByteArray("\"version\":2") << QByteArray("\"version\":7") << true << 3;
        QTest::newRow("text after the object") << QByteArray("\"version\":2}") << QByteArray("\"version\":2}x")
                                               << false << -1;
        QTest::newRow("a member nobody knows") << QByteArray(",\"version\":") << QByteArray(",\"extra\":[1,{\"a\":\"}\"}],\"version\":")
                                               << true << 3;
        QTest::newRow("no version") << QByteArray(",\"version\":2") << QByteArray() << false << -1;
    }
    void duplicationFileReadStraightOrByTheTree()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(bool, straight);
        QFETCH(int, records);
        QByteArray text = duplicationFileText(duplicationFile(3));
        if (!from.isEmpty()) {
            QCOMPARE(text.count(from), 1);
            text.replace(from, to);
        }
        const auto whole = StoredFileDuplicationCache::readWhole(text);
        QCOMPARE(whole.has_value(), straight);
        // The packed form the tracker reads, by its own reader, agrees
        // record by record, and hears how far it has read.
        qsizetype readUpTo = 0;
        const auto packed = CompactFileDuplicationCache::readWhole(text, [&](qsizetype at) { readUpTo = at; });
        QCOMPARE(packed.has_value(), straight);
        if (packed) {
            QCOMPARE(packed->version, whole->version);
            QCOMPARE(packed->storedAt, whole->storedAt);
            QCOMPARE(packed->duplications.keys().size(), whole->duplications.size());
            for (auto it = whole->duplications.cbegin(); it != whole->duplications.cend(); ++it)
                QCOMPARE(packed->duplications.value(it.key()).toJson(), it.value().toJson());
            QVERIFY(readUpTo <= text.size());
        }
        QJsonParseError parsed;
        const QJsonDocument document = QJsonDocument::fromJson(text, &parsed);
        const auto tree = parsed.error == QJsonParseError::NoError
                              ? StoredFileDuplicationCache::fromJson(document.object(), {})
                              : json::Decoded<StoredFileDuplicationCache>(std::unexpected(json::DecodeError{}));
        QCOMPARE(tree ? int(tree->duplications.size()) : -1, records);
    }

    // The tracker's first reading, the records decoded side by side, gives
    // what the one-thread reading gives, whichever record ends a piece, or
    // leaves the text to it: a form other than the writer's (the rest
    // before the records, a long member after them), a damaged text.
    void duplicationFileReadInParallelAsReadWhole_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<qint64>("chunk");
        QTest::addColumn<bool>("parallel");
        QTest::addColumn<bool>("straight");
        const QByteArray none;
        const QByteArray afterRecords = "},\"storedAt\":";
        QTest::newRow("as written") << 3 << none << none << qint64(4 << 20) << true << true;
        QTest::newRow("no record") << 0 << none << none << qint64(4 << 20) << true << true;
        QTest::newRow("a piece per record") << 40 << none << none << qint64(1) << true << true;
        QTest::newRow("pieces ending inside records") << 40 << none << none << qint64(300) << true << true;
        QTest::newRow("a key given twice") << 3 << QByteArray("\"clip 1 ") << QByteArray("\"clip 0 ") << qint64(1)
                                           << true << true;
        QTest::newRow("a member nobody knows after the records")
            << 3 << afterRecords << QByteArray("},\"extra\":[1,{\"a\":\"}\"}],\"storedAt\":") << qint64(4 << 20) << false
            << true;
        QTest::newRow("a member nobody knows after the date")
            << 3 << QByteArray(",\"version\":") << QByteArray(",\"extra\":[1,{\"a\":\"}\"}],\"version\":")
            << qint64(4 << 20) << true << true;
        QTest::newRow("a long member after the records")
            << 3 << afterRecords << QByteArray("},\"extra\":\"" + QByteArray(5000, 'x') + "\",\"storedAt\":")
            << qint64(4 << 20) << false << true;
        QTest::newRow("the rest before the records")
            << 3 << QByteArray("{\"duplications\":{") << QByteArray("{\"version\":1,\"duplications\":{")
            << qint64(4 << 20) << false << true;
        QTest::newRow("a size as text") << 3 << QByteArray("\"sizeBytes\":1001") << QByteArray("\"sizeBytes\":\"1001\"")
                                        << qint64(1) << false << false;
        QTest::newRow("the records under a neighbouring key")
            << 3 << QByteArray("{\"duplications\":{") << QByteArray("{\"duplicationz\":{") << qint64(4 << 20) << false
            << false;
        QTest::newRow("no date of writing") << 3 << QByteArray(",\"storedAt\":") << QByteArray(",\"storedAtX\":")
                                            << qint64(4 << 20) << false << false;
        QTest::newRow("text after the object") << 3 << QByteArray("\"version\":2}") << QByteArray("\"version\":2}x")
                                               << qint64(4 << 20) << false << false;
        QTest::newRow("cut short") << 3 << QByteArray(",\"version\":2}") << QByteArray(",\"version\":2")
                                   << qint64(4 << 20) << false << false;
    }
    void duplicationFileReadInParallelAsReadWhole()
    {
        QFETCH(int, records);
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(qint64, chunk);
        QFETCH(bool, parallel);
        QFETCH(bool, straight);
        QByteArray text = duplicationFileText(duplicationFile(records));
        if (!from.isEmpty()) {
            QVERIFY(text.contains(from));
            text.replace(text.indexOf(from), from.size(), to);
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file_duplication_cache.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
        file.close();
        const auto whole = CompactFileDuplicationCache::readWhole(text);
        QCOMPARE(whole.has_value(), straight);
        const auto side = CompactFileDuplicationCache::readInParallel(path, chunk);
        QCOMPARE(side.has_value(), parallel);
        if (!side)
            return;
        QCOMPARE(side->version, whole->version);
        QCOMPARE(side->storedAt, whole->storedAt);
        QCOMPARE(side->duplications.size(), whole->duplications.size());
        for (auto it = whole->duplications.cbegin(); it != whole->duplications.cend(); ++it) {
            QVERIFY(side->duplications.contains(it.key()));
            QCOMPARE(side->duplications.value(it.key()).toJson(), it.value().toJson());
        }
    }

    void duplicationFileReadsWhenMissing()
    {
        QTemporaryDir dir;
        QVERIFY(!CompactFileDuplicationCache::readInParallel(dir.filePath(QStringLiteral("none.json"))));
    }

    void duplicationFileWritingFails_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::newRow("at once") << qint64(0);
        QTest::newRow("part way") << qint64(300);
    }
    void duplicationFileWritingFails()
    {
        QFETCH(qint64, limit);
        FailingBuffer device(limit);
        device.open(QIODevice::WriteOnly);
        const auto written = duplicationFile(20).writeFile(device, 64);
        QVERIFY(!written);
    }
};

QTEST_GUILESS_MAIN(TestStreamedRecords)
#include "tst_streamedrecords.moc"
