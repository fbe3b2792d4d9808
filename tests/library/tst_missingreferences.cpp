#include "library/FCPMissingReferences.h"

#include "BusyTimeoutScope.h"
#include "support/BundleBuilder.h"
#include "support/EventDatabaseBuilder.h"
#include "support/EventDatabaseLock.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace rc;
using namespace rc::FCPMissingReferenceParser;
using test::BundleBuilder;
using test::EventDatabaseBuilder;
using test::EventMediaRep;

namespace {

QStringList names(const QList<FCPMediaFile> &files)
{
    QStringList result;
    for (const FCPMediaFile &file : files)
        result.append(file.name);
    return result;
}

void setModified(const QString &path, qint64 secondsSinceEpoch)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::fromSecsSinceEpoch(secondsSinceEpoch, Qt::UTC),
                             QFileDevice::FileModificationTime));
}

QString databaseOf(const BundleBuilder &b, const QString &event)
{
    return b.pathOf(event + "/CurrentVersion.fcpevent");
}

} // namespace

class TestMissingReferences : public QObject
{
    Q_OBJECT

private slots:
    // The cache is the process's: an earlier test's libraries (under random
    // temporary paths) would decide which entry the trim drops.
    void init() { clearParsedFilesForTesting(); }
    void relativePathRules_data();
    void relativePathRules();
    void otherNormalizationFormOfANameIsTheSameFile_data();
    void otherNormalizationFormOfANameIsTheSameFile();
    void recordCarriesWhatTheDatabaseKnows();
    void mediaKindAndSizeText_data();
    void mediaKindAndSizeText();
    void repeatsAreListedOnceAndSortedByName();
    void repeatsDifferingInLetterCaseAreListedOnce_data();
    void repeatsDifferingInLetterCaseAreListedOnce();
    void databaseOutsideAnEventGivesNothing();
    void libraryWithoutDatabasesGivesNothing();
    void unchangedDatabasesAreAnsweredFromTheCache();
    void touchedDatabaseIsReadAgain();
    void damagedDatabaseCostsItsEventOnly();
    void lockedDatabaseIsListedAndNotCached();
    // Fills the cache with paths that outrank every other: keep it last.
    void cacheKeepsThe24PathsThatSortLast();
};

void TestMissingReferences::relativePathRules_data()
{
    QTest::addColumn<std::optional<QString>>("projectRelativePath");
    QTest::addColumn<std::optional<QString>>("fileName");
    QTest::addColumn<QString>("onDisk");    // "", "file", "dangling link"
    QTest::addColumn<QString>("expectedUrl"); // below the event folder; empty: not listed

    const std::optional<QString> none;
    const std::optional<QString> clip = QString("clip.mov");
    QTest::newRow("absent under Original Media") << std::optional<QString>("Original Media/clip.mov") << clip << ""
                                                 << "Original Media/clip.mov";
    QTest::newRow("present file") << std::optional<QString>("Original Media/clip.mov") << clip << "file" << "";
    QTest::newRow("dangling link counts as present")
        << std::optional<QString>("Original Media/clip.mov") << clip << "dangling link" << "";
    QTest::newRow("leading slashes pass, path kept")
        << std::optional<QString>("//Original Media/clip.mov") << clip << "" << "//Original Media/clip.mov";
    QTest::newRow("surrounding blanks pass, path kept")
        << std::optional<QString>(" Original Media/clip.mov\n") << clip << "" << " Original Media/clip.mov\n";
    QTest::newRow("nested folder below Original Media")
        << std::optional<QString>("Original Media/Day 1/clip.mov") << clip << "" << "Original Media/Day 1/clip.mov";
    QTest::newRow("another folder of the event") << std::optional<QString>("Render Files/clip.mov") << clip << ""
                                                 << "";
    QTest::newRow("lower-case original media") << std::optional<QString>("original media/clip.mov") << clip << ""
                                               << "";
    QTest::newRow("empty path with a file name") << std::optional<QString>("") << clip << "" << "";
    QTest::newRow("no path, file name used") << none << clip << "" << "Original Media/clip.mov";
    QTest::newRow("neither path nor name") << none << none << "" << "";
    QTest::newRow("absolute path elsewhere") << std::optional<QString>("/etc/passwd") << clip << "" << "";
    QTest::newRow("escape by dot-dot out of the bundle")
        << std::optional<QString>("Original Media/../../../outside.mov") << clip << "" << "";
    QTest::newRow("escape by dot-dot inside the event")
        << std::optional<QString>("Original Media/sub/../../Render Files/x.mov") << clip << "" << "";
    QTest::newRow("escape by a file name with dot-dot")
        << none << std::optional<QString>("../../../../outside.mov") << "" << "";
}

