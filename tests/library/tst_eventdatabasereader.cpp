#include "library/FCPEventDatabase.h"

#include "BusyTimeoutScope.h"
#include "support/BundleBuilder.h"
#include "support/EventDatabaseBuilder.h"
#include "support/EventDatabaseLock.h"
#include "support/KeyedArchiveWriter.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <thread>

using namespace rc;
using namespace rc::FCPMissingReferenceParser;
using platform::ArchivedValue;
using test::EventDatabaseBuilder;
using test::EventMediaRep;

using MetadataEntries = QList<std::pair<QString, ArchivedValue>>;
Q_DECLARE_METATYPE(rc::platform::ArchivedValue)

namespace {

ArchivedValue text(const char *value) { return ArchivedValue::fromString(QString::fromUtf8(value)); }
ArchivedValue number(qint64 value) { return ArchivedValue::fromInteger(value); }
ArchivedValue real(double value) { return ArchivedValue::fromReal(value); }
ArchivedValue list(QList<ArchivedValue> values) { return ArchivedValue::fromArray(std::move(values)); }
QDateTime utc(qint64 seconds) { return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC); }
ArchivedValue date(qint64 seconds) { return ArchivedValue::fromDate(utc(seconds)); }

// One field of a representation as a comparable value; invalid when absent.
template<typename T>
QVariant optionalVariant(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

QVariant fieldOf(const ParsedMediaRep &rep, const QString &field)
{
    if (field == QLatin1String("fileName"))
        return optionalVariant(rep.fileName);
    if (field == QLatin1String("fileSizeBytes"))
        return optionalVariant(rep.fileSizeBytes);
    if (field == QLatin1String("modificationDate"))
        return optionalVariant(rep.modificationDate);
    if (field == QLatin1String("durationSeconds"))
        return optionalVariant(rep.durationSeconds);
    if (field == QLatin1String("codecHint"))
        return optionalVariant(rep.codecHint);
    if (field == QLatin1String("sampleRate"))
        return optionalVariant(rep.sampleRate);
    if (field == QLatin1String("channelCount"))
        return optionalVariant(rep.channelCount);
    return QStringLiteral("unknown field");
}

} // namespace

class TestEventDatabaseReader : public QObject
{
    Q_OBJECT

private slots:
    void findsEventDatabasesInPathOrder();
    void libraryWithoutDatabasesHasNone();
    void fingerprintFollowsSecondsAndSize();
    void metadataKeyFallbacks_data();
    void metadataKeyFallbacks();
    void valueConversions_data();
    void valueConversions();
    void readsRowsAndSkipsUnusableOnes();
    void leavesTheDatabaseUntouched();
    void unreadableDatabasesAreErrors_data();
    void unreadableDatabasesAreErrors();
    void damagePartWayThroughIsAnError();
    void lockedDatabaseIsBusy();
    void lockReleasedWithinTimeoutIsRead();
};

void TestEventDatabaseReader::findsEventDatabasesInPathOrder()
{
    test::TestEnvironment env;
    test::BundleBuilder b(env.root());
    b.event("b event").event("B event").event("A event");
    b.file("Lower/currentversion.fcpevent", 10);               // case differs: not taken
    b.file("A event/Clip.fcpproject/CurrentVersion.fcpevent", 10); // project: ignored
    b.file("A event/Clip.FCPPROJECT/CurrentVersion.fcpevent", 10);
    b.file(".hidden/CurrentVersion.fcpevent", 10);             // hidden: never reached
    b.file("Inside.app/Event/CurrentVersion.fcpevent", 10);    // packages are entered
    QVERIFY2(b.ok(), qPrintable(b.error()));

    const QStringList expected{b.pathOf("A event/CurrentVersion.fcpevent"), b.pathOf("B event/CurrentVersion.fcpevent"),
                               b.pathOf("Inside.app/Event/CurrentVersion.fcpevent"),
                               b.pathOf("b event/CurrentVersion.fcpevent")};
    QCOMPARE(eventDatabaseURLs(b.path()), expected);
}

