#include "model/FCPMediaFile.h"
#include "core/JsonCoding.h"
#include "model/FileSizeFormat.h"

#include <QJsonDocument>
#include <QtTest>

using namespace rc;

namespace {

const QString kId = QStringLiteral("6F1C2E4A-9B3D-4C5E-8F70-1A2B3C4D5E6F");

// JSON written with single quotes, to keep the tables readable.
QJsonObject parsed(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json).replace('\'', '"')).object();
}

// The smallest record a store may hold: every optional member absent.
QJsonObject minimalJson()
{
    return parsed("{'id':'6F1C2E4A-9B3D-4C5E-8F70-1A2B3C4D5E6F',"
        "'url':'file:///Volumes/Media/Lib.fcpbundle/Ev/Original%20Media/A%20001.mov',"
        "'name':'A 001.mov','size':'1.2 MB','sizeBytes':1234567,"
        "'mediaType':{'video':{}},'isSymlink':false,'isMissingReference':false}");
}

FCPMediaFile missingReference()
{
    FCPMediaFile f;
    f.id = QUuid::fromString(kId);
    f.url = QStringLiteral("/Volumes/Media/Lib.fcpbundle/Ev/Original Media/B.wav");
    f.name = QStringLiteral("B.wav");
    f.size = QStringLiteral("?");
    f.sizeBytes = -1;
    f.mediaType = MediaKind::audio;
    f.isSymlink = true;
    f.modificationDate = QDateTime(QDate(2024, 5, 1), QTime(9, 30, 0), Qt::UTC);
    f.creationDate = QDateTime(QDate(2023, 1, 2), QTime(3, 4, 5), Qt::UTC);
    f.isMissingReference = true;
    f.editMissing().missingReferenceMediaIdentifier = QStringLiteral("media-7");
    f.editMissing().missingReferenceExpectedRelativePath = QStringLiteral("Original Media/B.wav");
    f.editMissing().missingReferenceEventDatabasePath = QStringLiteral("/Volumes/Media/Lib.fcpbundle/Ev/CurrentVersion.fcpevent");
    f.editMissing().missingReferenceMetadataID = 42;
    f.editMissing().missingReferenceLibraryPath = QStringLiteral("/Volumes/Media/Lib.fcpbundle");
    f.editMissing().expectedDurationSeconds = 12.5;
    f.editMissing().expectedCodecHint = QStringLiteral("lpcm");
    f.editMissing().expectedSampleRate = 48000.0;
    f.editMissing().expectedChannelCount = 2;
    return f;
}

void compareRecords(const FCPMediaFile &a, const FCPMediaFile &b)
{
    QCOMPARE(a.id, b.id);
    QCOMPARE(a.url, b.url);
    QCOMPARE(a.name, b.name);
    QCOMPARE(a.size, b.size);
    QCOMPARE(a.sizeBytes, b.sizeBytes);
    QCOMPARE(a.mediaType, b.mediaType);
    QCOMPARE(a.isSymlink, b.isSymlink);
    QCOMPARE(a.symlinkTarget, b.symlinkTarget);
    QCOMPARE(a.modificationDate, b.modificationDate);
    QCOMPARE(a.creationDate, b.creationDate);
    QCOMPARE(a.isMissingReference, b.isMissingReference);
    QCOMPARE(a.missing().missingReferenceMediaIdentifier, b.missing().missingReferenceMediaIdentifier);
    QCOMPARE(a.missing().missingReferenceExpectedRelativePath, b.missing().missingReferenceExpectedRelativePath);
    QCOMPARE(a.missing().missingReferenceEventDatabasePath, b.missing().missingReferenceEventDatabasePath);
    QCOMPARE(a.missing().missingReferenceMetadataID, b.missing().missingReferenceMetadataID);
    QCOMPARE(a.missing().missingReferenceLibraryPath, b.missing().missingReferenceLibraryPath);
    QCOMPARE(a.missing().expectedDurationSeconds, b.missing().expectedDurationSeconds);
    QCOMPARE(a.missing().expectedCodecHint, b.missing().expectedCodecHint);
    QCOMPARE(a.missing().expectedSampleRate, b.missing().expectedSampleRate);
    QCOMPARE(a.missing().expectedChannelCount, b.missing().expectedChannelCount);
}

} // namespace

class TestFCPMediaFile : public QObject
{
    Q_OBJECT

private slots:
    void minimalRecordHasExactlyEightMembers()
    {
        auto decoded = FCPMediaFile::fromJson(minimalJson(), {});
        QVERIFY(decoded);
        QCOMPARE(decoded->url, QStringLiteral("/Volumes/Media/Lib.fcpbundle/Ev/Original Media/A 001.mov"));
        QCOMPARE(decoded->toJson().toObject(), minimalJson());
    }

