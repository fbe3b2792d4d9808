#include "ScanGolden.h"
#include "ScanTreeTesting.h"

#include "core/AsyncSemaphore.h"
#include "core/JsonCoding.h"
#include "core/MediaExtensions.h"
#include "mediafolders/ChunkedDirectoryScan.h"
#include "mediafolders/DirectoryScan.h"
#include "mediafolders/ScanProgressMailbox.h"
#include "model/CachedMediaFolderStructure.h"
#include "model/CachedTreeConversion.h"
#include "support/FakeClock.h"
#include "support/LogCapture.h"

#include <QCollator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <qcoro/qcorotask.h>

#include <limits>
#include <mutex>
#include <random>

#include <sys/mount.h>

using namespace rc;
using namespace rc::test;

namespace {

// A tree of camera-card folders with sidecars, hidden files and the folders
// the rules leave out, on every level.
void buildMixedTree(const QString &root)
{
    writeTreeFile(root, QStringLiteral("DCIM/100CANON/IMG_0001.CR3"), 2000);
    writeTreeFile(root, QStringLiteral("DCIM/100CANON/IMG_0001.JPG"), 300);
    writeTreeFile(root, QStringLiteral("DCIM/100CANON/._IMG_0001.JPG"), 4);
    writeTreeFile(root, QStringLiteral("DCIM/101CANON/IMG_0101.CR3"), 2100);
    writeTreeFile(root, QStringLiteral("PRIVATE/M4ROOT/CLIP/C0001.MP4"), 5000);
    writeTreeFile(root, QStringLiteral("PRIVATE/M4ROOT/CLIP/C0001M01.XML"), 80);
    writeTreeFile(root, QStringLiteral("PRIVATE/M4ROOT/THMBNL/C0001T01.JPG"), 40);
    writeTreeFile(root, QStringLiteral("Audio/take.WAV"), 700);
    writeTreeFile(root, QStringLiteral("Audio/Take 2.wav"), 0);
    writeTreeFile(root, QStringLiteral("b.mov"), 1);
    writeTreeFile(root, QStringLiteral("A.mov"), 1234567);
    writeTreeFile(root, QStringLiteral(".DS_Store"), 6);
    writeTreeFile(root, QStringLiteral("Show.fcpbundle/Ev/Original Media/o.mov"), 90);
    writeTreeFile(root, QStringLiteral("Show.fcpbundle/Ev/Render Files/r.mov"), 90);
    writeTreeFile(root, QStringLiteral("node_modules/n.mov"), 5);
    writeTreeFile(root, QStringLiteral("Empty/readme.txt"), 5);
    for (int i = 0; i < 30; ++i)
        writeTreeFile(root, QStringLiteral("Wide/S%1/clip%1.mov").arg(i), 10 + i);
}

ScanResult chunked(const QString &root, bool isLocal, AsyncSemaphore *semaphore,
                   std::shared_ptr<ScanProgressCounter> counter = std::make_shared<ScanProgressCounter>(),
                   QObject *context = nullptr, std::function<void(qint64)> onProgress = {},
                   CancellationToken token = CancellationToken::none())
{
    ChunkedScanRequest request;
    request.directory = root;
    request.root = root;
    request.counter = std::move(counter);
    request.isLocal = isLocal;
    request.semaphore = semaphore;
    request.token = token;
    request.context = context;
    request.onProgress = std::move(onProgress);
    return QCoro::waitFor(scanDirectoryChunked(request));
}

} // namespace

class TestDirectoryScan : public QObject
{
    Q_OBJECT

private slots:
    void entryRules_data();
    void entryRules();
    void systemFoldersAreLeftOutByTheirWholePath_data();
    void systemFoldersAreLeftOutByTheirWholePath();
    void relativePath_data();
    void relativePath();
    void aDateIsTheUtcInstantOfItsCount_data();
    void aDateIsTheUtcInstantOfItsCount();
    void fileValues();
    void everyMediaFileIsReadWithItsSize();
    void levelsAreSortedByName();
    void levelsAreInTheCollatorsStableOrder_data();
    void levelsAreInTheCollatorsStableOrder();
    void aLocaleThatJoinsLettersIsSortedByItsCollator_data();
    void aLocaleThatJoinsLettersIsSortedByItsCollator();
    void everyScanFormGivesTheSameTree();
    void theRescanSideBySideFindsWhatOneWorkerFinds_data();
    void theRescanSideBySideFindsWhatOneWorkerFinds();
    void eachTopFolderIsHandedOnAtItsPlaceInTheTree_data();
    void eachTopFolderIsHandedOnAtItsPlaceInTheTree();
    void theTreeAndItsStoredFormMatchTheGolden_data();
    void theTreeAndItsStoredFormMatchTheGolden();
    void aFolderSeenAgainThroughABindMountIsNotEnteredTwice_data();
    void aFolderSeenAgainThroughABindMountIsNotEnteredTwice();
    void anEnclosingFolderIsKnownByDeviceAndInode_data();
    void anEnclosingFolderIsKnownByDeviceAndInode();
    void entriesAreCountedAndReportedByThousands_data();
    void entriesAreCountedAndReportedByThousands();
    void thousandsAreReportedInTheirOrder_data();
    void thousandsAreReportedInTheirOrder();
    void aFolderThatCannotBeListedIsEmptyAndCounted();
    void anUnreadableSubfolderStaysWithEmptyLists();
    void aCancelledScanEndsEarlyWithoutError();
    void nasListingsHoldOnePermitEach();
};