void TestEventDatabaseReader::libraryWithoutDatabasesHasNone()
{
    test::TestEnvironment env;
    test::BundleBuilder b(env.root());
    b.original("Event", "a.mov", 10);
    QVERIFY(b.ok());
    QVERIFY(eventDatabaseURLs(b.path()).isEmpty());
    QVERIFY(eventDatabaseURLs(env.root() + "/No.fcpbundle").isEmpty());
    QCOMPARE(eventFingerprint({}), QString());
}

void TestEventDatabaseReader::fingerprintFollowsSecondsAndSize()
{
    test::TestEnvironment env;
    const QString a = test::TestEnvironment::writeFile(env.root() + "/A/CurrentVersion.fcpevent", 100);
    const QString b = test::TestEnvironment::writeFile(env.root() + "/B/CurrentVersion.fcpevent", 200);
    const QString gone = env.root() + "/C/CurrentVersion.fcpevent";
    auto setTime = [](const QString &path, const QDateTime &when) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
    };
    setTime(a, QDateTime::fromMSecsSinceEpoch(1'700'000'000'250, Qt::UTC));
    setTime(b, QDateTime::fromMSecsSinceEpoch(1'600'000'000'000, Qt::UTC));

    QCOMPARE(databaseSignature(a), a + "|1700000000|100");
    QCOMPARE(databaseSignature(gone), gone + "|0|0");
    const QString before = eventFingerprint({a, b, gone});
    QCOMPARE(before, a + "|1700000000|100;" + b + "|1600000000|200;" + gone + "|0|0");

    setTime(a, QDateTime::fromMSecsSinceEpoch(1'700'000'000'900, Qt::UTC)); // same second, same size
    QCOMPARE(eventFingerprint({a, b, gone}), before);
    setTime(a, QDateTime::fromMSecsSinceEpoch(1'700'000'001'000, Qt::UTC)); // next second
    QVERIFY(eventFingerprint({a, b, gone}) != before);
    setTime(a, QDateTime::fromMSecsSinceEpoch(1'700'000'000'250, Qt::UTC));
    test::TestEnvironment::writeFile(b, 201);
    setTime(b, QDateTime::fromMSecsSinceEpoch(1'600'000'000'000, Qt::UTC)); // size alone
    QVERIFY(eventFingerprint({a, b, gone}) != before);
}