    void fullRecordGoldenAndRoundTrip()
    {
        const QJsonObject golden = parsed("{'id':'6F1C2E4A-9B3D-4C5E-8F70-1A2B3C4D5E6F',"
            "'url':'file:///Volumes/Media/Lib.fcpbundle/Ev/Original%20Media/B.wav',"
            "'name':'B.wav','size':'?','sizeBytes':-1,'mediaType':{'audio':{}},'isSymlink':true,"
            "'modificationDate':'2024-05-01T09:30:00Z','creationDate':'2023-01-02T03:04:05Z',"
            "'isMissingReference':true,'missingReferenceMediaIdentifier':'media-7',"
            "'missingReferenceExpectedRelativePath':'Original Media/B.wav',"
            "'missingReferenceEventDatabasePath':'/Volumes/Media/Lib.fcpbundle/Ev/CurrentVersion.fcpevent',"
            "'missingReferenceMetadataID':42,'missingReferenceLibraryPath':'/Volumes/Media/Lib.fcpbundle',"
            "'expectedDurationSeconds':12.5,'expectedCodecHint':'lpcm','expectedSampleRate':48000,"
            "'expectedChannelCount':2}");
        const FCPMediaFile record = missingReference();
        QCOMPARE(record.toJson().toObject(), golden);

        auto bytes = json::sharedJSONEncoder().encode(record);
        QVERIFY(bytes);
        auto back = json::sharedJSONDecoder().decode<FCPMediaFile>(*bytes);
        QVERIFY(back);
        compareRecords(*back, record);
    }

    void nonAsciiPathsSurviveAsFileURLs()
    {
        FCPMediaFile f = missingReference();
        f.url = QStringLiteral("/Volumes/미디어/촬영 #1/a%b?.mov");
        auto back = FCPMediaFile::fromJson(f.toJson(), {});
        QVERIFY(back);
        QCOMPARE(back->url, f.url);
        QVERIFY(f.toJson().toObject().value("url").toString().startsWith("file:///Volumes/"));
    }

    void decoding_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QJsonValue>("value"); // Undefined: member removed
        QTest::addColumn<bool>("decodes");