void TestDirectoryScan::entryRules_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<bool>("listed");

    QTest::newRow("video, upper-case extension") << "clip.MOV" << true;
    QTest::newRow("audio") << "take.WAV" << true;
    QTest::newRow("image") << "still.HEIC" << true;
    QTest::newRow("sidecar text") << "notes.txt" << false;
    QTest::newRow("no extension") << "clip" << false;
    QTest::newRow("extension only in the middle") << "clip.mov.part" << false;
    QTest::newRow("hidden media file") << ".clip.mov" << false;
    QTest::newRow("AppleDouble twin") << "._clip.mov" << false;
    QTest::newRow("hidden folder") << ".Trashes/t.mov" << false;
    QTest::newRow("render cache") << "Render Files/r.mov" << false;
    QTest::newRow("a sibling named like the render cache") << "Render Files 2/r.mov" << true;
    QTest::newRow("render cache, other case") << "render files/r.mov" << true;
    QTest::newRow("proxy cache") << "Proxy Media/p.mov" << false;
    QTest::newRow("transcoded cache") << "Transcoded Media/t.mov" << false;
    QTest::newRow("analysis cache") << "Analysis Files/a.mov" << false;
    QTest::newRow("motion templates") << "Motion Templates.localized/m.mov" << false;
    QTest::newRow("motion templates without suffix") << "Motion Templates/m.mov" << true;
    QTest::newRow("editor library entered") << "Show.fcpbundle/Ev/Original Media/o.mov" << true;
    QTest::newRow("editor library, upper-case extension") << "Show.FCPBUNDLE/o.mov" << true;
    QTest::newRow("render cache inside a library") << "Show.fcpbundle/Ev/Render Files/r.mov" << false;
    QTest::newRow("application package") << "Tool.app/Contents/a.mov" << false;
    QTest::newRow("symbol bundle") << "Build.dSYM/a.mov" << false;
    QTest::newRow("symbol bundle, lower case") << "Build.dsym/a.mov" << false;
    QTest::newRow("asset catalog") << "Assets.xcassets/a.mov" << false;
    QTest::newRow("developer folder target") << "target/a.mov" << false;
    QTest::newRow("Targets is not target") << "Targets/a.mov" << true;
    QTest::newRow("developer folder deep down") << "A/B/vendor/a.mov" << false;
    QTest::newRow("vendors is not vendor") << "vendors/a.mov" << true;
    QTest::newRow("node_modules") << "node_modules/a.mov" << false;
    QTest::newRow("a Library folder on a volume") << "Library/a.mov" << true;
}

void TestDirectoryScan::entryRules()
{
    QFETCH(QString, relative);
    QFETCH(bool, listed);
    QTemporaryDir dir;
    const QString path = writeTreeFile(dir.path(), relative);
    const QStringList paths = filePathsOf(scanDirectory(dir.path(), dir.path()));
    QCOMPARE(paths.contains(path), listed);
    QCOMPARE(paths.size(), listed ? 1 : 0);
}

void TestDirectoryScan::systemFoldersAreLeftOutByTheirWholePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("scanned");
    QTest::newRow("the Mac's library") << "/Library" << false;
    QTest::newRow("a folder inside it") << "/Library/Caches" << true;
    QTest::newRow("a library folder on a drive") << "/Volumes/Ext/Library" << true;
    QTest::newRow("system, other case") << "/system" << true;
    QTest::newRow("applications") << "/Applications" << false;
    QTest::newRow("process table") << "/proc" << false;
    QTest::newRow("kernel objects") << "/sys" << false;
    QTest::newRow("devices") << "/dev" << false;
    QTest::newRow("runtime state") << "/run" << false;
    QTest::newRow("a sibling sharing the prefix") << "/running" << true;
    QTest::newRow("a folder named like it elsewhere") << "/home/me/run" << true;
}

void TestDirectoryScan::systemFoldersAreLeftOutByTheirWholePath()
{
    QFETCH(QString, path);
    QFETCH(bool, scanned);
    QCOMPARE(isScannableDirectory(path, QFileInfo(path).fileName(), false, false), scanned);
}

void TestDirectoryScan::relativePath_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("below") << "/Volumes/Disk/Media" << "/Volumes/Disk/Media/A/clip.mov" << "/A/clip.mov";
    QTest::newRow("directly in the root") << "/Volumes/Disk/Media" << "/Volumes/Disk/Media/clip.mov" << "/clip.mov";
    QTest::newRow("root text again further down (stripped once)")
        << "/Volumes/Disk/Media" << "/Volumes/Disk/Media/Volumes/Disk/Media/x.mov" << "/Volumes/Disk/Media/x.mov";
    QTest::newRow("root with a trailing slash") << "/Volumes/Disk/Media/" << "/Volumes/Disk/Media/A/x.mov"
                                               << "/A/x.mov";
    QTest::newRow("sibling sharing the prefix") << "/Volumes/Disk/Media" << "/Volumes/Disk/Media 2/x.mov"
                                               << "/Volumes/Disk/Media 2/x.mov";
}

void TestDirectoryScan::relativePath()
{
    QFETCH(QString, root);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(relativePathBelow(path, root), expected);
}

// The dates of a listing, each as the UTC date of its milliseconds would
// be made on its own: the same instant, zone, validity and text, also past
// the range a date keeps without a buffer of its own.
void TestDirectoryScan::aDateIsTheUtcInstantOfItsCount_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::newRow("the epoch") << qint64(0);
    QTest::newRow("a millisecond before it") << qint64(-1);
    QTest::newRow("a camera's clip") << qint64(1709287200250);
    QTest::newRow("a leap day") << qint64(951782400000);
    QTest::newRow("the year 1") << qint64(-62135596800000);
    QTest::newRow("far future, beyond the short form") << (qint64(1) << 60);
    QTest::newRow("the largest count") << std::numeric_limits<qint64>::max();
    QTest::newRow("the smallest count") << std::numeric_limits<qint64>::min();
}

void TestDirectoryScan::aDateIsTheUtcInstantOfItsCount()
{
    QFETCH(qint64, ms);
    const QDateTime expected = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    // Twice: the second is made after the first, from the same template.
    for (int i = 0; i < 2; ++i) {
        const std::optional<QDateTime> date = dateFromMs(ms);
        QVERIFY(date);
        QCOMPARE(date->isValid(), expected.isValid());
        QCOMPARE(date->timeSpec(), expected.timeSpec());
        QCOMPARE(date->offsetFromUtc(), expected.offsetFromUtc());
        QCOMPARE(date->toString(Qt::ISODateWithMs), expected.toString(Qt::ISODateWithMs));
        if (expected.isValid()) {
            QCOMPARE(date->toMSecsSinceEpoch(), ms);
            QCOMPARE(*date, expected);
        }
    }
    QCOMPARE(dateFromMs(std::nullopt), std::nullopt);
}

