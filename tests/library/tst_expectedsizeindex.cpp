#include "library/FCPExpectedSizeIndex.h"

#include "BusyTimeoutScope.h"
#include "support/BundleBuilder.h"
#include "support/EventDatabaseBuilder.h"
#include "support/EventDatabaseLock.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QTest>

using namespace rc;
using namespace rc::FCPMissingReferenceParser;
using test::BundleBuilder;
using test::EventDatabaseBuilder;
using test::EventMediaRep;

namespace {

QDateTime utc(qint64 seconds) { return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC); }

EventMediaRep rep(const QString &relativePath, std::optional<qint64> size, std::optional<double> duration = {},
                  std::optional<QDateTime> modified = {})
{
    EventMediaRep r;
    r.projectRelativePath = relativePath;
    r.fileName = relativePath.section('/', -1);
    r.sizeBytes = size;
    r.durationSeconds = duration;
    r.modified = modified;
    return r;
}

void setModified(const QString &path, qint64 secondsSinceEpoch)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(utc(secondsSinceEpoch), QFileDevice::FileModificationTime));
}

// "Café Å.mov" with é and Å as one code point each, and the same name
// decomposed (a letter followed by its combining accent), as a Mac writes it.
QString composedName() { return QString::fromUtf8("Caf\xc3\xa9 \xc3\x85.mov"); }
QString decomposedName() { return composedName().normalized(QString::NormalizationForm_D); }
QString composedOther() { return QString::fromUtf8("\xc3\x85ngstr\xc3\xb6m.mov"); }
QString decomposedOther() { return composedOther().normalized(QString::NormalizationForm_D); }

QString deepPath(const QString &start, int levels)
{
    QString path = start;
    // start is level 1 and the file the last level
    for (int i = 1; i < levels - 1; ++i)
        path += QString("/d%1").arg(i);
    return path + "/file.mov";
}

} // namespace

class TestExpectedSizeIndex : public QObject
{
    Q_OBJECT

private slots:
    void lookupKeys_data();
    void lookupKeys();
    void expectedValues_data();
    void expectedValues();
    void libraryWithoutDatabasesIsEmptyAndUncached();
    void touchedDatabaseRebuildsTheIndex();
    void lockedDatabaseIsLeftOutAndNotCached();
    // Fills the cache with paths that outrank every other: keep it last.
    void cacheKeepsThe24PathsThatSortLast();

private:
    void buildFixture(BundleBuilder &b);
};

void TestExpectedSizeIndex::lookupKeys_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("hasKeys");
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("relative");

    const QString lib = "/v/Lib.fcpbundle";
    QTest::newRow("media file") << lib + "/Day 1/Original Media/a.mov" << true << lib << "Day 1"
                                << "Original Media/a.mov";
    QTest::newRow("directly inside the bundle") << lib + "/Settings.plist" << true << lib << "Settings.plist" << "";
    QTest::newRow("dot components standardized")
        << lib + "/Day 1/./Original Media/x/../a.mov" << true << lib << "Day 1" << "Original Media/a.mov";
    QTest::newRow("extension in capitals") << "/v/LIB.FCPBUNDLE/E/a.mov" << true << "/v/LIB.FCPBUNDLE" << "E"
                                           << "a.mov";
    QTest::newRow("innermost bundle wins") << "/v/Outer.fcpbundle/Inner.fcpbundle/E/a.mov" << true
                                           << "/v/Outer.fcpbundle/Inner.fcpbundle" << "E" << "a.mov";
    QTest::newRow("64 levels below") << deepPath(lib + "/E", 64) << true << lib << "E"
                                     << "";
    QTest::newRow("65 levels below") << deepPath(lib + "/E", 65) << false << "" << "" << "";
    QTest::newRow("outside any bundle") << "/v/Media/a.mov" << false << "" << "" << "";
    QTest::newRow("the bundle itself") << lib << false << "" << "" << "";
    QTest::newRow("root") << "/" << false << "" << "" << "";
}

void TestExpectedSizeIndex::lookupKeys()
{
    QFETCH(QString, path);
    QFETCH(bool, hasKeys);
    QFETCH(QString, library);
    QFETCH(QString, event);
    QFETCH(QString, relative);

    const auto keys = FCPMissingReferenceParser::lookupKeys(path);
    QCOMPARE(keys.has_value(), hasKeys);
    if (!keys)
        return;
    QCOMPARE(keys->libraryPath, library);
    QCOMPARE(keys->eventName, event);
    if (QTest::currentDataTag() == QByteArray("64 levels below"))
        QCOMPARE(keys->relativePath.count('/'), 62); // 63 components below the event
    else
        QCOMPARE(keys->relativePath, relative);
}