        const QJsonValue absent(QJsonValue::Undefined);
        const QJsonValue null(QJsonValue::Null);
        QTest::newRow("isMissingReference absent reads false") << "isMissingReference" << absent << true;
        QTest::newRow("isMissingReference null reads false") << "isMissingReference" << null << true;
        QTest::newRow("isMissingReference wrong type") << "isMissingReference" << QJsonValue("yes") << false;
        QTest::newRow("size absent") << "size" << absent << false;
        QTest::newRow("isSymlink absent") << "isSymlink" << absent << false;
        QTest::newRow("id null") << "id" << null << false;
        QTest::newRow("id not a UUID") << "id" << QJsonValue("nope") << false;
        QTest::newRow("url absent") << "url" << absent << false;
        QTest::newRow("url not a file URL") << "url" << QJsonValue("https://example.com/a.mov") << false;
        QTest::newRow("url folder form with trailing slash") << "url" << QJsonValue("file:///Volumes/Media/A/") << true;
        QTest::newRow("sizeBytes wrong type") << "sizeBytes" << QJsonValue("12") << false;
        QTest::newRow("sizeBytes with a fraction") << "sizeBytes" << QJsonValue(1.5) << false;
        QTest::newRow("mediaType names no case") << "mediaType" << QJsonValue(QJsonObject{{"film", QJsonObject{}}}) << false;
        QTest::newRow("mediaType as bare text") << "mediaType" << QJsonValue("video") << false;
        QTest::newRow("symlinkTarget null reads none") << "symlinkTarget" << null << true;
        QTest::newRow("symlinkTarget wrong type") << "symlinkTarget" << QJsonValue(3) << false;
        QTest::newRow("modificationDate not ISO") << "modificationDate" << QJsonValue("yesterday") << false;
        QTest::newRow("metadata id null reads none") << "missingReferenceMetadataID" << null << true;
        QTest::newRow("expectedSampleRate wrong type") << "expectedSampleRate" << QJsonValue(true) << false;
        QTest::newRow("extra member ignored") << "somethingElse" << QJsonValue(1) << true;
    }
    void decoding()
    {
        QFETCH(QString, member);
        QFETCH(QJsonValue, value);
        QFETCH(bool, decodes);
        QJsonObject object = minimalJson();
        if (value.isUndefined())
            object.remove(member);
        else
            object.insert(member, value);
        auto decoded = FCPMediaFile::fromJson(object, QStringLiteral("files[0]"));
        QCOMPARE(bool(decoded), decodes);
        if (!decoded) {
            QVERIFY(decoded.error().path.startsWith(QStringLiteral("files[0].") + member));
            return;
        }
        QCOMPARE(decoded->isMissingReference, false);
        QVERIFY(!decoded->symlinkTarget);
        QVERIFY(!decoded->missing().missingReferenceMetadataID);
        QCOMPARE(decoded->url.endsWith(u'/'), false);
        // Absent and null options are written back as absent, never as null.
        const QJsonObject again = decoded->toJson().toObject();
        QCOMPARE(again.size(), 8);
        QVERIFY(!again.contains(QStringLiteral("somethingElse")));
    }

    void withUpdatedSizeKeepsEverythingElse()
    {
        const FCPMediaFile old = missingReference();
        const FCPMediaFile updated = old.withUpdatedSize(2048);
        QCOMPARE(updated.sizeBytes, qint64(2048));
        QCOMPARE(updated.size, formatFileSize(2048));
        QCOMPARE(updated.modificationDate, old.modificationDate);
        FCPMediaFile expected = old;
        expected.sizeBytes = 2048;
        expected.size = formatFileSize(2048);
        compareRecords(updated, expected);

        const QDateTime newDate(QDate(2025, 2, 3), QTime(4, 5, 6), Qt::UTC);
        QCOMPARE(old.withUpdatedSize(0, newDate).modificationDate, std::optional(newDate));
        // No "0 KB" special case here: the formatter's own text for zero.
        QCOMPARE(old.withUpdatedSize(0).size, formatFileSize(0));
    }

    void withSymlinkTargetKeepsSizeAndDates()
    {
        FCPMediaFile original = missingReference();
        original.isSymlink = false;
        original.isMissingReference = false;
        original.sizeBytes = 5000;
        original.size = QStringLiteral("5 KB");
        const FCPMediaFile linked = original.withSymlinkTarget(QStringLiteral("/Volumes/Backup/B.wav"));
        QVERIFY(linked.isSymlink);
        QCOMPARE(linked.symlinkTarget, std::optional(QStringLiteral("/Volumes/Backup/B.wav")));
        FCPMediaFile expected = original;
        expected.isSymlink = true;
        expected.symlinkTarget = QStringLiteral("/Volumes/Backup/B.wav");
        compareRecords(linked, expected);

        const FCPMediaFile none = linked.withSymlinkTarget(std::nullopt);
        QVERIFY(none.isSymlink);
        QVERIFY(!none.symlinkTarget);
        QCOMPARE(none.sizeBytes, qint64(5000));
        QCOMPARE(none.creationDate, original.creationDate);
    }


    // The details are held apart and shared by copies: a change to one copy
    // must not reach the others.
    void missingReferenceDetailsBelongToEachCopy()
    {
        const FCPMediaFile original = missingReference();
        FCPMediaFile copy = original;
        copy.editMissing().missingReferenceMediaIdentifier = QStringLiteral("media-8");
        copy.editMissing().expectedChannelCount = 6;
        QCOMPARE(original.missing().missingReferenceMediaIdentifier, std::optional(QStringLiteral("media-7")));
        QCOMPARE(original.missing().expectedChannelCount, std::optional(qint64(2)));
        QCOMPARE(copy.missing().missingReferenceMediaIdentifier, std::optional(QStringLiteral("media-8")));
        QCOMPARE(copy.missing().expectedCodecHint, original.missing().expectedCodecHint);

        // A record without details, copied before one is set.
        FCPMediaFile plain;
        const FCPMediaFile before = plain;
        plain.editMissing().expectedSampleRate = 44100.0;
        QVERIFY(!before.missing().expectedSampleRate);
        QVERIFY(!before.toJson().toObject().contains(QStringLiteral("expectedSampleRate")));
        QCOMPARE(plain.toJson().toObject().value(QStringLiteral("expectedSampleRate")).toDouble(), 44100.0);
    }
    void compareOptionalDates_data()
    {
        QTest::addColumn<std::optional<QDateTime>>("a");
        QTest::addColumn<std::optional<QDateTime>>("b");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<int>("expected"); // -1 none, 0 false, 1 true
        const std::optional<QDateTime> none;
        const std::optional<QDateTime> early = QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
        const std::optional<QDateTime> late = QDateTime(QDate(2021, 1, 1), QTime(0, 0), Qt::UTC);
        QTest::newRow("both missing") << none << none << true << -1;
        QTest::newRow("both missing, descending") << none << none << false << -1;
        QTest::newRow("equal dates") << early << early << true << -1;
        QTest::newRow("equal dates, descending") << early << early << false << -1;
        QTest::newRow("missing a goes first ascending") << none << late << true << 1;
        QTest::newRow("missing a goes last descending") << none << late << false << 0;
        QTest::newRow("missing b") << late << none << true << 0;
        QTest::newRow("earlier first ascending") << early << late << true << 1;
        QTest::newRow("later first descending") << early << late << false << 0;
        QTest::newRow("later a descending") << late << early << false << 1;
    }
    void compareOptionalDates()
    {
        QFETCH(std::optional<QDateTime>, a);
        QFETCH(std::optional<QDateTime>, b);
        QFETCH(bool, ascending);
        QFETCH(int, expected);
        const std::optional<bool> result = rc::compareOptionalDates(a, b, ascending);
        QCOMPARE(result.has_value() ? int(*result) : -1, expected);
    }
};

QTEST_GUILESS_MAIN(TestFCPMediaFile)
#include "tst_fcpmediafile.moc"
