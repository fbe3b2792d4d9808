#include "model/RecordJsonTesting.h"
#include "core/JsonCoding.h"
#include "storage/StoredFileMetadata.h"
#include "storage/StoredGlobalFileMetadataCache.h"

#include <QtTest>

using namespace rc;
using namespace rc::json;
using rc::test::jsonObject;
using rc::test::withMember;

namespace {

QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

StoredFileMetadata videoRecord(const QString &path = QStringLiteral("/Volumes/Media/A001.mov"))
{
    StoredFileMetadata record;
    record.filePath = path;
    record.sizeBytes = 1234567;
    record.modificationDate = utc(2024, 5, 1, 9, 30, 0);
    record.metadata = MediaMetadata::video(VideoMetadata({.width = 3840, .height = 2160, .frameRate = 25.0,
                                                          .codec = "ProRes 422", .duration = 12.5}));
    record.storedAt = utc(2024, 6, 1, 8, 0, 0);
    record.lastAccessedAt = record.storedAt;
    return record;
}

const char *recordJson = "{'version':1,'filePath':'/Volumes/Media/A001.mov','sizeBytes':1234567,"
                         "'modificationDate':'2024-05-01T09:30:00Z',"
                         "'metadata':{'type':'video','videoData':{'width':3840,'height':2160,'frameRate':25,"
                         "'codec':'ProRes 422','duration':12.5}},"
                         "'storedAt':'2024-06-01T08:00:00Z','lastAccessedAt':'2024-06-01T08:00:00Z'}";

QJsonObject fileWith(const QJsonObject &files)
{
    return QJsonObject{{"version", 1}, {"files", files}, {"storedAt", "2024-06-01T08:00:00Z"}};
}

QJsonObject recordObject(const QString &path, const QString &date)
{
    QJsonObject o = withMember(jsonObject(recordJson), "filePath", path);
    return withMember(o, "modificationDate", date);
}

} // namespace

class TestStoredFileMetadata : public QObject
{
    Q_OBJECT

private slots:
    void recordEncodesItsKeys()
    {
        QCOMPARE(videoRecord().toJson().toObject(), jsonObject(recordJson));
        StoredFileMetadata sizeOnly = videoRecord();
        sizeOnly.metadata.reset();
        const QJsonObject encoded = sizeOnly.toJson().toObject();
        QVERIFY(!encoded.contains("metadata"));
        QCOMPARE(StoredFileMetadata::fromJson(encoded, {}).value(), sizeOnly);
    }