void TestMissingReferences::relativePathRules()
{
    QFETCH(std::optional<QString>, projectRelativePath);
    QFETCH(std::optional<QString>, fileName);
    QFETCH(QString, onDisk);
    QFETCH(QString, expectedUrl);

    test::TestEnvironment env;
    BundleBuilder b(env.root());
    b.folder("Event/Original Media");
    if (onDisk == "file")
        b.original("Event", "clip.mov", 10);
    else if (onDisk == "dangling link")
        b.originalLink("Event", "clip.mov", env.root() + "/gone/clip.mov");
    QVERIFY2(b.ok(), qPrintable(b.error()));
    EventMediaRep rep = EventMediaRep::clip("clip.mov", 10);
    rep.projectRelativePath = projectRelativePath;
    rep.fileName = fileName;
    QVERIFY(EventDatabaseBuilder().add(rep).writeInto(b.pathOf("Event")));

    const auto missing = findMissingReferences(b.path());
    QVERIFY(missing.isComplete());
    if (expectedUrl.isEmpty()) {
        QVERIFY2(missing.files.isEmpty(), qPrintable(missing.files.isEmpty() ? QString() : missing.files.first().url));
        return;
    }
    QCOMPARE(missing.files.size(), 1);
    QCOMPARE(missing.files.first().url, b.pathOf("Event") + "/" + expectedUrl);
    QCOMPARE(missing.files.first().missing().missingReferenceExpectedRelativePath, expectedUrl);
}

void TestMissingReferences::otherNormalizationFormOfANameIsTheSameFile_data()
{
    QTest::addColumn<QString>("inDatabase");
    QTest::addColumn<QString>("onDisk");
    QTest::addColumn<bool>("missing");

    const QString composed = QString::fromUtf8("Caf\xc3\xa9 \xc3\x85.mov"); // é and Å as one code point each
    const QString decomposed = composed.normalized(QString::NormalizationForm_D);
    QVERIFY(composed != decomposed);
    QTest::newRow("decomposed on disk, composed in the database") << composed << decomposed << false;
    QTest::newRow("composed on disk, decomposed in the database") << decomposed << composed << false;
    QTest::newRow("the same bytes") << composed << composed << false;
    QTest::newRow("accents missing on disk") << composed << QString("Cafe A.mov") << true;
    QTest::newRow("another accent on disk") << composed << QString::fromUtf8("Caf\xc3\xa8 \xc3\x85.mov") << true;
}

void TestMissingReferences::otherNormalizationFormOfANameIsTheSameFile()
{
    QFETCH(QString, inDatabase);
    QFETCH(QString, onDisk);
    QFETCH(bool, missing);

    test::TestEnvironment env;
    BundleBuilder b(env.root());
    b.original("Event", onDisk, 10);
    QVERIFY2(b.ok(), qPrintable(b.error()));
    QVERIFY(EventDatabaseBuilder().add(EventMediaRep::clip(inDatabase, 10)).writeInto(b.pathOf("Event")));

    const auto found = findMissingReferences(b.path());
    QVERIFY(found.isComplete());
    QCOMPARE(names(found.files), missing ? QStringList{inDatabase} : QStringList{});
}

void TestMissingReferences::recordCarriesWhatTheDatabaseKnows()
{
    test::TestEnvironment env;
    BundleBuilder b(env.root());
    b.folder("Event/Original Media");
    QVERIFY(b.ok());
    EventMediaRep rep = EventMediaRep::clip("A001.mov", 2048, "seed-1");
    rep.durationSeconds = 12.5;
    rep.extraMetadata = {{"kMDItemCodecs", platform::ArchivedValue::fromArray({platform::ArchivedValue::fromString("apcn")})},
                         {"com.apple.proapps.sampleRate", platform::ArchivedValue::fromInteger(48000)},
                         {"com.apple.proapps.numberOfAudioChannels", platform::ArchivedValue::fromInteger(2)}};
    QVERIFY(EventDatabaseBuilder().add(rep).writeInto(b.pathOf("Event")));

    const auto missing = findMissingReferences(b.path());
    QVERIFY(missing.isComplete());
    QCOMPARE(missing.files.size(), 1);
    const FCPMediaFile &file = missing.files.first();
    QVERIFY(!file.id.isNull());
    QCOMPARE(file.name, QString("A001.mov"));
    QCOMPARE(file.sizeBytes, qint64(2048));
    QCOMPARE(file.mediaType, MediaKind::video);
    QVERIFY(file.isSymlink);
    QVERIFY(file.isMissingReference);
    QVERIFY(!file.symlinkTarget && !file.modificationDate && !file.creationDate);
    QCOMPARE(file.missing().missingReferenceMediaIdentifier, QString("seed-1"));
    QCOMPARE(file.missing().missingReferenceEventDatabasePath, databaseOf(b, "Event"));
    QCOMPARE(file.missing().missingReferenceMetadataID, qint64(101));
    QCOMPARE(file.missing().missingReferenceLibraryPath, b.path());
    QCOMPARE(file.missing().expectedDurationSeconds, 12.5);
    QCOMPARE(file.missing().expectedCodecHint, QString("apcn"));
    QCOMPARE(file.missing().expectedSampleRate, 48000.0);
    QCOMPARE(file.missing().expectedChannelCount, qint64(2));
}