void TestDirectoryScan::fileValues()
{
    QTemporaryDir dir;
    writeTreeFile(dir.path(), QStringLiteral("A/empty.mov"), 0);
    writeTreeFile(dir.path(), QStringLiteral("A/five.wav"), 5);
    writeTreeFile(dir.path(), QStringLiteral("A/sidecar.xml"), 5);
    const QString target = writeTreeFile(dir.path(), QStringLiteral("real.mov"), 5);
    QFile::link(target, dir.path() + QStringLiteral("/link.mov"));
    QFile::link(dir.path() + QStringLiteral("/A"), dir.path() + QStringLiteral("/linkdir"));
    const QDateTime when = QDateTime::fromString(QStringLiteral("2024-03-01T10:00:00.250Z"), Qt::ISODateWithMs);
    setModified(dir.path() + QStringLiteral("/A/five.wav"), when);

    const ScanResult result = scanDirectory(dir.path(), dir.path());
    QCOMPARE(result.files.size(), 1); // the link is no media file
    QCOMPARE(result.files.at(0).name, QStringLiteral("real.mov"));
    QCOMPARE(result.subfolders.size(), 1); // the folder link is not followed
    const MediaSubfolder &a = result.subfolders.at(0);
    QCOMPARE(a.files.size(), 2);
    const MediaFile &empty = a.files.at(0);
    QCOMPARE(empty.sizeBytes, 0);
    QCOMPARE(empty.size, QStringLiteral("-"));
    const MediaFile &five = a.files.at(1);
    QCOMPARE(five.sizeBytes, 5);
    QCOMPARE(five.mediaType, MediaKind::audio);
    QCOMPARE(five.relativePath, QStringLiteral("/A/five.wav"));
    QCOMPARE(five.modificationDate, std::optional<QDateTime>(when));
    QVERIFY(!five.isUsed);
    QCOMPARE(a.cachedTotalFileCount, 2);
    QCOMPARE(a.cachedVideoCount, 1);
    QCOMPARE(a.cachedAudioCount, 1);
}

// The walk reads sizes and dates only of the names its quick extension test
// takes for media: every extension of the sets, in any case, is read; the
// names beside them are not media at all.
void TestDirectoryScan::everyMediaFileIsReadWithItsSize()
{
    QTemporaryDir dir;
    QHash<QString, qint64> sizes;
    qint64 size = 1;
    for (const QString &extension : mediaExtensions()) {
        QString mixed = extension;
        mixed[0] = mixed[0].toUpper();
        for (const QString &spelled : {extension, extension.toUpper(), mixed}) {
            const QString name = QStringLiteral("f%1.").arg(size) + spelled;
            writeTreeFile(dir.path(), name, size);
            sizes.insert(name, size++);
        }
    }
    // Letters outside ASCII that lower-case to a media extension's (the
    // Kelvin sign to "k") name media files too, and are read as such.
    for (const QString &name : {QStringLiteral("kelvin.M\u212AV"), QStringLiteral("kelvin.m\u212Av")}) {
        writeTreeFile(dir.path(), name, size);
        sizes.insert(name, size++);
    }
    for (const char *name : {"a.mov2", "a.mo", "a.prores7", "a.xmov", "a.jpgg", "mov", "a.", ".mov"})
        writeTreeFile(dir.path(), QString::fromLatin1(name), 7);
    for (const QString &name : {QStringLiteral("accent.m\u00F6v"), QStringLiteral("long.m\u212Av\u212A")})
        writeTreeFile(dir.path(), name, 7);
    const ScanResult result = scanDirectory(dir.path(), dir.path());
    QHash<QString, qint64> read;
    for (const MediaFile &file : result.files) {
        read.insert(file.name, file.sizeBytes);
        // The kind comes from the listing's test of the UTF-8 name: it is
        // the kind the name itself gives.
        QCOMPARE(file.mediaType, mediaKindForFileName(file.name).value_or(MediaKind(-1)));
    }
    QCOMPARE(read, sizes);
}

void TestDirectoryScan::levelsAreSortedByName()
{
    QTemporaryDir dir;
    for (const char *name : {"b.mov", "A.mov", "a2.mov", "B2.mov"})
        writeTreeFile(dir.path(), QString::fromLatin1(name));
    for (const char *name : {"beta/x.mov", "Alpha/x.mov"})
        writeTreeFile(dir.path(), QString::fromLatin1(name));
    const ScanResult result = scanDirectory(dir.path(), dir.path());
    QStringList names;
    for (const MediaFile &f : result.files)
        names.append(f.name);
    QCOMPARE(names, (QStringList{"A.mov", "a2.mov", "b.mov", "B2.mov"}));
    QCOMPARE(result.subfolders.at(0).name, QStringLiteral("Alpha"));
    QCOMPARE(result.subfolders.at(1).name, QStringLiteral("beta"));
}