    void recordDecodes_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<bool>("hasMetadata");
        QTest::addColumn<qint64>("version");
        const QJsonObject full = jsonObject(recordJson);
        QTest::newRow("full") << full << true << true << qint64(1);
        QTest::newRow("metadata null is no metadata") << withMember(full, "metadata", QJsonValue::Null) << true << false
                                                      << qint64(1);
        QTest::newRow("metadata missing") << withMember(full, "metadata", QJsonValue::Undefined) << true << false
                                          << qint64(1);
        QTest::newRow("version 0 kept") << withMember(full, "version", 0) << true << true << qint64(0);
        QTest::newRow("version 7 kept") << withMember(full, "version", 7) << true << true << qint64(7);
        QTest::newRow("unknown key ignored") << withMember(full, "laterField", "x") << true << true << qint64(1);
        for (const char *key : {"version", "filePath", "sizeBytes", "modificationDate", "storedAt", "lastAccessedAt"})
            QTest::newRow(qPrintable(QStringLiteral("missing %1").arg(key)))
                << withMember(full, key, QJsonValue::Undefined) << false << false << qint64(0);
        QTest::newRow("size as text") << withMember(full, "sizeBytes", "12") << false << false << qint64(0);
        QTest::newRow("date in another form") << withMember(full, "modificationDate", "2024-05-01 09:30:00") << false
                                              << false << qint64(0);
        QTest::newRow("metadata without payload") << withMember(full, "metadata.videoData", QJsonValue::Undefined)
                                                  << false << false << qint64(0);
    }

    void recordDecodes()
    {
        QFETCH(QJsonObject, json);
        QFETCH(bool, decodes);
        const auto record = StoredFileMetadata::fromJson(json, QStringLiteral("files.x"));
        QCOMPARE(record.has_value(), decodes);
        if (!decodes)
            return;
        QFETCH(bool, hasMetadata);
        QFETCH(qint64, version);
        QCOMPARE(record->metadata.has_value(), hasMetadata);
        QCOMPARE(record->version, version);
        if (hasMetadata)
            QCOMPARE(*record->metadata, *videoRecord().metadata);
    }

    void fractionOfASecondIsLost()
    {
        StoredFileMetadata record = videoRecord();
        record.modificationDate = utc(2024, 5, 1, 9, 30, 0, 750);
        const QByteArray bytes = *sharedJSONEncoder().encode(record);
        const auto back = sharedJSONDecoder().decode<StoredFileMetadata>(bytes);
        QVERIFY(back.has_value());
        QCOMPARE(back->modificationDate, utc(2024, 5, 1, 9, 30, 0));
        QVERIFY(back->modificationDate != record.modificationDate);
    }

    // Sizes must be equal; dates match when less than 1 s apart, so a file
    // date with a fraction still matches the whole-second date read back.
    void matchesFile_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<bool>("matches");
        const QDateTime stored = utc(2024, 5, 1, 9, 30, 0);
        QTest::newRow("same size and date") << qint64(1234567) << stored << true;
        QTest::newRow("fraction of a second later") << qint64(1234567) << stored.addMSecs(999) << true;
        QTest::newRow("fraction of a second earlier") << qint64(1234567) << stored.addMSecs(-999) << true;
        QTest::newRow("one second later") << qint64(1234567) << stored.addMSecs(1000) << false;
        QTest::newRow("one second earlier") << qint64(1234567) << stored.addMSecs(-1000) << false;
        QTest::newRow("size differs by a byte") << qint64(1234568) << stored << false;
        QTest::newRow("no date") << qint64(1234567) << QDateTime() << false;
    }

    void matchesFile()
    {
        QFETCH(qint64, size);
        QFETCH(QDateTime, date);
        QFETCH(bool, matches);
        QCOMPARE(videoRecord().matchesFile(size, date), matches);
    }

    void fileDecodes_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<QStringList>("keys");
        const QJsonObject a = recordObject("/a.mov", "2024-05-01T09:30:00Z");
        const QJsonObject b = recordObject("/b.mov", "2024-05-02T09:30:00Z");
        const QJsonObject two = fileWith({{"/a.mov", a}, {"/b.mov", b}});
        QTest::newRow("two records") << two << true << QStringList{"/a.mov", "/b.mov"};
        QTest::newRow("empty files") << fileWith({}) << true << QStringList{};
        QTest::newRow("file version 7") << withMember(two, "version", 7) << true << QStringList{"/a.mov", "/b.mov"};
        QTest::newRow("unknown outer key") << withMember(two, "later", true) << true
                                           << QStringList{"/a.mov", "/b.mov"};
        QTest::newRow("file version 0") << withMember(two, "version", 0) << true << QStringList{"/a.mov", "/b.mov"};
        QTest::newRow("missing storedAt") << withMember(two, "storedAt", QJsonValue::Undefined) << false
                                          << QStringList{};
        QTest::newRow("missing version") << withMember(two, "version", QJsonValue::Undefined) << false
                                         << QStringList{};
        QTest::newRow("files is an array") << withMember(two, "files", QJsonArray{}) << false << QStringList{};
        QTest::newRow("files missing") << withMember(two, "files", QJsonValue::Undefined) << false << QStringList{};
    }

    void fileDecodes()
    {
        QFETCH(QJsonObject, json);
        QFETCH(bool, decodes);
        QFETCH(QStringList, keys);
        // The tree and the scan of the file's text agree.
        StoredGlobalFileMetadataCache::DecodeReport treeReport, textReport;
        const auto tree = StoredGlobalFileMetadataCache::fromJson(json, {}, &treeReport);
        const auto text = StoredGlobalFileMetadataCache::decodeFile(QJsonDocument(json).toJson(), -1, &textReport);
        QCOMPARE(tree.has_value(), decodes);
        QCOMPARE(text.has_value(), decodes);
        if (!decodes) {
            QCOMPARE(text.error().kind, tree.error().kind);
            return;
        }
        QStringList got = tree->files.keys();
        got.sort();
        QCOMPARE(got, keys);
        QCOMPARE(text->files, tree->files);
        QCOMPARE(text->version, tree->version);
        QCOMPARE(treeReport.recordsInFile, keys.size());
        QCOMPARE(textReport.recordsInFile, keys.size());
        QVERIFY(treeReport.skipped.isEmpty() && textReport.skipped.isEmpty());
    }

    // Keys and values that hold the scan's own delimiters.
    void scanReadsAwkwardText()
    {
        StoredGlobalFileMetadataCache cache;
        cache.storedAt = utc(2024, 6, 1, 8, 0, 0);
        for (const QString &path : {QStringLiteral("/Volumes/a \"quoted\" {x}.mov"), QStringLiteral("/Volumes/b,[c]:d.mov"),
                                    QStringLiteral("/Volumes/촬영 원본/클립.mov"), QStringLiteral("/Volumes/back\\slash.mov")}) {
            StoredFileMetadata record = videoRecord(path);
            record.metadata = MediaMetadata::error(QStringLiteral("failed: \"}\" ] \n\t"));
            cache.files.insert(path, record);
        }
        for (const QByteArray &bytes : {*cache.encodeFile(), QJsonDocument(cache.toJson().toObject()).toJson(QJsonDocument::Indented)}) {
            // Small chunks put every delimiter and escape on a chunk's edge.
            for (qsizetype chunk : {1, 2, 7, 1 << 20}) {
                QBuffer buffer;
                buffer.setData(bytes);
                buffer.open(QIODevice::ReadOnly);
                const auto back = StoredGlobalFileMetadataCache::decodeFile(buffer, -1, nullptr, chunk);
                QVERIFY2(back.has_value(), qPrintable(QString::number(chunk)));
                QCOMPARE(back->files, cache.files);
            }
        }
    }

    void scanRefusesBrokenText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        StoredGlobalFileMetadataCache cache;
        cache.storedAt = utc(2024, 6, 1, 8, 0, 0);
        cache.files.insert("/a.mov", videoRecord("/a.mov"));
        cache.files.insert("/b.mov", videoRecord("/b.mov"));
        const QByteArray whole = *cache.encodeFile();
        for (int cut : {1, 20, int(whole.size() / 2), int(whole.size() - 30), int(whole.size() - 1)})
            QTest::newRow(qPrintable(QStringLiteral("cut at %1").arg(cut))) << whole.left(cut);
        QTest::newRow("text after the object") << whole + " {}";
        QTest::newRow("an array") << QByteArray("[]");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("unclosed string") << QByteArray("{\"version\":1,\"files\":{\"/a.mov");
        QTest::newRow("mismatched brackets") << QByteArray("{\"version\":1,\"files\":{\"/a\":{\"x\":[}}},\"storedAt\":\"2024-06-01T08:00:00Z\"}");
    }

    void scanRefusesBrokenText()
    {
        QFETCH(QByteArray, bytes);
        for (qsizetype chunk : {3, 1 << 20}) {
            QBuffer buffer;
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            const auto file = StoredGlobalFileMetadataCache::decodeFile(buffer, -1, nullptr, chunk);
            QVERIFY(!file.has_value());
            QCOMPARE(file.error().kind, DecodeError::Kind::InvalidJson);
        }
    }

    // One record that does not decode costs that record alone; the file's
    // other records still load.
    void badRecordIsSkipped()
    {
        const QJsonObject a = recordObject("/a.mov", "2024-05-01T09:30:00Z");
        const QJsonObject bad = withMember(recordObject("/b.mov", "2024-05-02T09:30:00Z"), "sizeBytes",
                                           QJsonValue::Undefined);
        StoredGlobalFileMetadataCache::DecodeReport report;
        const auto file = StoredGlobalFileMetadataCache::fromJson(fileWith({{"/a.mov", a}, {"/b.mov", bad}}), {},
                                                                  &report);
        QVERIFY(file.has_value());
        QCOMPARE(file->files.keys(), QStringList{"/a.mov"});
        QCOMPARE(report.skipped.size(), 1);
        QCOMPARE(report.skipped.first().first, QStringLiteral("/b.mov"));
        QCOMPARE(report.skipped.first().second.kind, DecodeError::Kind::MissingKey);
        QCOMPARE(report.skipped.first().second.path, QStringLiteral("files./b.mov.sizeBytes"));
    }

    void keepsTheNewest()
    {
        QJsonObject files;
        for (int i = 0; i < 10; ++i) {
            const QString path = QStringLiteral("/f%1.mov").arg(i);
            files.insert(path, recordObject(path, dateText(utc(2024, 1, 1, 0, 0, 0).addDays(i))));
        }
        // The newest of all does not decode: the next one takes its place.
        files.insert("/f9.mov", withMember(files.value("/f9.mov").toObject(), "storedAt", 5));
        // No readable date: it cannot be ranked and is skipped.
        files.insert("/f0.mov", withMember(files.value("/f0.mov").toObject(), "modificationDate", "soon"));
        StoredGlobalFileMetadataCache::DecodeReport report;
        const auto file = StoredGlobalFileMetadataCache::decodeFile(QJsonDocument(fileWith(files)).toJson(), 3, &report);
        QVERIFY(file.has_value());
        QStringList got = file->files.keys();
        got.sort();
        QCOMPARE(got, (QStringList{"/f6.mov", "/f7.mov", "/f8.mov"}));
        QCOMPARE(report.skipped.size(), 2);
        QCOMPARE(report.recordsInFile, 8);
    }

    void encodedFileReadsBack()
    {
        StoredGlobalFileMetadataCache cache;
        cache.storedAt = utc(2024, 6, 1, 8, 0, 0);
        cache.files.insert("/a \"quoted\".mov", videoRecord("/a \"quoted\".mov"));
        StoredFileMetadata sizeOnly = videoRecord("/b.mov");
        sizeOnly.metadata.reset();
        cache.files.insert("/b.mov", sizeOnly);
        const QByteArray bytes = *cache.encodeFile();
        QVERIFY(!bytes.contains('\n'));
        const QJsonValue parsed = *sharedJSONDecoder().parse(bytes);
        QCOMPARE(parsed.toObject(), cache.toJson().toObject());
        const auto back = StoredGlobalFileMetadataCache::fromJson(parsed, {});
        QVERIFY(back.has_value());
        QCOMPARE(back->files, cache.files);
        QCOMPARE(back->storedAt, cache.storedAt);
        QCOMPARE(back->version, 1);
    }
};

QTEST_GUILESS_MAIN(TestStoredFileMetadata)
#include "tst_storedfilemetadata.moc"