void TestExpectedSizeIndex::buildFixture(BundleBuilder &b)
{
    b.folder("A").folder("B").folder("C").folder("D");
    QVERIFY(b.ok());
    QVERIFY(EventDatabaseBuilder()
                .add(rep("Original Media/a.mov", 100, 2.5, utc(1000)))
                .add(rep("Original Media/sub1/dup.mov", 200))
                .add(rep("Original Media/sub2/dup.mov", 300))
                .add(rep("Original Media/zero.mov", 0))
                .add(rep("Original Media/nosize.mov", std::nullopt))
                .add(rep("Original Media/nodur.mov", 400, 0.0))
                .add(rep("Original Media/twice.mov", 600))
                .add(rep("Original Media/shared0.mov", 800))
                .writeInto(b.pathOf("A")));
    EventMediaRep byName; // no path: placed under "Original Media/" by its name
    byName.fileName = "byname.mov";
    byName.sizeBytes = 900;
    EventMediaRep overwritten = rep("Original Media/over.mov", 50, 1.0, utc(5));
    EventMediaRep overwriting = rep("Original Media/over.mov", 60); // no date or duration: earlier ones stay
    QVERIFY(EventDatabaseBuilder()
                .add(rep("Original Media/twice.mov", 500))
                .add(rep("Original Media/onlyb.mov", 700, 9.0))
                .add(rep("Original Media/shared0.mov", 0))
                .add(byName)
                .add(overwritten)
                .add(overwriting)
                .writeInto(b.pathOf("B")));
    // Paths that the missing-reference reader refuses lend no size to a
    // file of their last name elsewhere.
    EventMediaRep strayByName;
    strayByName.fileName = "../../../stray.mov";
    strayByName.sizeBytes = 444;
    QVERIFY(EventDatabaseBuilder()
                .add(rep("Original Media/" + composedName(), 111))
                .add(rep("Original Media/" + decomposedOther(), 222))
                .add(rep("Original Media/../../A/Original Media/escape.mov", 333))
                .add(strayByName)
                .writeInto(b.pathOf("D")));
}

void TestExpectedSizeIndex::expectedValues_data()
{
    QTest::addColumn<QString>("relativeToBundle");
    QTest::addColumn<qint64>("size"); // 0: no answer
    QTest::addColumn<std::optional<QDateTime>>("date");
    QTest::addColumn<std::optional<double>>("duration");

    const std::optional<QDateTime> noDate;
    const std::optional<double> noDuration;
    QTest::newRow("event and path") << "A/Original Media/a.mov" << qint64(100) << std::optional(utc(1000))
                                    << std::optional(2.5);
    QTest::newRow("path differing in case") << "A/original media/A.MOV" << qint64(100) << std::optional(utc(1000))
                                            << std::optional(2.5);
    QTest::newRow("one name in two folders: first path") << "A/Original Media/sub1/dup.mov" << qint64(200) << noDate
                                                         << noDuration;
    QTest::newRow("one name in two folders: second path") << "A/Original Media/sub2/dup.mov" << qint64(300) << noDate
                                                          << noDuration;
    QTest::newRow("one name in two folders: by name nothing") << "A/Original Media/sub3/dup.mov" << qint64(0)
                                                              << noDate << noDuration;
    QTest::newRow("name in two events: event A by name") << "A/Original Media/x/twice.mov" << qint64(600) << noDate
                                                         << noDuration;
    QTest::newRow("name in two events: event B by name") << "B/Original Media/x/twice.mov" << qint64(500) << noDate
                                                         << noDuration;
    QTest::newRow("name in two events: unique name nothing") << "C/Original Media/twice.mov" << qint64(0) << noDate
                                                             << noDuration;
    QTest::newRow("unique name from another event") << "A/Original Media/elsewhere/onlyb.mov" << qint64(700)
                                                    << noDate << std::optional(9.0);
    QTest::newRow("size 0 ignored") << "A/Original Media/zero.mov" << qint64(0) << noDate << noDuration;
    QTest::newRow("no size ignored") << "A/Original Media/nosize.mov" << qint64(0) << noDate << noDuration;
    QTest::newRow("duration 0 not stored") << "A/Original Media/nodur.mov" << qint64(400) << noDate << noDuration;
    QTest::newRow("a size-0 twin does not count") << "C/shared0.mov" << qint64(800) << noDate << noDuration;
    QTest::newRow("path made from the file name") << "B/Original Media/byname.mov" << qint64(900) << noDate
                                                  << noDuration;
    QTest::newRow("later row overwrites, keeps what it lacks")
        << "B/Original Media/over.mov" << qint64(60) << std::optional(utc(5)) << std::optional(1.0);
    QTest::newRow("decomposed on disk, composed in the database")
        << "D/Original Media/" + decomposedName() << qint64(111) << noDate << noDuration;
    QTest::newRow("composed on disk, decomposed in the database")
        << "D/Original Media/" + composedOther() << qint64(222) << noDate << noDuration;
    QTest::newRow("the other form by unique name from another event")
        << "A/Original Media/x/" + decomposedName() << qint64(111) << noDate << noDuration;
    QTest::newRow("a path with a dot-dot piece is not indexed")
        << "A/Original Media/escape.mov" << qint64(0) << noDate << noDuration;
    QTest::newRow("a file name with dot-dot pieces is not indexed") << "C/stray.mov" << qint64(0) << noDate
                                                                    << noDuration;
}