// The scans sort a level on a quick path and check it against the collator;
// whatever the names, the order is the collator's, and names it takes as
// equal keep their listing order.
void TestDirectoryScan::levelsAreInTheCollatorsStableOrder_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::newRow("camera names") << QStringList{"IMG_0002.JPG", "IMG_0001.CR3", "IMG_0001.JPG", "C0001M01.XML",
                                                 "C0001.MP4", "._IMG_0001.JPG", "IMG_0010.JPG"};
    QTest::newRow("case twins keep their listing order")
        << QStringList{"b.mov", "A.mov", "a.mov", "B.mov", "a.MOV", "A.MOV"};
    QTest::newRow("prefixes and separators")
        << QStringList{"Day 10", "Day 1", "Day", "Day-1", "Day_1", "Day.1", "Day 1 b", "day1", "Day  1"};
    QTest::newRow("digits, punctuation, symbols")
        << QStringList{"~x", "!x", "x!", "1x", "x1", "(x)", "[x]", "{x}", "@x", "#x", "$x", "%x", "&x", "+x", "=x"};
    QTest::newRow("non-ASCII among them") << QStringList{"촬영 2", "eclair", "éclair", "Éclair", "ecLair", "z", "Zebra"};
    QTest::newRow("a control character") << QStringList{"a\tb", "ab", "a b", "aa"};
    QTest::newRow("digits, a sibling sharing a prefix, an empty name")
        << QStringList{"Event 2", "Event", "Event 10", "event", "Event 2 b", "2", "10", "", "Event2", " "};
    QTest::newRow("accents composed and decomposed")
        << QStringList{QString::fromUtf16(u"Cafe\u0301"), QString::fromUtf16(u"Caf\u00e9"), "Cafe", "Cafez",
                       QString::fromUtf16(u"CAF\u00c9"), QString::fromUtf16(u"Cafe\u0301 2"), "Cafd"};
    QStringList random;
    std::mt19937 generator(7);
    std::uniform_int_distribution<int> length(0, 6);
    std::uniform_int_distribution<int> character(0x20, 0x7E);
    for (int i = 0; i < 3000; ++i) {
        QString name(QChar(u'a' + i % 3));
        for (int n = length(generator); n > 0; --n)
            name.append(QChar(char16_t(character(generator))));
        random.append(name);
    }
    QTest::newRow("random printable ASCII, many equal") << random;
    // The quick path compares a name's first sixteen characters eight at a
    // time and the rest one by one: names that differ only past the eighth or
    // the sixteenth, or end right at them.
    QTest::newRow("names that share their first eight characters")
        << QStringList{"IMG_0001.JPG", "IMG_0001.CR3", "IMG_0001", "IMG_000", "IMG_0001.jpg", "IMG_00010.JPG",
                       "IMG_0001 .JPG", "img_0001.cr3", "IMG_0001.CR3"};
    QTest::newRow("exactly eight characters and one more")
        << QStringList{"ABCDEFGH", "ABCDEFGHI", "abcdefgh", "ABCDEFG", "ABCDEFGh!", "ABCDEFGH ", "ABCDEFGI"};
    QTest::newRow("exactly sixteen characters and one more")
        << QStringList{"C0001M01_ABCDEFG", "C0001M01_ABCDEFGH", "c0001m01_abcdefg", "C0001M01_ABCDEF",
                       "C0001M01_ABCDEFG.", "C0001M01_ABCDEFG ", "C0001M01_ABCDEFH", "C0001M01_ABCDEFG"};
    QTest::newRow("a non-ASCII name beside ASCII ones sharing its prefix")
        << QStringList{"Cafe_0001.mov", "Café_0001.mov", "Cafe_0001.MOV", "Cafd_0001.mov", "Cafe_0001.mo"};
    QStringList longer;
    const QString alphabet = QStringLiteral("aAb_1 .");
    std::uniform_int_distribution<int> longLength(2, 18);
    std::uniform_int_distribution<int> letter(0, int(alphabet.size()) - 1);
    for (int i = 0; i < 3000; ++i) {
        QString name = QStringLiteral("IMG_");
        for (int n = longLength(generator); n > 0; --n)
            name.append(alphabet.at(letter(generator)));
        longer.append(name);
    }
    QTest::newRow("random long names, long shared prefixes") << longer;
}

void TestDirectoryScan::levelsAreInTheCollatorsStableOrder()
{
    QFETCH(QStringList, names);
    QList<MediaFile> files;
    for (const QString &name : names) {
        MediaFile file;
        file.name = name;
        file.sizeBytes = files.size(); // the listing position
        files.append(file);
    }
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QList<MediaFile> expected = files;
    std::stable_sort(expected.begin(), expected.end(),
                     [&](const MediaFile &a, const MediaFile &b) { return collator.compare(a.name, b.name) < 0; });
    // A scanned level's records are taken from the walk's scratch list in
    // tree order; a list already made is sorted in place.
    std::vector<MediaFile> scratch(files.cbegin(), files.cend());
    const QList<MediaFile> taken = takeInTreeOrder(scratch);
    QVERIFY(scratch.empty());
    sortByName(files);
    const auto described = [](const QList<MediaFile> &list) {
        QStringList out;
        for (const MediaFile &file : list)
            out.append(file.name + u'#' + QString::number(file.sizeBytes));
        return out;
    };
    QCOMPARE(described(files), described(expected));
    QCOMPARE(described(taken), described(expected));
}

// Where the collator orders ASCII names otherwise than character by
// character (letters it joins into one), the quick order must not be taken:
// each thread learns its collator once, from the locale it finds.
void TestDirectoryScan::aLocaleThatJoinsLettersIsSortedByItsCollator_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("names");
    const QStringList mixed{"cz", "ch", "h", "i", "Ch", "c", "ci", "hz", "Cha", "aa", "ab", "z", "Aa", "a", "ad"};
    QTest::newRow("Slovak: ch after h") << "sk_SK" << mixed;
    QTest::newRow("Danish: aa at the end") << "da_DK" << mixed;
    QTest::newRow("English: letter by letter") << "en_US" << mixed;
}