void TestEventDatabaseReader::metadataKeyFallbacks_data()
{
    QTest::addColumn<MetadataEntries>("metadata");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("expected");

    const QVariant none;
    const QString fsName = "kMDItemFSName", clipName = "com.apple.proapps.clipFileName";
    const QString fsSize = "kMDItemFSSize", dataSize = "com.apple.proapps.dataSize";
    const QString contentDate = "kMDItemContentModificationDate", changeDate = "kMDItemFSContentChangeDate";
    const QString channels = "com.apple.proapps.numberOfAudioChannels", channelCount = "kMDItemAudioChannelCount";

    // Name and date: the first key only when its value has the wanted kind.
    QTest::newRow("name: FS name wins") << MetadataEntries{{fsName, text("a.mov")}, {clipName, text("b.mov")}}
                                        << "fileName" << QVariant("a.mov");
    QTest::newRow("name: FS name a number, clip name used")
        << MetadataEntries{{fsName, number(5)}, {clipName, text("clip.mov")}} << "fileName" << QVariant("clip.mov");
    QTest::newRow("name: clip name alone") << MetadataEntries{{clipName, text("c.mov")}} << "fileName"
                                           << QVariant("c.mov");
    QTest::newRow("name: neither a text") << MetadataEntries{{fsName, number(1)}, {clipName, number(2)}}
                                          << "fileName" << none;
    QTest::newRow("date: content date wins")
        << MetadataEntries{{contentDate, date(1000)}, {changeDate, date(2000)}} << "modificationDate"
        << QVariant(utc(1000));
    QTest::newRow("date: content date a text, change date used")
        << MetadataEntries{{contentDate, text("yesterday")}, {changeDate, date(2000)}} << "modificationDate"
        << QVariant(utc(2000));

    // Size and channels: the first key wins as soon as it is present.
    QTest::newRow("size: FS size wins") << MetadataEntries{{fsSize, number(10)}, {dataSize, number(1000)}}
                                        << "fileSizeBytes" << QVariant(qint64(10));
    QTest::newRow("size: FS size not a number blocks data size")
        << MetadataEntries{{fsSize, text("big")}, {dataSize, number(1000)}} << "fileSizeBytes" << none;
    QTest::newRow("size: FS size absent, data size used") << MetadataEntries{{dataSize, number(1000)}}
                                                          << "fileSizeBytes" << QVariant(qint64(1000));
    QTest::newRow("size: 1234.9 cut toward zero") << MetadataEntries{{fsSize, real(1234.9)}} << "fileSizeBytes"
                                                  << QVariant(qint64(1234));
    QTest::newRow("size: text +42") << MetadataEntries{{fsSize, text("+42")}} << "fileSizeBytes"
                                    << QVariant(qint64(42));
    QTest::newRow("size: text with a leading blank") << MetadataEntries{{fsSize, text(" 42")}} << "fileSizeBytes"
                                                     << none;
    QTest::newRow("channels: first key wins") << MetadataEntries{{channels, number(2)}, {channelCount, number(6)}}
                                              << "channelCount" << QVariant(2);
    QTest::newRow("channels: first key a list blocks the second")
        << MetadataEntries{{channels, list({number(2)})}, {channelCount, number(6)}} << "channelCount" << none;
    QTest::newRow("channels: second key when first missing") << MetadataEntries{{channelCount, text("6")}}
                                                             << "channelCount" << QVariant(6);

    // Single keys with conversions.
    QTest::newRow("duration: text 12.5") << MetadataEntries{{"kMDItemDurationSeconds", text("12.5")}}
                                         << "durationSeconds" << QVariant(12.5);
    QTest::newRow("duration: text with a leading blank")
        << MetadataEntries{{"kMDItemDurationSeconds", text(" 12.5")}} << "durationSeconds" << none;
    QTest::newRow("codecs: list of two texts")
        << MetadataEntries{{"kMDItemCodecs", list({text("avc1"), text("aac")})}} << "codecHint"
        << QVariant("avc1, aac");
    QTest::newRow("codecs: empty list") << MetadataEntries{{"kMDItemCodecs", list({})}} << "codecHint" << none;
    QTest::newRow("codecs: a text and a number")
        << MetadataEntries{{"kMDItemCodecs", list({text("hvc1"), number(3)})}} << "codecHint" << QVariant("hvc1");
    QTest::newRow("sample rate: integer") << MetadataEntries{{"com.apple.proapps.sampleRate", number(48000)}}
                                          << "sampleRate" << QVariant(48000.0);
}

void TestEventDatabaseReader::metadataKeyFallbacks()
{
    QFETCH(MetadataEntries, metadata);
    QFETCH(QString, field);
    QFETCH(QVariant, expected);

    // Through a real archived column, so the archive round trip is covered too.
    const QByteArray blob = test::KeyedArchiveWriter::archive(ArchivedValue::fromStringKeyed(
        {{"md5Seed", text("seed")}, {"metadata", ArchivedValue::fromStringKeyed(metadata)}}));
    const std::optional<ArchivedDictionary> dictionary = unarchiveDictionary(blob);
    QVERIFY(dictionary.has_value());
    const ParsedMediaRep rep = mediaRepFromDictionary(7, *dictionary);
    QCOMPARE(fieldOf(rep, field), expected);
}

void TestEventDatabaseReader::valueConversions_data()
{
    QTest::addColumn<ArchivedValue>("value");
    QTest::addColumn<QVariant>("int64");
    QTest::addColumn<QVariant>("real");

    const QVariant none;
    QTest::newRow("integer") << number(-7) << QVariant(qint64(-7)) << QVariant(-7.0);
    QTest::newRow("negative fraction") << real(-3.7) << QVariant(qint64(-3)) << QVariant(-3.7);
    QTest::newRow("real beyond 64 bits") << real(1e19) << none << QVariant(1e19);
    QTest::newRow("text minimum") << text("-9223372036854775808") << QVariant(qint64(INT64_MIN))
                                  << QVariant(-9223372036854775808.0);
    QTest::newRow("text beyond maximum") << text("9223372036854775808") << none << QVariant(9223372036854775808.0);
    QTest::newRow("empty text") << text("") << none << none;
    QTest::newRow("sign alone") << text("-") << none << none;
    QTest::newRow("trailing blank") << text("42 ") << none << none;
    QTest::newRow("comma decimal is not C locale") << text("1,5") << none << none;
    QTest::newRow("exponent text") << text("1e3") << none << QVariant(1000.0);
    QTest::newRow("date is no number") << date(5) << none << none;
    QTest::newRow("null") << ArchivedValue() << none << none;
}