void TestExpectedSizeIndex::expectedValues()
{
    QFETCH(QString, relativeToBundle);
    QFETCH(qint64, size);
    QFETCH(std::optional<QDateTime>, date);
    QFETCH(std::optional<double>, duration);

    test::TestEnvironment env;
    BundleBuilder b(env.root());
    buildFixture(b);
    const ExpectedSizeIndex index = expectedSizeIndex(b.path());
    QVERIFY(!index.holdsNoSizes());

    const auto expected = expectedMetadata(index, b.pathOf(relativeToBundle));
    QCOMPARE(expected.has_value(), size > 0);
    if (!expected)
        return;
    QCOMPARE(expected->sizeBytes, size);
    QCOMPARE(expected->modificationDate, date);
    QCOMPARE(expected->durationSeconds, duration);
    QVERIFY(!expectedMetadata(index, env.root() + "/Elsewhere/a.mov"));
}

void TestExpectedSizeIndex::libraryWithoutDatabasesIsEmptyAndUncached()
{
    test::TestEnvironment env;
    BundleBuilder b(env.root());
    b.original("Event", "a.mov", 10);
    QVERIFY(b.ok());
    const ExpectedSizeIndex index = expectedSizeIndex(b.path());
    QVERIFY(index.holdsNoSizes());
    QVERIFY(index.modDateByEventAndPath.isEmpty() && index.durationByUniqueFileName.isEmpty());
    QVERIFY(!cachedExpectedSizeIndex(b.path(), QString()));
}

void TestExpectedSizeIndex::touchedDatabaseRebuildsTheIndex()
{
    test::TestEnvironment env;
    BundleBuilder b(env.root());
    b.folder("A");
    QVERIFY(EventDatabaseBuilder().add(rep("Original Media/a.mov", 10)).writeInto(b.pathOf("A")));
    const QString database = b.pathOf("A/CurrentVersion.fcpevent");
    setModified(database, 1'700'000'000);
    QCOMPARE(expectedSizeIndex(b.path()).byEventAndPath.size(), 1);
    QVERIFY(cachedExpectedSizeIndex(b.path(), eventFingerprint({database})));

    QVERIFY(EventDatabaseBuilder()
                .add(rep("Original Media/a.mov", 10))
                .add(rep("Original Media/b.mov", 20))
                .writeInto(b.pathOf("A")));
    setModified(database, 1'700'000'001);
    const ExpectedSizeIndex rebuilt = expectedSizeIndex(b.path());
    QCOMPARE(rebuilt.byEventAndPath.value(eventAndPathKey("A", "Original Media/b.mov")), qint64(20));
}

void TestExpectedSizeIndex::lockedDatabaseIsLeftOutAndNotCached()
{
    test::TestEnvironment env;
    BundleBuilder b(env.root());
    b.folder("A").folder("B");
    QVERIFY(EventDatabaseBuilder().add(rep("Original Media/a.mov", 10)).writeInto(b.pathOf("A")));
    QVERIFY(EventDatabaseBuilder().add(rep("Original Media/b.mov", 20)).writeInto(b.pathOf("B")));
    const QString lockedPath = b.pathOf("B/CurrentVersion.fcpevent");
    const QString fingerprint = eventFingerprint(eventDatabaseURLs(b.path()));

    test::EventDatabaseLock lock(lockedPath);
    QVERIFY(lock.locked());
    const test::BusyTimeoutScope shortTimeout;
    const ExpectedSizeIndex partial = expectedSizeIndex(b.path());
    lock.release();

    QCOMPARE(partial.byEventAndPath.keys(), QStringList{eventAndPathKey("A", "Original Media/a.mov")});
    QVERIFY(!cachedExpectedSizeIndex(b.path(), fingerprint));
    QCOMPARE(expectedSizeIndex(b.path()).byEventAndPath.size(), 2);
    QVERIFY(cachedExpectedSizeIndex(b.path(), fingerprint));
}

void TestExpectedSizeIndex::cacheKeepsThe24PathsThatSortLast()
{
    test::TestEnvironment env;
    BundleBuilder b(env.root());
    b.folder("A");
    QVERIFY(EventDatabaseBuilder().add(rep("Original Media/a.mov", 10)).writeInto(b.pathOf("A")));
    const QString fingerprint = eventFingerprint(eventDatabaseURLs(b.path()));

    for (int i = 0; i < kExpectedSizeCacheLimit; ++i)
        storeExpectedSizeIndex(QString("~library %1").arg(i, 2, 10, QChar('0')), "fp", {});
    QCOMPARE(expectedSizeIndex(b.path()).byEventAndPath.size(), 1);
    QVERIFY(!cachedExpectedSizeIndex(b.path(), fingerprint)); // stored, then trimmed at once
    QVERIFY(cachedExpectedSizeIndex("~library 00", "fp"));

    storeExpectedSizeIndex("~~last", "fp", {});
    QVERIFY(!cachedExpectedSizeIndex("~library 00", "fp"));
    QVERIFY(cachedExpectedSizeIndex("~~last", "fp"));
}

QTEST_GUILESS_MAIN(TestExpectedSizeIndex)
#include "tst_expectedsizeindex.moc"