void TestDirectoryScan::aLocaleThatJoinsLettersIsSortedByItsCollator()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, names);
    const QLocale before;
    QLocale::setDefault(QLocale(locale));
    QStringList taken;
    QStringList expected;
    // A thread of its own: the one the tests run on has learnt its order
    // from the locale it started with.
    QThread *thread = QThread::create([&] {
        QCollator collator{QLocale()};
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        expected = names;
        std::stable_sort(expected.begin(), expected.end(),
                         [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
        std::vector<MediaFile> scratch;
        for (const QString &name : std::as_const(names))
            scratch.emplace_back().name = name;
        for (const MediaFile &file : takeInTreeOrder(scratch))
            taken.append(file.name);
    });
    thread->start();
    thread->wait();
    delete thread;
    QLocale::setDefault(before);
    if (locale != QLatin1String("en_US"))
        QVERIFY2(expected.indexOf("ch") > expected.indexOf("hz") || expected.indexOf("aa") > expected.indexOf("z"),
                 "the locale's collator does not join these letters here");
    QCOMPARE(taken, expected);
}

void TestDirectoryScan::everyScanFormGivesTheSameTree()
{
    QTemporaryDir dir;
    buildMixedTree(dir.path());
    const QStringList synchronous = describeTree(scanDirectory(dir.path(), dir.path()));
    QVERIFY(synchronous.size() > 40);
    QCOMPARE(describeTree(scanDirectory(dir.path(), dir.path())), synchronous); // twice: ids aside, equal
    QCOMPARE(describeTree(chunked(dir.path(), true, nullptr)), synchronous);
    AsyncSemaphore nas(12);
    QCOMPARE(describeTree(chunked(dir.path(), false, &nas)), synchronous);
    QCOMPARE(nas.availablePermits(), 12);
    AsyncSemaphore narrow(1); // one listing at a time still gets the whole tree
    QCOMPARE(describeTree(chunked(dir.path(), false, &narrow)), synchronous);
}

void TestDirectoryScan::theRescanSideBySideFindsWhatOneWorkerFinds_data()
{
    // What is dated after the last scan, on a tree dated before it.
    QTest::addColumn<QStringList>("changed");
    QTest::addColumn<bool>("topUnreadable");
    QTest::newRow("nothing") << QStringList() << false;
    QTest::newRow("a file of the top level") << QStringList{QStringLiteral("A.mov")} << false;
    QTest::newRow("a file deep in a dated folder")
        << QStringList{QStringLiteral("DCIM"), QStringLiteral("DCIM/100CANON"), QStringLiteral("DCIM/100CANON/IMG_0001.JPG")}
        << false;
    QTest::newRow("a file in an undated folder (not looked for)")
        << QStringList{QStringLiteral("DCIM/101CANON/IMG_0101.CR3")} << false;
    QTest::newRow("one of two siblings sharing a prefix")
        << QStringList{QStringLiteral("Wide"), QStringLiteral("Wide/S1"), QStringLiteral("Wide/S1/clip1.mov")} << false;
    QTest::newRow("the other sibling")
        << QStringList{QStringLiteral("Wide"), QStringLiteral("Wide/S10"), QStringLiteral("Wide/S10/clip10.mov")} << false;
    QTest::newRow("several folders of the top level")
        << QStringList{QStringLiteral("Audio"), QStringLiteral("Audio/take.WAV"), QStringLiteral("PRIVATE"),
                       QStringLiteral("PRIVATE/M4ROOT"), QStringLiteral("PRIVATE/M4ROOT/CLIP"),
                       QStringLiteral("PRIVATE/M4ROOT/CLIP/C0001.MP4"), QStringLiteral("Wide")}
        << false;
    QTest::newRow("the folder cannot be listed: the full scan") << QStringList() << true;
}

void TestDirectoryScan::theRescanSideBySideFindsWhatOneWorkerFinds()
{
    QFETCH(QStringList, changed);
    QFETCH(bool, topUnreadable);
    QTemporaryDir dir;
    buildMixedTree(dir.path());
    const QDateTime lastScan(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC);
    setTreeModified(dir.path(), lastScan.addDays(-3));
    for (const QString &entry : std::as_const(changed))
        setModified(dir.path() + u'/' + entry, lastScan.addSecs(60));
    QString scanned = dir.path();
    QTemporaryDir other;
    if (topUnreadable) {
        // A folder that is gone by the time it is listed: both walks fall
        // back to the full scan, which finds nothing either.
        scanned = other.path() + QStringLiteral("/gone");
    }
    LogCapture serialLog;
    const QStringList expected = describeTree(incrementalScanWithFallback(scanned, dir.path(), lastScan));
    const QStringList serialLines = serialLog.lines();
    LogCapture log;
    const QStringList sideBySide = describeTree(incrementalScanSideBySide(scanned, dir.path(), lastScan));
    QCOMPARE(sideBySide, expected);
    QCOMPARE(log.lines(), serialLines);
    if (topUnreadable)
        QCOMPARE(log.lines().filter(QStringLiteral("⚠️ 증분 스캔 실패 (Fallback 진행): ")).size(), 1);
    // Each dated file is in the rescan, unless its folder is not dated.
    for (const QString &entry : std::as_const(changed))
        if (entry.endsWith(QLatin1String(".mov")) || entry.endsWith(QLatin1String(".MP4"))
            || entry.endsWith(QLatin1String(".JPG")) || entry.endsWith(QLatin1String(".WAV")))
            QCOMPARE(sideBySide.filter(entry.section(u'/', -1)).isEmpty(), entry.contains(QLatin1String("101CANON")));
}

void TestDirectoryScan::eachTopFolderIsHandedOnAtItsPlaceInTheTree_data()
{
    QTest::addColumn<QStringList>("folders");
    QTest::newRow("neighbours by prefix and case")
        << QStringList{"Event 2", "event", "Event", "Event 10", "EVENT", "Events", "Event 1"};
    QTest::newRow("non-ASCII and left-out names among them")
        << QStringList{"Zeta", "éclair", "Eclair", "eclair", "촬영", "node_modules", ".hidden", "a", "B"};
    QTest::newRow("one folder") << QStringList{"Only"};
}

void TestDirectoryScan::eachTopFolderIsHandedOnAtItsPlaceInTheTree()
{
    QFETCH(QStringList, folders);
    QTemporaryDir dir;
    for (const QString &folder : folders) {
        writeTreeFile(dir.path(), folder + QStringLiteral("/clip.mov"), 10);
        writeTreeFile(dir.path(), folder + QStringLiteral("/Inner/take.wav"), 20);
    }
    writeTreeFile(dir.path(), QStringLiteral("top.mov"), 5);
    std::mutex lock;
    QHash<qsizetype, MediaSubfolder> handed;
    QList<qsizetype> counts;
    ChunkedScanRequest request;
    request.directory = dir.path();
    request.root = dir.path();
    request.onTopSubfolder = [&](qsizetype index, qsizetype count, const MediaSubfolder &subfolder) {
        std::lock_guard guard(lock);
        QVERIFY(!handed.contains(index));
        handed.insert(index, subfolder);
        counts.append(count);
    };
    const ScanResult tree = QCoro::waitFor(scanDirectoryChunked(request));
    // The order of the walk that hands nothing on, case twins in their
    // listing order included.
    QCOMPARE(describeTree(tree), describeTree(scanDirectory(dir.path(), dir.path())));
    QCOMPARE(handed.size(), tree.subfolders.size());
    for (qsizetype i = 0; i < tree.subfolders.size(); ++i) {
        QCOMPARE(counts.at(i), tree.subfolders.size());
        const MediaSubfolder &at = handed.value(i);
        QCOMPARE(at.url, tree.subfolders.at(i).url);
        QCOMPARE(at.id, tree.subfolders.at(i).id); // the very value the tree holds
        QCOMPARE(at.cachedTotalFileCount, tree.subfolders.at(i).cachedTotalFileCount);
        QCOMPARE(at.subfolders.size(), tree.subfolders.at(i).subfolders.size());
    }
}

namespace {

// The tree of buildMixedTree, every entry dated 2024-05-06 07:08:09.010 but
// two: its stored form with creation dates left out (the file system sets
// them) and the root path as <ROOT>.
QByteArray storedFormOf(const ScanResult &result, const QString &root)
{
    std::function<void(QList<CachedMediaSubfolder> &)> undate = [&](QList<CachedMediaSubfolder> &subs) {
        for (CachedMediaSubfolder &sub : subs) {
            sub.creationDate.reset();
            for (CachedMediaFile &file : sub.files)
                file.creationDate.reset();
            undate(sub.subfolders);
        }
    };
    CachedMediaFolderStructure structure;
    structure.folderId = QUuid(QStringLiteral("{6F1D2C3B-4A59-4E6F-8071-92A3B4C5D6E7}"));
    structure.folderPath = root;
    structure.lastScanDate = QDateTime(QDate(2024, 5, 7), QTime(0, 0), Qt::UTC);
    for (const MediaSubfolder &sub : result.subfolders)
        structure.subfolders.append(makeCachedSubfolder(sub, {}));
    for (const MediaFile &file : result.files) {
        structure.files.append(makeCachedFile(file));
        structure.files.last().creationDate.reset();
    }
    undate(structure.subfolders);
    return json::sharedJSONEncoder().encode(structure)->replace(QFile::encodeName(root), "<ROOT>");
}

} // namespace

void TestDirectoryScan::theTreeAndItsStoredFormMatchTheGolden_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("synchronous") << QStringLiteral("sync");
    QTest::newRow("local, by folders side by side") << QStringLiteral("local");
    QTest::newRow("network, level by level") << QStringLiteral("nas");
    QTest::newRow("incremental, everything changed") << QStringLiteral("incremental");
}

