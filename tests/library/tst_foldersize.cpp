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
        m_root = m_dir.filePath(QStringLiteral("root-") + QString::fromLatin1(QTest::currentTestFunction())
                                + QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(m_root));
    }

    void missingFolderMeasuresZero()
    {
        QCOMPARE(FCPLibraryAnalyzer::folderSize(m_root + QStringLiteral("/nowhere")), 0);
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
        link(outside, "LinkedFolder");                 // not followed: its own bytes only
        link(outside + QStringLiteral("/big.mov"), "linked.mov"); // its own bytes, not its target's
        QCOMPARE(FCPLibraryAnalyzer::folderSize(m_root),
                 1234 + QFile::encodeName(outside).size() + QFile::encodeName(outside + "/big.mov").size());
    }

    // The one size rule that the analysis, the basic facts and the watcher
    // share: a link is never followed and adds its own bytes (the length of
    // its destination), whatever it leads to.
    void linksAddTheirOwnBytesWhateverTheyLeadTo_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("destination"); // "<outside>" and "<root>" stand for those folders
        QTest::addColumn<bool>("counted"); // false: adds nothing

        QTest::newRow("to a file outside") << "a.mov" << "<outside>/big.mov" << true;
        QTest::newRow("relative, to a file inside") << "b.mov" << "Clips/small.mov" << true;
        QTest::newRow("dangling") << "c.mov" << "/nowhere/c.mov" << true;
        QTest::newRow("to a folder outside") << "d.mov" << "<outside>" << true;
        QTest::newRow("relative, to a folder inside") << "e" << "Clips" << true;
        QTest::newRow("to a link to a folder") << "f" << "<root>/e-to-clips" << true;
        QTest::newRow("to a link to a file") << "g" << "<root>/a-to-big" << true;
        QTest::newRow("hidden") << ".h.mov" << "<outside>/big.mov" << false;
    }
    void linksAddTheirOwnBytesWhateverTheyLeadTo()
    {
        QFETCH(QString, name);
        QFETCH(QString, destination);
        QFETCH(bool, counted);

        const QString outside = m_dir.filePath(QStringLiteral("outside-") + QString::fromLatin1(QTest::currentDataTag()));
        TestEnvironment::writeFile(outside + QStringLiteral("/big.mov"), 70000);
        file("Clips/small.mov", 100);
        link(QStringLiteral("Clips"), "e-to-clips");
        link(outside + QStringLiteral("/big.mov"), "a-to-big");
        const qint64 before = FCPLibraryAnalyzer::folderSize(m_root);

        destination.replace(QStringLiteral("<outside>"), outside).replace(QStringLiteral("<root>"), m_root);
        link(destination, name);
        QCOMPARE(FCPLibraryAnalyzer::folderSize(m_root) - before, counted ? QFile::encodeName(destination).size() : 0);
    }

    // What emptying a folder frees: its direct entries of the kept names stay,
    // the same name deeper down goes.
    void contentsSizeLeavesOutOnlyTheKeptDirectEntries()
    {
        file("Transcoded Media/High Quality Media/a.mov", 100);
        file("Transcoded Media/High Quality Media/Proxy Media/b.mov", 20);
        file("Transcoded Media/Proxy Media/c.mov", 5000);
        file("Transcoded Media/t.mov", 3);
        const QString folder = m_root + QStringLiteral("/Transcoded Media");
        QCOMPARE(FCPLibraryAnalyzer::folderContentsSize(folder, {QStringLiteral("Proxy Media")}), 123);
        QCOMPARE(FCPLibraryAnalyzer::folderSize(folder, {QStringLiteral("Proxy Media")}), 103);
        QCOMPARE(FCPLibraryAnalyzer::folderContentsSize(folder, {}), 5123);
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
};

QTEST_GUILESS_MAIN(TestFolderSize)
#include "tst_foldersize.moc"