void TestMissingReferences::mediaKindAndSizeText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<std::optional<qint64>>("size");
    QTest::addColumn<MediaKind>("kind");
    QTest::addColumn<QString>("sizeText"); // "?" or a text with a blank
    QTest::newRow("mov, 1500 bytes") << "a.mov" << std::optional<qint64>(1500) << MediaKind::video << "with blank";
    QTest::newRow("MP3 in capitals") << "b.MP3" << std::optional<qint64>(999) << MediaKind::audio << "with blank";
    QTest::newRow("braw") << "c.braw" << std::optional<qint64>(1) << MediaKind::video << "with blank";
    QTest::newRow("jpg") << "d.jpg" << std::optional<qint64>(0) << MediaKind::image << "?";
    QTest::newRow("psd, no size") << "e.psd" << std::optional<qint64>() << MediaKind::image << "?";
    QTest::newRow("no extension") << "f" << std::optional<qint64>(5) << MediaKind::image << "with blank";
}

void TestMissingReferences::mediaKindAndSizeText()
{
    QFETCH(QString, name);
    QFETCH(std::optional<qint64>, size);
    QFETCH(MediaKind, kind);
    QFETCH(QString, sizeText);
    test::TestEnvironment env;
    BundleBuilder b(env.root());
    b.folder("Event");
    EventMediaRep rep = EventMediaRep::clip(name, 0);
    rep.sizeBytes = size;
    QVERIFY(EventDatabaseBuilder().add(rep).writeInto(b.pathOf("Event")));

    const auto records = parseEventDatabase(databaseOf(b, "Event"));
    QVERIFY(records.has_value());
    QCOMPARE(records->size(), 1);
    QCOMPARE(records->first().mediaType, kind);
    QCOMPARE(records->first().sizeBytes, size && *size > 0 ? *size : (size ? 0 : -1));
    // The size text comes from the shared formatter in the user's locale; pin
    // the rules around it: "?" below one byte, a blank before the unit.
    if (sizeText == "?")
        QCOMPARE(records->first().size, sizeText);
    else
        QVERIFY2(records->first().size.contains(' '), qPrintable(records->first().size));
}

void TestMissingReferences::repeatsAreListedOnceAndSortedByName()
{
    test::TestEnvironment env;
    BundleBuilder b(env.root());
    b.folder("A").folder("B");
    QVERIFY(b.ok());
    EventDatabaseBuilder a;
    a.add(EventMediaRep::clip("b-clip.mov", 10, "same"))
        .add(EventMediaRep::clip("Zebra.mov", 10))
        .add(EventMediaRep::clip("apple.mov", 10))
        .add(EventMediaRep::clip("b-clip.mov", 10, "other seed")); // another identifier: kept
    QVERIFY(a.writeInto(b.pathOf("A")));
    // The same media in a second event: same identifier, identity and relative path.
    QVERIFY(EventDatabaseBuilder().add(EventMediaRep::clip("b-clip.mov", 10, "same")).writeInto(b.pathOf("B")));

    const auto missing = findMissingReferences(b.path());
    QVERIFY(missing.isComplete());
    QCOMPARE(names(missing.files), (QStringList{"apple.mov", "b-clip.mov", "b-clip.mov", "Zebra.mov"}));
    // Equal names keep their order, and the first of a repeat is the one kept.
    QCOMPARE(missing.files.at(1).missing().missingReferenceMediaIdentifier, QString("same"));
    QCOMPARE(missing.files.at(1).missing().missingReferenceEventDatabasePath, databaseOf(b, "A"));
    QCOMPARE(missing.files.at(2).missing().missingReferenceMediaIdentifier, QString("other seed"));
}