void TestDirectoryScan::theTreeAndItsStoredFormMatchTheGolden()
{
    QFETCH(QString, form);
    QTemporaryDir dir;
    buildMixedTree(dir.path());
    const QDateTime dated(QDate(2024, 5, 6), QTime(7, 8, 9, 10), Qt::UTC);
    setTreeModified(dir.path(), dated);
    setModified(dir.path() + QStringLiteral("/A.mov"), dated.addSecs(3600));
    setModified(dir.path() + QStringLiteral("/DCIM/100CANON"), dated.addDays(-400));
    ScanResult result;
    AsyncSemaphore nas(12);
    if (form == QLatin1String("sync"))
        result = scanDirectory(dir.path(), dir.path());
    else if (form == QLatin1String("local"))
        result = chunked(dir.path(), true, nullptr);
    else if (form == QLatin1String("nas"))
        result = chunked(dir.path(), false, &nas);
    else
        result = incrementalScanWithFallback(dir.path(), dir.path(), dated.addDays(-401));
    const QString lines = describeTree(result).join(u'\n').replace(dir.path(), QStringLiteral("<ROOT>"));
    const QByteArray stored = storedFormOf(result, dir.path());
    QCOMPARE(lines, QString::fromUtf8(kGoldenScanLines));
    QCOMPARE(stored, QByteArray(kGoldenStoredForm));
    // The counts made while scanning are those of a recount of the tree.
    ScanResult recounted = result;
    for (MediaSubfolder &sub : recounted.subfolders)
        sub.recalculateCachedCounts();
    QCOMPARE(describeTree(recounted), describeTree(result));
}

void TestDirectoryScan::aFolderSeenAgainThroughABindMountIsNotEnteredTwice_data()
{
    QTest::addColumn<QString>("mountPoint"); // below the scanned folder
    QTest::addColumn<QString>("source");     // below it too; "" for the folder itself
    QTest::addColumn<bool>("entered");
    QTest::newRow("the scanned folder inside itself") << "A/Loop" << "" << false;
    QTest::newRow("a folder inside itself, deeper") << "A/B/Loop" << "A" << false;
    QTest::newRow("a folder inside its own child") << "A/B/Loop" << "A/B" << false;
    // A second view of a folder that does not enclose it is no loop.
    QTest::newRow("a sibling's folder") << "C/Loop" << "A/B" << true;
}

void TestDirectoryScan::aFolderSeenAgainThroughABindMountIsNotEnteredTwice()
{
    QFETCH(QString, mountPoint);
    QFETCH(QString, source);
    QFETCH(bool, entered);
    QTemporaryDir dir;
    writeTreeFile(dir.path(), QStringLiteral("top.mov"));
    writeTreeFile(dir.path(), QStringLiteral("A/a.mov"));
    writeTreeFile(dir.path(), QStringLiteral("A/B/b.mov"));
    writeTreeFile(dir.path(), QStringLiteral("C/c.mov"));
    const QString target = makeTreeFolder(dir.path(), mountPoint);
    const QString from = source.isEmpty() ? dir.path() : dir.path() + u'/' + source;
    if (::mount(QFile::encodeName(from).constData(), QFile::encodeName(target).constData(), nullptr, MS_BIND,
                nullptr) != 0)
        QSKIP("bind mounts need privileges this run does not have");
    // Unmounted before the folder is removed (declared after it).
    struct Unmount {
        QByteArray path;
        ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
    } unmount{QFile::encodeName(target)};

    const QStringList synchronous = describeTree(scanDirectory(dir.path(), dir.path()));
    QCOMPARE(describeTree(chunked(dir.path(), true, nullptr)), synchronous);
    AsyncSemaphore nas(12);
    QCOMPARE(describeTree(chunked(dir.path(), false, &nas)), synchronous);
    const QString loopFolder = QStringLiteral("| Loop |");
    QCOMPARE(synchronous.filter(loopFolder).size(), entered ? 1 : 0);
    // Every real file once, and, where the view is no loop, the viewed ones again.
    const QStringList files = synchronous.filter(QRegularExpression(QStringLiteral("^\\s*F ")));
    QCOMPARE(files.size(), entered ? 5 : 4);
}

