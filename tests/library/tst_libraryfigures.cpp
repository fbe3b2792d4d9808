// The three ways a library's figures are measured agree to the byte on one
// bundle: the one-pass analysis, the basic facts with the cache statistics,
// and the library watcher that refreshes them. A refresh with nothing
// changed on disk must never change what the user is shown.

#include "WatcherTesting.h"

#include "library/FCPLibraryAnalyzer.h"
#include "library/FCPLibraryCaches.h"
#include "library/FCPLibraryFacts.h"
#include "library/FolderSize.h"
#include "support/BundleBuilder.h"
#include "support/ExternalLibraryRoots.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

using namespace rc;
using rc::test::BundleBuilder;
using rc::test::TestEnvironment;

namespace {

const qint64 kDatabaseBytes = QByteArrayLiteral("event database placeholder").size();

// A bundle under construction with the bytes its total must come to by the
// size rule: files their size, links (never followed) their destination's
// length, anything hidden nothing.
struct Ledger {
    BundleBuilder &b;
    qint64 total = 0;
    qint64 originals = 0; // below a real event's "Original Media"

    Ledger &event(const QString &name)
    {
        b.event(name);
        total += kDatabaseBytes;
        return *this;
    }
    Ledger &file(const QString &relativePath, qint64 size)
    {
        b.file(relativePath, size);
        total += size;
        return *this;
    }
    Ledger &original(const QString &event, const QString &name, qint64 size)
    {
        originals += size;
        return file(event + QStringLiteral("/Original Media/") + name, size);
    }
    Ledger &hidden(const QString &relativePath, qint64 size)
    {
        b.file(relativePath, size);
        return *this;
    }
    // `counted`: the link is not hidden.
    Ledger &link(const QString &relativePath, const QString &destination, bool counted)
    {
        b.link(relativePath, destination);
        if (counted)
            total += QFile::encodeName(destination).size();
        return *this;
    }
    Ledger &originalLink(const QString &event, const QString &name, const QString &destination, bool counted)
    {
        if (counted)
            originals += QFile::encodeName(destination).size();
        return link(event + QStringLiteral("/Original Media/") + name, destination, counted);
    }
};

// Links of every kind, and the user's folders named like the editor's.
void buildLinksOfEveryKind(Ledger &l, const QString &outside)
{
    TestEnvironment::writeFile(outside + QStringLiteral("/clip.mov"), 70000);
    TestEnvironment::writeFile(outside + QStringLiteral("/folder/inside.mov"), 70000);
    TestEnvironment::writeFile(outside + QStringLiteral("/Far Event/CurrentVersion.fcpevent"), 70000);
    TestEnvironment::writeFile(outside + QStringLiteral("/Far Event/Original Media/far.mov"), 70000);
    QDir().mkpath(outside + QStringLiteral("/Far Event/Far Project"));
    const QString clip = outside + QStringLiteral("/clip.mov");
    const QString folder = outside + QStringLiteral("/folder");
    const QString day1 = QStringLiteral("Day 1");
    const QString day2 = QStringLiteral("Day 2");

    l.event(day1).event(day2)
        .original(day1, QStringLiteral("A.mov"), 5000)
        .originalLink(day1, QStringLiteral("abs.mov"), clip, true)
        .originalLink(day1, QStringLiteral("rel.mov"), QStringLiteral("A.mov"), true)
        .originalLink(day1, QStringLiteral("gone.mov"), QStringLiteral("/nowhere/gone.mov"), true)
        .originalLink(day1, QStringLiteral("Clips.mov"), folder, true)
        .originalLink(day1, QStringLiteral("Sub"), QStringLiteral("../Cut 1"), true)
        .originalLink(day1, QStringLiteral("chain.mov"), l.b.pathOf(QStringLiteral("Day 1/Original Media/Clips.mov")),
                      true)
        .link(QStringLiteral("Day 1/Original Media/.hidden.mov"), clip, false)
        .original(day1, QStringLiteral("Render Files/user.mov"), 100)   // the user's, not a cache
        .original(day1, QStringLiteral("Original Media/nested.mov"), 4) // counted once
        .file(QStringLiteral("Day 1/Cut 1/c.jpg"), 200)
        .link(QStringLiteral("Day 1/Linked Cut"), folder, true)           // no project
        .file(QStringLiteral("Day 1/Render Files/r.mov"), 300)
        .link(QStringLiteral("Day 1/Render Files/r-link.mov"), clip, true)
        .file(QStringLiteral("Day 1/Transcoded Media/o.mov"), 400)
        .link(QStringLiteral("Day 1/Transcoded Media/Proxy Media/p-link.mov"), clip, true)
        .file(QStringLiteral("Day 1/Proxy Media/q.mov"), 60)
        .file(QStringLiteral("Day 1/Analysis Files/a.dat"), 70)
        .hidden(QStringLiteral("Day 1/Render Files/.hidden.mov"), 9000)
        .link(QStringLiteral("Day 2/Render Files"), folder, true)         // a link standing for a cache folder
        .link(QStringLiteral("Day 2/Analysis Files"), clip, true)         // a link to a file of a cache's name
        .link(QStringLiteral("Linked Event"), outside + QStringLiteral("/Far Event"), true)
        .link(QStringLiteral("notes.txt"), clip, true)
        .file(QStringLiteral("Loose/Original Media/loose.mov"), 40)       // "Original Media" of no event
        .file(QStringLiteral("Loose/Render Files/x.mov"), 10);
}

// Libraries stored inside the library, at its top and inside an event's
// originals, with links of their own.
void buildNestedLibraries(Ledger &l, const QString &outside)
{
    TestEnvironment::writeFile(outside + QStringLiteral("/clip.mov"), 70000);
    const QString clip = outside + QStringLiteral("/clip.mov");
    const QString day1 = QStringLiteral("Day 1");
    l.event(day1)
        .original(day1, QStringLiteral("A.mov"), 1000)
        .file(QStringLiteral("Inner.fcpbundle/E/CurrentVersion.fcpevent"), 64)
        .file(QStringLiteral("Inner.fcpbundle/E/Original Media/i.mov"), 2000)
        .link(QStringLiteral("Inner.fcpbundle/E/Original Media/i-link.mov"), clip, true)
        .file(QStringLiteral("Inner.fcpbundle/E/Render Files/r.mov"), 300)
        .original(day1, QStringLiteral("Nested.fcpbundle/E/CurrentVersion.fcpevent"), 32)
        .original(day1, QStringLiteral("Nested.fcpbundle/E/Original Media/n.mov"), 400)
        .original(day1, QStringLiteral("Nested.fcpbundle/E/Render Files/nr.mov"), 50)
        .originalLink(day1, QStringLiteral("Nested.fcpbundle/E/Original Media/n-link.mov"), clip, true)
        .originalLink(day1, QStringLiteral("Nested.fcpbundle/E/Linked"), outside, true);
}

// Caches and media kept outside the bundle, with links there too; the
// bundle keeps copies of its own, which the library figures leave out.
void buildExternalRoots(Ledger &l, const QString &outside)
{
    const test::ExternalLibraryRoots roots(outside);
    TestEnvironment::writeFile(outside + QStringLiteral("/clip.mov"), 70000);
    const QString clip = outside + QStringLiteral("/clip.mov");
    TestEnvironment::writeFile(roots.cacheRoot + QStringLiteral("/E/Render Files/r.mov"), 1000);
    TestEnvironment::writeFile(roots.cacheRoot + QStringLiteral("/Render Files/top.mov"), 10);
    TestEnvironment::writeFile(roots.cacheRoot + QStringLiteral("/E/Analysis Files/a.dat"), 2000);
    TestEnvironment::writeFile(roots.cacheRoot + QStringLiteral("/E/Cut/Render Files/user.mov"), 70000);
    QFile::link(clip, roots.cacheRoot + QStringLiteral("/E/Render Files/r-link.mov"));
    QFile::link(outside, roots.cacheRoot + QStringLiteral("/E/Render Files/folder-link"));
    TestEnvironment::writeFile(roots.media + QStringLiteral("/Final Cut Original Media/o.mov"), 3000);
    QFile::link(clip, roots.media + QStringLiteral("/Final Cut Original Media/o-link.mov"));
    QFile::link(outside, roots.media + QStringLiteral("/Final Cut Original Media/folder-link"));
    TestEnvironment::writeFile(roots.media + QStringLiteral("/Final Cut Optimized Media/t.mov"), 4000);
    TestEnvironment::writeFile(outside + QStringLiteral("/proxies/p.mov"), 70000);
    QFile::link(outside + QStringLiteral("/proxies"), roots.media + QStringLiteral("/Final Cut Proxy Media"));

    const QByteArray settings = roots.settingsPlist();
    l.b.settingsPlist(settings);
    l.total += settings.size();
    const QString e = QStringLiteral("E");
    l.event(e)
        .original(e, QStringLiteral("kept.mov"), 5)
        .file(QStringLiteral("E/Render Files/r.mov"), 1)
        .file(QStringLiteral("E/Analysis Files/a.dat"), 2)
        .file(QStringLiteral("E/Transcoded Media/Proxy Media/p.mov"), 3)
        .link(QStringLiteral("E/Transcoded Media/t-link.mov"), clip, true);
    // The media root's, not the bundle's.
    l.originals = 3000 + QFile::encodeName(clip).size() + QFile::encodeName(outside).size();
}

} // namespace

class LibraryFiguresTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void analysisFactsAndWatcherAgree_data();
    void analysisFactsAndWatcherAgree();
};

void LibraryFiguresTest::analysisFactsAndWatcherAgree_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("links of every kind") << "links";
    QTest::newRow("a library inside the library") << "nested";
    QTest::newRow("external cache and media roots") << "external";
}

void LibraryFiguresTest::analysisFactsAndWatcherAgree()
{
    QFETCH(QString, fixture);
    test::WatcherRig rig;
    const QString outside = rig.env.root() + QStringLiteral("/outside");
    BundleBuilder b(rig.env.root(), QStringLiteral("Lib.fcpbundle"));
    Ledger ledger{b};
    if (fixture == "links")
        buildLinksOfEveryKind(ledger, outside);
    else if (fixture == "nested")
        buildNestedLibraries(ledger, outside);
    else
        buildExternalRoots(ledger, outside);
    QVERIFY2(b.ok(), qPrintable(b.error()));
    const QString bundle = b.path();

    const auto analysis = FCPLibraryAnalyzer::analyze(bundle, false);
    QVERIFY(analysis.has_value());
    const FCPLibraryInfo &info = analysis->info;
    QCOMPARE(info.totalSizeBytes, ledger.total);
    QCOMPARE(analysis->originalMediaSizeBytes, ledger.originals);

    // The basic facts and the cache statistics, as the watcher takes them.
    QCOMPARE(FCPLibraryAnalyzer::folderSize(bundle), info.totalSizeBytes);
    QCOMPARE(FCPLibraryAnalyzer::originalMediaSize(bundle), analysis->originalMediaSizeBytes);
    QCOMPARE(qint64(FCPLibraryAnalyzer::eventFolderNames(bundle).size()), qint64(info.events.size()));
    QCOMPARE(qint64(FCPLibraryAnalyzer::projectCount(bundle)), info.projectCount);
    QCOMPARE(FCPLibraryAnalyzer::renderStats(bundle), info.renderStats);

    // The watcher's first measurements of the same bundle.
    QSignalSpy updated(&rig.watcher, &FCPLibraryWatcher::lastUpdatedChanged);
    rig.watcher.startWatching(bundle);
    QTRY_COMPARE(updated.size(), 2);
    const FCPBasicInfo basic = *rig.watcher.currentBasicInfo();
    QCOMPARE(basic.totalSizeBytes, info.totalSizeBytes);
    QCOMPARE(basic.originalMediaSizeBytes, analysis->originalMediaSizeBytes);
    QCOMPARE(qint64(basic.eventCount), qint64(info.events.size()));
    QCOMPARE(qint64(basic.projectCount), info.projectCount);
    QCOMPARE(rig.watcher.currentRenderStats(), info.renderStats);
    rig.watcher.stopWatching();
    test::drainEvents();
}

QTEST_GUILESS_MAIN(LibraryFiguresTest)
#include "tst_libraryfigures.moc"