void TestMissingReferences::repeatsDifferingInLetterCaseAreListedOnce_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("listed");
    QTest::newRow("the file name in other letter case") << "Original Media/Clip.mov" << "Original Media/clip.mov" << 1;
    QTest::newRow("a folder in other letter case") << "Original Media/Day/clip.mov" << "Original Media/DAY/clip.mov"
                                                   << 1;
    QTest::newRow("another folder is another place") << "Original Media/A/clip.mov" << "Original Media/B/clip.mov"
                                                     << 2;
}

void TestMissingReferences::repeatsDifferingInLetterCaseAreListedOnce()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(int, listed);
    test::TestEnvironment env;
    BundleBuilder b(env.root());
    b.folder("A");
    QVERIFY(b.ok());
    // One media item, its identity (name and size) the same but for case.
    EventMediaRep one = EventMediaRep::clip("clip.mov", 10, "same");
    one.projectRelativePath = first;
    EventMediaRep other = one;
    other.projectRelativePath = second;
    QVERIFY(EventDatabaseBuilder().add(one).add(other).writeInto(b.pathOf("A")));

    const auto missing = findMissingReferences(b.path());
    QVERIFY(missing.isComplete());
    QCOMPARE(missing.files.size(), listed);
    QCOMPARE(missing.files.first().missing().missingReferenceExpectedRelativePath, first);
}

void TestMissingReferences::databaseOutsideAnEventGivesNothing()
{
    test::TestEnvironment env;
    BundleBuilder b(env.root());
    b.folder("Event/Deeper");
    QVERIFY(b.ok());
    QVERIFY(EventDatabaseBuilder().add(EventMediaRep::clip("a.mov", 1)).writeInto(b.pathOf("Event/Deeper")));
    const auto missing = findMissingReferences(b.path());
    QVERIFY(missing.isComplete());
    QVERIFY(missing.files.isEmpty());

    // Not a bundle at all two levels up.
    const QString loose = env.root() + "/Folder/Event";
    QVERIFY(EventDatabaseBuilder().add(EventMediaRep::clip("a.mov", 1)).writeInto(loose));
    const auto records = parseEventDatabase(loose + "/CurrentVersion.fcpevent");
    QVERIFY(records.has_value() && records->isEmpty());
}

void TestMissingReferences::libraryWithoutDatabasesGivesNothing()
{
    test::TestEnvironment env;
    BundleBuilder b(env.root());
    b.original("Event", "a.mov", 10);
    QVERIFY(b.ok());
    const auto missing = findMissingReferences(b.path());
    QVERIFY(missing.isComplete() && missing.files.isEmpty());
    QVERIFY(!cachedParsedFiles(b.path(), QString()));
}