// The loop guard knows a folder by its device and its inode: a folder of
// another device with the same inode number is another folder, and is
// entered. The identities stand in for what the walk reads of the folders
// above (no second device is needed to tell them apart).
void TestDirectoryScan::anEnclosingFolderIsKnownByDeviceAndInode_data()
{
    QTest::addColumn<int>("form");         // 0 the walk, 1 the parallel walk, 2 one level's listing
    QTest::addColumn<bool>("asTheFolder"); // the identity is the scanned folder's own, else one above it
    QTest::addColumn<bool>("sameDevice");
    QTest::addColumn<bool>("entered");
    const QList<std::pair<const char *, int>> forms{{"walk", 0}, {"parallel walk", 1}, {"level listing", 2}};
    for (const auto &[name, form] : forms) {
        QTest::addRow("%s, the folder itself, same device", name) << form << true << true << false;
        QTest::addRow("%s, the folder itself, another device", name) << form << true << false << true;
        QTest::addRow("%s, an enclosing folder, same device", name) << form << false << true << false;
        QTest::addRow("%s, an enclosing folder, another device", name) << form << false << false << true;
    }
}

void TestDirectoryScan::anEnclosingFolderIsKnownByDeviceAndInode()
{
    QFETCH(int, form);
    QFETCH(bool, asTheFolder);
    QFETCH(bool, sameDevice);
    QFETCH(bool, entered);
    QTemporaryDir dir;
    writeTreeFile(dir.path(), QStringLiteral("top.mov"));
    writeTreeFile(dir.path(), QStringLiteral("A/a.mov"));
    const std::optional<FolderIdentity> a = folderIdentity(dir.path() + QStringLiteral("/A"));
    QVERIFY(a && a->inode != 0);
    const FolderIdentity seen{sameDevice ? a->device : a->device + 1, a->inode};
    DirectoryScanControls controls;
    if (asTheFolder)
        controls.identity = seen;
    else
        controls.enclosing = {seen};

    bool found = false;
    if (form == 2) {
        const ListedLevel level = listFolderLevel(dir.path(), dir.path(), controls);
        QVERIFY(!level.failed);
        found = std::any_of(level.pending.cbegin(), level.pending.cend(),
                            [](const ListedLevel::Pending &p) { return p.name == QStringLiteral("A"); });
    } else {
        const ScanResult result = form == 0 ? walkFolderTree(dir.path(), dir.path(), controls)
                                            : walkFolderTreeInParallel(dir.path(), dir.path(), controls);
        QCOMPARE(result.files.size(), 1); // top.mov either way
        found = filePathsOf(result).contains(dir.path() + QStringLiteral("/A/a.mov"));
    }
    QCOMPARE(found, entered);
}

void TestDirectoryScan::entriesAreCountedAndReportedByThousands_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<bool>("isLocal");
    QTest::addColumn<QList<qint64>>("reports");
    // The excluded folder is not counted, nor is what lies in it.
    QTest::newRow("999 and an excluded folder, local") << 999 << true << QList<qint64>{999};
    QTest::newRow("999 and an excluded folder, NAS") << 999 << false << QList<qint64>{999};
    QTest::newRow("exactly 1000") << 1000 << true << QList<qint64>{1000};
    QTest::newRow("2500 over a NAS, two folders among them") << 2498 << false << QList<qint64>{1000, 2000, 2500};
    QTest::newRow("3000 with two folders: no report at the end") << 2998 << true << QList<qint64>{1000, 2000, 3000};
}

void TestDirectoryScan::entriesAreCountedAndReportedByThousands()
{
    QFETCH(int, files);
    QFETCH(bool, isLocal);
    QFETCH(QList<qint64>, reports);
    QTemporaryDir dir;
    writeTreeFile(dir.path(), QStringLiteral("node_modules/x.mov"));
    // Above 2000 the files lie in two folders, which count as entries too.
    const bool inFolders = files > 2000;
    for (int i = 0; i < files; ++i) {
        const QString where = inFolders ? QString::fromLatin1(i % 2 ? "P" : "Q") : QStringLiteral(".");
        writeTreeFile(dir.path(), QStringLiteral("%1/f%2.txt").arg(where).arg(i), 1);
    }
    auto counter = std::make_shared<ScanProgressCounter>();
    QList<qint64> seen;
    QObject context;
    AsyncSemaphore nas(12);
    chunked(dir.path(), isLocal, isLocal ? nullptr : &nas, counter, &context, [&](qint64 n) { seen.append(n); });
    // Every report is in by the time the scan returns, and none comes after:
    // the caller's own use of the result must not be overwritten.
    QCOMPARE(seen, reports);
    drainEvents();
    QCOMPARE(seen, reports);
    QCOMPARE(counter->count(), reports.last());
    QCOMPARE(counter->errorCount(), 0);
}

void TestDirectoryScan::thousandsAreReportedInTheirOrder_data()
{
    // Each round is posted, then the context's events run.
    QTest::addColumn<QList<QList<qint64>>>("rounds");
    QTest::addColumn<QList<qint64>>("beforeTheEnd");
    QTest::addColumn<qint64>("finalCount"); // -1: none
    QTest::addColumn<QList<qint64>>("atTheEnd");
    using Rounds = QList<QList<qint64>>;
    using Counts = QList<qint64>;
    QTest::newRow("in order") << Rounds{{1000}, {2000}} << Counts{1000, 2000} << qint64(2500) << Counts{1000, 2000, 2500};
    QTest::newRow("the higher first, apart") << Rounds{{2000}, {1000}} << Counts{1000, 2000} << qint64(2001)
                                             << Counts{1000, 2000, 2001};
    QTest::newRow("the higher first, together") << Rounds{{3000, 1000, 2000}} << Counts{1000, 2000, 3000} << qint64(-1)
                                                << Counts{1000, 2000, 3000};
    QTest::newRow("a thousand that never comes is waited for until the end")
        << Rounds{{1000}, {3000}} << Counts{1000} << qint64(3500) << Counts{1000, 3000, 3500};
    QTest::newRow("the final count on a thousand") << Rounds{{1000}, {2000}} << Counts{1000, 2000} << qint64(2000)
                                                   << Counts{1000, 2000};
    QTest::newRow("no thousand") << Rounds{} << Counts{} << qint64(999) << Counts{999};
}

