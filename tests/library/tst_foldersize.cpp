#include "library/FolderSize.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace rc;
using rc::test::TestEnvironment;

class TestFolderSize : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_root;

    QString file(const QString &relative, qint64 size) { return TestEnvironment::writeFile(m_root + u'/' + relative, size); }
    void link(const QString &target, const QString &relative)
    {
        QVERIFY(QFile::link(target, m_root + u'/' + relative));
    }

private slots:
    void init()
    {
        m_root = m_dir.filePath(QStringLiteral("root-") + QString::fromLatin1(QTest::currentTestFunction()));
        QVERIFY(QDir().mkpath(m_root));
    }

    void missingFolderMeasuresZero()
    {
        QCOMPARE(FCPLibraryAnalyzer::folderSize(m_root + QStringLiteral("/nowhere")), 0);
        QCOMPARE(FCPLibraryAnalyzer::sizeOfFoldersNamed(m_root + QStringLiteral("/nowhere"), QStringLiteral("x")), 0);
    }

    void countsOnlyWhatIsOnDiskBelowTheFolder()
    {
        file("a.mov", 1000);
        file("Clips/b.mov", 200);
        file("Clips/Deeper/c.wav", 30);
        file("Bundle.app/Contents/binary", 4); // package contents count
        file(".hidden.mov", 50000);
        file(".HiddenFolder/d.mov", 50000);
        file("Clips/.DS_Store", 50000);
        const QString outside = m_dir.filePath("outside");
        TestEnvironment::writeFile(outside + QStringLiteral("/big.mov"), 70000);
        link(outside, "LinkedFolder");                 // not followed
        link(outside + QStringLiteral("/big.mov"), "linked.mov"); // the link adds nothing
        QCOMPARE(FCPLibraryAnalyzer::folderSize(m_root), 1234);
    }

    void excludedNamesAreSkippedWithEverythingBelow()
    {
        file("Transcoded Media/High Quality Media/a.mov", 100);
        file("Transcoded Media/Proxy Media/b.mov", 5000);
        file("Transcoded Media/Proxy Media/Sub/c.mov", 5000);
        file("Proxy Media", 7000); // a file of that name adds nothing either
        file("proxy media/d.mov", 20); // the comparison is exact
        QCOMPARE(FCPLibraryAnalyzer::folderSize(m_root, {QStringLiteral("Proxy Media")}), 120);
        QCOMPARE(FCPLibraryAnalyzer::folderSize(m_root), 17120);
    }

    void namedFoldersAreSummedAndNestedOnesCountAgain()
    {
        file("E1/Render Files/r1.mov", 100);
        file("E1/Render Files/Render Files/r2.mov", 10); // counted twice: in its parent and by itself
        file("E2/Render Files/r3.mov", 1000);
        file("E2/Render Files/Proxy Media/p.mov", 50000);
        file("E2/render files/r4.mov", 70000);        // another letter case is another name
        file("E3/.Render Files/r5.mov", 70000);       // hidden
        file("Bundle.fcpbundle/Render Files/r6.mov", 5); // inside a package: still walked
        const QString outside = m_dir.filePath("outside-render");
        TestEnvironment::writeFile(outside + QStringLiteral("/big.mov"), 70000);
        QVERIFY(QDir().mkpath(m_root + QStringLiteral("/E4")));
        link(outside, "E4/Render Files"); // a link of that name is not a folder of it
        QCOMPARE(FCPLibraryAnalyzer::sizeOfFoldersNamed(m_root, QStringLiteral("Render Files"),
                                                        {QStringLiteral("Proxy Media")}),
                 100 + 10 + 10 + 1000 + 5);
    }

    void theRootItselfIsNotOneOfTheNamedFolders()
    {
        const QString named = m_root + QStringLiteral("/Render Files");
        TestEnvironment::writeFile(named + QStringLiteral("/a.mov"), 10);
        QCOMPARE(FCPLibraryAnalyzer::sizeOfFoldersNamed(named, QStringLiteral("Render Files")), 0);
    }
};

QTEST_GUILESS_MAIN(TestFolderSize)
#include "tst_foldersize.moc"
