#include "library/FCPLibraryFacts.h"
#include "support/MacBookmarkWriter.h"
#include "support/SettingsPlistWriter.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace rc;
using rc::test::TestEnvironment;

class TestLibraryFacts : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnvironment> m_env;
    QString m_library;

    void folder(const QString &relative) { QVERIFY(QDir().mkpath(m_library + u'/' + relative)); }
    void file(const QString &relative, qint64 size = 1) { TestEnvironment::writeFile(m_library + u'/' + relative, size); }
    void event(const QString &name) { file(name + QStringLiteral("/CurrentVersion.fcpevent")); }

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnvironment>();
        m_library = m_env->root() + QStringLiteral("/Wedding.fcpbundle");
        QVERIFY(QDir().mkpath(m_library));
    }
    void cleanup() { m_env.reset(); }

    void eventsAreFoldersHoldingTheirDatabase()
    {
        event("Day 1");
        event("Day 2.fcpevent");
        folder("Looks Like.fcpevent");             // no database: not an event
        event(".Hidden");                          // hidden: never an event
        file("CurrentVersion.fcpevent");           // the bundle itself is no event
        folder("__Temp/Deeper");
        event("Nested/Inner");                     // only direct subfolders
        // A link to an event folder is an event, as the analysis lists it; a
        // link to a folder without a database is none.
        QVERIFY(QFile::link(m_library + QStringLiteral("/Day 1"), m_library + QStringLiteral("/Linked Day")));
        QVERIFY(QFile::link(m_library + QStringLiteral("/__Temp"), m_library + QStringLiteral("/Linked Temp")));
        QCOMPARE(FCPLibraryAnalyzer::eventFolderNames(m_library),
                 (QSet<QString>{QStringLiteral("Day 1"), QStringLiteral("Day 2.fcpevent"), QStringLiteral("Linked Day")}));
        QVERIFY(FCPLibraryAnalyzer::eventFolderNames(m_library + QStringLiteral("/missing")).isEmpty());
    }

    void projectsAreTheOtherFoldersOfEvents()
    {
        event("Day 1");
        for (const char *name : {"Original Media", "Render Files", "Transcoded Media", "Proxy Media", "Analysis Files"})
            folder(QStringLiteral("Day 1/") + QLatin1String(name));
        folder("Day 1/Edit A");
        folder("Day 1/Edit B/Sub"); // one project, whatever it holds
        folder("Day 1/Old.fcpevent");
        folder("Day 1/Odd.FCPEVENT"); // another letter case: a project
        folder("Day 1/original media"); // not exactly a media folder name: a project
        folder("Day 1/.Hidden Project");
        file("Day 1/notes.txt");
        event("Day 2");
        folder("Day 2/Trailer");
        folder("Not An Event/Looks Like A Project");
        // Links are never followed for a figure: neither a linked project nor
        // the projects of a linked event count (the one-pass walk sees none).
        event("Elsewhere/Day 3");
        folder("Elsewhere/Day 3/Far Project");
        QVERIFY(QFile::link(m_library + QStringLiteral("/Elsewhere/Day 3"), m_library + QStringLiteral("/Day 3")));
        QVERIFY(QFile::link(m_library + QStringLiteral("/Day 2/Trailer"), m_library + QStringLiteral("/Day 2/Linked")));
        QCOMPARE(FCPLibraryAnalyzer::projectCount(m_library), 5);
        QCOMPARE(FCPLibraryAnalyzer::projectCount(m_library + QStringLiteral("/missing")), 0);
    }

    // The events' own "Original Media" folders, as the one-pass walk counts
    // them: each byte once, nothing of the user's folders of that name.
    void originalMediaInsideTheBundle()
    {
        event("Day 1");
        event("Day 2");
        file("Day 1/Original Media/a.mov", 1000);
        file("Day 1/Original Media/b.wav", 200);
        file("Day 1/Original Media/Original Media/nested.mov", 4); // once, within its parent
        file("Day 2/Original Media/c.mov", 30);
        file("Day 2/Render Files/r.mov", 50000);
        file("Day 2/Cut 1/Original Media/in-a-project.mov", 50000);
        file("Not An Event/Original Media/loose.mov", 50000);
        event("Elsewhere/Day 3");
        file("Elsewhere/Day 3/Original Media/far.mov", 50000);
        QVERIFY(QFile::link(m_library + QStringLiteral("/Elsewhere/Day 3"), m_library + QStringLiteral("/Day 3")));
        QCOMPARE(FCPLibraryAnalyzer::originalMediaSize(m_library), 1234);
    }

    void originalMediaInTheExternalMediaRoot_data()
    {
        QTest::addColumn<bool>("withOriginals");
        QTest::newRow("root with originals") << true;
        QTest::newRow("root without the originals folder") << false;
    }
    void originalMediaInTheExternalMediaRoot()
    {
        QFETCH(bool, withOriginals);
        const QString volume = m_env->makeVolume(QStringLiteral("Media"));
        QVERIFY(QDir().mkpath(volume + QStringLiteral("/Wedding Media")));
        if (withOriginals)
            TestEnvironment::writeFile(volume + QStringLiteral("/Wedding Media/Final Cut Original Media/a.mov"), 4096);
        TestEnvironment::writeFile(volume + QStringLiteral("/Wedding Media/Final Cut Proxy Media/p.mov"), 7);
        file("Day 1/Original Media/left-behind.mov", 50000); // ignored once the library has a media root
        rc::test::SettingsPlistContents contents;
        contents.mediaLocation = rc::test::macBookmarkBlob(QStringLiteral("/Volumes/Media/Wedding Media"));
        QVERIFY(rc::test::writeSettingsPlist(m_library, contents));
        QCOMPARE(FCPLibraryAnalyzer::originalMediaSize(m_library), withOriginals ? 4096 : 0);
    }

    void fileDates()
    {
        const QString path = TestEnvironment::writeFile(m_library + QStringLiteral("/a.mov"), 10);
        const QDateTime modified(QDate(2022, 3, 4), QTime(5, 6, 7), Qt::UTC);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
        f.close();
        const auto dates = FCPLibraryAnalyzer::fileDates(path);
        QCOMPARE(dates.modificationDate, modified);
        QCOMPARE(dates.modificationDate->timeSpec(), Qt::UTC);
        if (dates.creationDate) // only where the file system keeps birth times
            QVERIFY(*dates.creationDate > modified);

        const auto missing = FCPLibraryAnalyzer::fileDates(m_library + QStringLiteral("/missing.mov"));
        QVERIFY(!missing.creationDate);
        QVERIFY(!missing.modificationDate);
    }
};

QTEST_GUILESS_MAIN(TestLibraryFacts)
#include "tst_libraryfacts.moc"