void TestDirectoryScan::thousandsAreReportedInTheirOrder()
{
    QFETCH(QList<QList<qint64>>, rounds);
    QFETCH(QList<qint64>, beforeTheEnd);
    QFETCH(qint64, finalCount);
    QFETCH(QList<qint64>, atTheEnd);
    QObject context;
    QList<qint64> seen;
    const auto mailbox = ScanProgressMailbox::create(&context, [&](qint64 n) { seen.append(n); });
    for (const QList<qint64> &round : rounds) {
        for (qint64 count : round)
            mailbox->post(count);
        drainEvents();
    }
    QCOMPARE(seen, beforeTheEnd);
    mailbox->finish(finalCount < 0 ? std::nullopt : std::optional(finalCount));
    QCOMPARE(seen, atTheEnd);
    mailbox->post(atTheEnd.last()); // a worker's post of a count delivered already
    drainEvents();
    QCOMPARE(seen, atTheEnd);
}

void TestDirectoryScan::aFolderThatCannotBeListedIsEmptyAndCounted()
{
    QTemporaryDir dir;
    const QString missing = dir.path() + QStringLiteral("/gone");
    for (bool isLocal : {true, false}) {
        LogCapture log;
        auto counter = std::make_shared<ScanProgressCounter>();
        QList<qint64> seen;
        QObject context;
        AsyncSemaphore nas(12);
        const ScanResult result =
            chunked(missing, isLocal, &nas, counter, &context, [&](qint64 n) { seen.append(n); });
        QVERIFY(result.subfolders.isEmpty() && result.files.isEmpty());
        QCOMPARE(counter->errorCount(), 1);
        QVERIFY(log.lines().filter(QStringLiteral("디렉토리 스캔 실패: ")).size() == 1);
        QCoreApplication::processEvents();
        QVERIFY(seen.isEmpty());
        QCOMPARE(nas.availablePermits(), 12);
    }
    QVERIFY(describeTree(scanDirectory(missing, missing)).isEmpty());
}

void TestDirectoryScan::anUnreadableSubfolderStaysWithEmptyLists()
{
    if (::geteuid() == 0)
        QSKIP("permissions do not keep the superuser out");
    QTemporaryDir dir;
    writeTreeFile(dir.path(), QStringLiteral("Locked/a.mov"));
    writeTreeFile(dir.path(), QStringLiteral("Open/b.mov"));
    QFile::setPermissions(dir.path() + QStringLiteral("/Locked"), QFileDevice::Permissions());
    for (bool isLocal : {true, false}) {
        auto counter = std::make_shared<ScanProgressCounter>();
        AsyncSemaphore nas(12);
        const ScanResult result = chunked(dir.path(), isLocal, &nas, counter);
        QCOMPARE(counter->errorCount(), 1);
        QCOMPARE(result.subfolders.size(), 2);
        QCOMPARE(result.subfolders.at(0).name, QStringLiteral("Locked"));
        QVERIFY(result.subfolders.at(0).files.isEmpty());
        QCOMPARE(result.subfolders.at(1).files.size(), 1);
    }
    QFile::setPermissions(dir.path() + QStringLiteral("/Locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                     | QFileDevice::ExeOwner);
}

void TestDirectoryScan::aCancelledScanEndsEarlyWithoutError()
{
    QTemporaryDir dir;
    for (int i = 0; i < 3000; ++i)
        writeTreeFile(dir.path(), QStringLiteral("S%1/f%2.mov").arg(i / 100).arg(i), 1);
    for (bool inParallel : {false, true}) {
        // Cancelled from the scanning thread at the first thousand: every
        // walker stops at its next entry.
        CancellationToken token;
        ScanProgressCounter counter;
        DirectoryScanControls controls;
        controls.counter = &counter;
        controls.token = token;
        controls.onThousand = [token](qint64) mutable { token.cancel(); };
        const ScanResult result = inParallel ? walkFolderTreeInParallel(dir.path(), dir.path(), controls)
                                             : walkFolderTree(dir.path(), dir.path(), controls);
        QVERIFY(filePathsOf(result).size() < 3000);
        QCOMPARE(counter.errorCount(), 0);
    }
    // Cancelled before it starts: nothing is read, no permit kept.
    CancellationToken cancelled;
    cancelled.cancel();
    AsyncSemaphore nas(12);
    auto counter = std::make_shared<ScanProgressCounter>();
    QVERIFY(filePathsOf(chunked(dir.path(), false, &nas, counter, nullptr, {}, cancelled)).isEmpty());
    QVERIFY(filePathsOf(chunked(dir.path(), true, nullptr, counter, nullptr, {}, cancelled)).isEmpty());
    QCOMPARE(nas.availablePermits(), 12);
    QCOMPARE(counter->errorCount(), 0);
}

void TestDirectoryScan::nasListingsHoldOnePermitEach()
{
    QTemporaryDir dir;
    buildMixedTree(dir.path());
    AsyncSemaphore nas(2);
    // Taken by someone else: the scan waits, then gets through on the rest.
    const bool taken = QCoro::waitFor(nas.wait());
    QVERIFY(taken);
    QCOMPARE(describeTree(chunked(dir.path(), false, &nas)), describeTree(scanDirectory(dir.path(), dir.path())));
    QCOMPARE(nas.availablePermits(), 1);
    nas.signal();
}

QTEST_GUILESS_MAIN(TestDirectoryScan)
#include "tst_directoryscan.moc"