void TestMissingReferences::unchangedDatabasesAreAnsweredFromTheCache()
{
    test::TestEnvironment env;
    BundleBuilder b(env.root());
    b.folder("Event/Original Media");
    QVERIFY(b.ok());
    QVERIFY(EventDatabaseBuilder()
                .add(EventMediaRep::clip("a.mov", 10))
                .add(EventMediaRep::clip("b.mov", 10))
                .writeInto(b.pathOf("Event")));
    const QString database = databaseOf(b, "Event");
    setModified(database, 1'700'000'000);

    const auto first = findMissingReferences(b.path());
    QVERIFY(first.isComplete());
    QCOMPARE(names(first.files), (QStringList{"a.mov", "b.mov"}));

    // Same size, same second, content destroyed: only a cache hit still answers.
    const qint64 size = QFileInfo(database).size();
    test::TestEnvironment::writeFile(database, size, 'q');
    setModified(database, 1'700'000'000);
    // The file restored on disk leaves the list: the test on disk runs again.
    b.original("Event", "a.mov", 10);
    const auto second = findMissingReferences(b.path());
    QVERIFY(second.isComplete());
    QCOMPARE(names(second.files), QStringList{"b.mov"});
}

void TestMissingReferences::touchedDatabaseIsReadAgain()
{
    test::TestEnvironment env;
    BundleBuilder b(env.root());
    b.folder("A").folder("B");
    QVERIFY(EventDatabaseBuilder().add(EventMediaRep::clip("a.mov", 10)).writeInto(b.pathOf("A")));
    QVERIFY(EventDatabaseBuilder().add(EventMediaRep::clip("b.mov", 10)).writeInto(b.pathOf("B")));
    setModified(databaseOf(b, "A"), 1'700'000'000);
    setModified(databaseOf(b, "B"), 1'700'000'000);
    QCOMPARE(names(findMissingReferences(b.path()).files), (QStringList{"a.mov", "b.mov"}));

    QVERIFY(EventDatabaseBuilder()
                .add(EventMediaRep::clip("b.mov", 10))
                .add(EventMediaRep::clip("c.mov", 10))
                .writeInto(b.pathOf("B")));
    setModified(databaseOf(b, "B"), 1'700'000'001);
    QCOMPARE(names(findMissingReferences(b.path()).files), (QStringList{"a.mov", "b.mov", "c.mov"}));
}

void TestMissingReferences::damagedDatabaseCostsItsEventOnly()
{
    test::TestEnvironment env;
    BundleBuilder b(env.root());
    // B sorts between the two good events, so a reading that stopped at the
    // first failure would also lose C.
    b.folder("A").event("B", QByteArray(4096, 'x')).folder("C"); // B's database is no database
    QVERIFY(b.ok());
    QVERIFY(EventDatabaseBuilder().add(EventMediaRep::clip("a.mov", 10)).writeInto(b.pathOf("A")));
    QVERIFY(EventDatabaseBuilder().add(EventMediaRep::clip("c.mov", 10)).writeInto(b.pathOf("C")));

    const auto missing = findMissingReferences(b.path());
    QCOMPARE(names(missing.files), (QStringList{"a.mov", "c.mov"}));
    QVERIFY(!missing.isComplete());
    QCOMPARE(missing.failedDatabases.size(), 1);
    QCOMPARE(missing.failedDatabases.first().kind, EventDatabaseError::Kind::unreadable);
    QCOMPARE(missing.failedDatabases.first().databasePath, databaseOf(b, "B"));
    const QString fingerprint = eventFingerprint(eventDatabaseURLs(b.path()));
    QVERIFY(!cachedParsedFiles(b.path(), fingerprint));

    // Once the database is sound again (same name, so only its content could
    // tell), the library is read in full.
    QVERIFY(EventDatabaseBuilder().add(EventMediaRep::clip("b.mov", 10)).writeInto(b.pathOf("B")));
    const auto repaired = findMissingReferences(b.path());
    QVERIFY(repaired.isComplete());
    QCOMPARE(names(repaired.files), (QStringList{"a.mov", "b.mov", "c.mov"}));
}

void TestMissingReferences::lockedDatabaseIsListedAndNotCached()
{
    test::TestEnvironment env;
    BundleBuilder b(env.root());
    b.folder("A");
    QVERIFY(EventDatabaseBuilder().add(EventMediaRep::clip("a.mov", 10)).writeInto(b.pathOf("A")));
    const QString database = databaseOf(b, "A");

    test::EventDatabaseLock lock(database);
    QVERIFY(lock.locked());
    const test::BusyTimeoutScope shortTimeout;
    const auto locked = findMissingReferences(b.path());
    lock.release();

    QVERIFY(locked.files.isEmpty());
    QCOMPARE(locked.failedDatabases.size(), 1);
    QCOMPARE(locked.failedDatabases.first().kind, EventDatabaseError::Kind::busy);
    // The lock came and went without changing the file: had the failure been
    // cached as "nothing missing", this call would say so.
    QCOMPARE(names(findMissingReferences(b.path()).files), QStringList{"a.mov"});
}

void TestMissingReferences::cacheKeepsThe24PathsThatSortLast()
{
    test::TestEnvironment env;
    BundleBuilder b(env.root());
    b.folder("A");
    QVERIFY(EventDatabaseBuilder().add(EventMediaRep::clip("a.mov", 10)).writeInto(b.pathOf("A")));
    const QString fingerprint = eventFingerprint(eventDatabaseURLs(b.path()));

    // 24 paths that sort after every absolute path ("~" follows "/").
    for (int i = 0; i < kParserCacheLimit; ++i)
        storeParsedFiles(QString("~library %1").arg(i, 2, 10, QChar('0')), "fp", {});
    QVERIFY(cachedParsedFiles("~library 00", "fp"));

    QCOMPARE(names(findMissingReferences(b.path()).files), QStringList{"a.mov"});
    QVERIFY(!cachedParsedFiles(b.path(), fingerprint)); // stored, then trimmed at once
    for (int i = 0; i < kParserCacheLimit; ++i)
        QVERIFY(cachedParsedFiles(QString("~library %1").arg(i, 2, 10, QChar('0')), "fp"));

    // A 25th path sorting after all of them pushes out the first.
    storeParsedFiles("~~last", "fp", {});
    QVERIFY(cachedParsedFiles("~~last", "fp"));
    QVERIFY(!cachedParsedFiles("~library 00", "fp"));
    QVERIFY(cachedParsedFiles("~library 01", "fp"));
    QVERIFY(!cachedParsedFiles("~~last", "other fingerprint"));
}

QTEST_GUILESS_MAIN(TestMissingReferences)
#include "tst_missingreferences.moc"