void TestEventDatabaseReader::valueConversions()
{
    QFETCH(ArchivedValue, value);
    QFETCH(QVariant, int64);
    QFETCH(QVariant, real);
    QCOMPARE(optionalVariant(int64Value(&value)), int64);
    QCOMPARE(optionalVariant(doubleValue(&value)), real);
    QVERIFY(!int64Value(nullptr) && !doubleValue(nullptr) && !stringValue(nullptr));
}

void TestEventDatabaseReader::readsRowsAndSkipsUnusableOnes()
{
    test::TestEnvironment env;
    const QString path = env.root() + "/Lib.fcpbundle/Event/CurrentVersion.fcpevent";

    EventMediaRep full = EventMediaRep::clip("a.mov", 5000, "md5-a");
    full.modified = utc(1'600'000'000);
    full.durationSeconds = 3.5;
    EventMediaRep bare;
    bare.md5Seed = "md5-b";
    bare.projectRelativePath = "Original Media/b.mov";
    bare.withMetadata = false;
    EventMediaRep otherType = EventMediaRep::clip("c.mov", 1);
    otherType.type = "FFAnchoredClip";
    EventMediaRep nullBlob = EventMediaRep::clip("d.mov", 1);
    nullBlob.nullDictionaryData = true;
    EventMediaRep emptyBlob = EventMediaRep::clip("e.mov", 1);
    emptyBlob.rawDictionaryData = QByteArray();
    EventMediaRep listRoot = EventMediaRep::clip("f.mov", 1);
    listRoot.rawDictionaryData = test::KeyedArchiveWriter::archive(list({text("x")}));
    EventMediaRep garbage = EventMediaRep::clip("g.mov", 1);
    garbage.rawDictionaryData = QByteArray("bplist00 not really");
    EventMediaRep metadataWithNumberKey = EventMediaRep::clip("h.mov", 1, "md5-h");
    metadataWithNumberKey.rawDictionaryData = test::KeyedArchiveWriter::archive(ArchivedValue::fromStringKeyed(
        {{"md5Seed", text("md5-h")},
         {"metadata", ArchivedValue::fromDictionary({{number(1), text("x")}, {text("kMDItemFSSize"), number(9)}})}}));

    QVERIFY(EventDatabaseBuilder()
                .add(full)
                .add(otherType)
                .add(nullBlob)
                .add(bare)
                .add(emptyBlob)
                .add(listRoot)
                .add(garbage)
                .add(metadataWithNumberKey)
                .addDanglingCollectionRow()
                .write(path));

    const auto reps = parseMediaReps(path);
    QVERIFY(reps.has_value());
    QCOMPARE(reps->size(), 3);

    const ParsedMediaRep &a = reps->at(0);
    QCOMPARE(a.metadataID, 101);
    QCOMPARE(a.mediaIdentifier, QString("md5-a"));
    QCOMPARE(a.projectRelativePath, QString("Original Media/a.mov"));
    QCOMPARE(a.fileName, QString("a.mov"));
    QCOMPARE(a.fileSizeBytes, qint64(5000));
    QCOMPARE(a.modificationDate, utc(1'600'000'000));
    QCOMPARE(a.durationSeconds, 3.5);

    // No "metadata" entry (or one with a key that is not a text): only the
    // three fields of the dictionary itself.
    for (const ParsedMediaRep &rep : {reps->at(1), reps->at(2)}) {
        QVERIFY(rep.mediaIdentifier.has_value());
        QVERIFY(!rep.fileName && !rep.fileSizeBytes && !rep.modificationDate && !rep.durationSeconds
                && !rep.codecHint && !rep.sampleRate && !rep.channelCount);
    }
    QCOMPARE(reps->at(1).projectRelativePath, QString("Original Media/b.mov"));
    QCOMPARE(reps->at(2).mediaIdentifier, QString("md5-h"));
}

void TestEventDatabaseReader::leavesTheDatabaseUntouched()
{
    test::TestEnvironment env;
    const QString path = env.root() + "/E/CurrentVersion.fcpevent";
    QVERIFY(EventDatabaseBuilder().add(EventMediaRep::clip("a.mov", 1)).write(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    QVERIFY(parseMediaReps(path).has_value());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    QCOMPARE(QDir(env.root() + "/E").entryList(QDir::Files), QStringList{"CurrentVersion.fcpevent"});
}

void TestEventDatabaseReader::unreadableDatabasesAreErrors_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<int>("kind");
    QTest::newRow("no file") << QByteArray() << int(EventDatabaseError::Kind::cannotOpen);
    QTest::newRow("not an SQLite file") << QByteArray(8192, 'z') << int(EventDatabaseError::Kind::unreadable);
    QTest::newRow("SQLite header, garbage after")
        << QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\xff') << int(EventDatabaseError::Kind::unreadable);
}

void TestEventDatabaseReader::unreadableDatabasesAreErrors()
{
    QFETCH(QByteArray, content);
    QFETCH(int, kind);
    test::TestEnvironment env;
    const QString path = env.root() + "/E/CurrentVersion.fcpevent";
    if (!content.isEmpty()) {
        test::TestEnvironment::writeFile(path, 0); // makes the folder
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const auto reps = parseMediaReps(path);
    QVERIFY(!reps.has_value());
    QCOMPARE(int(reps.error().kind), kind);
    QCOMPARE(reps.error().databasePath, path);
    QCOMPARE(QFileInfo::exists(path), !content.isEmpty()); // never created
}

void TestEventDatabaseReader::damagePartWayThroughIsAnError()
{
    test::TestEnvironment env;
    const QString path = env.root() + "/E/CurrentVersion.fcpevent";
    EventDatabaseBuilder builder;
    for (int i = 0; i < 400; ++i) {
        EventMediaRep rep = EventMediaRep::clip(QString("clip %1.mov").arg(i), 1000 + i);
        rep.extraMetadata.append({"padding", ArchivedValue::fromData(QByteArray(600, char('a' + i % 26)))});
        builder.add(rep);
    }
    QVERIFY(builder.write(path));
    const auto whole = parseMediaReps(path);
    QVERIFY(whole.has_value());
    QCOMPARE(whole->size(), 400);

    // Overwrite pages near the end of the file: early rows still read, then
    // SQLite meets the damage.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    const qint64 size = file.size();
    QVERIFY(file.seek(size - 8 * 4096));
    file.write(QByteArray(4 * 4096, '\x5a'));
    file.close();

    const auto damaged = parseMediaReps(path);
    QVERIFY2(!damaged.has_value(), damaged ? qPrintable(QString::number(damaged->size())) : "");
    QCOMPARE(damaged.error().kind, EventDatabaseError::Kind::unreadable);
}

void TestEventDatabaseReader::lockedDatabaseIsBusy()
{
    test::TestEnvironment env;
    const QString path = env.root() + "/E/CurrentVersion.fcpevent";
    QVERIFY(EventDatabaseBuilder().add(EventMediaRep::clip("a.mov", 1)).write(path));
    const test::BusyTimeoutScope shortTimeout;
    test::EventDatabaseLock lock(path);
    QVERIFY(lock.locked());
    const auto reps = parseMediaReps(path);
    QVERIFY(!reps.has_value());
    QCOMPARE(reps.error().kind, EventDatabaseError::Kind::busy);
}

void TestEventDatabaseReader::lockReleasedWithinTimeoutIsRead()
{
    test::TestEnvironment env;
    const QString path = env.root() + "/E/CurrentVersion.fcpevent";
    QVERIFY(EventDatabaseBuilder().add(EventMediaRep::clip("a.mov", 1)).write(path));
    QVERIFY(busyTimeout() >= std::chrono::milliseconds(1000));
    test::EventDatabaseLock lock(path);
    QVERIFY(lock.locked());
    std::thread writer([&lock] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        lock.release();
    });
    const auto reps = parseMediaReps(path);
    writer.join();
    QVERIFY(reps.has_value());
    QCOMPARE(reps->size(), 1);
}

QTEST_GUILESS_MAIN(TestEventDatabaseReader)
#include "tst_eventdatabasereader.moc"
