// Which paths lead to a file, while it stands and once it has moved away:
// its other spellings match, its neighbours (a sibling folder sharing a
// prefix, another letter case, the name it moved to) never do.

#include "fileops/SameFileIndex.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <unistd.h>

using namespace rc;

class TestSameFileIndex : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_env = std::make_unique<test::TestEnvironment>();
        const QString drive = m_env->root() + "/Drive";
        test::TestEnvironment::writeFile(drive + "/clip.mov", 100);
        test::TestEnvironment::writeFile(drive + "/Clip.mov", 100);
        test::TestEnvironment::writeFile(m_env->root() + "/Drive 2/clip.mov", 100);
        QVERIFY(QFile::link(drive, m_env->root() + "/DriveLink"));
        QVERIFY(QFile::link("clip.mov", drive + "/alias.mov"));
        QVERIFY(QFile::link("alias.mov", drive + "/alias of alias.mov"));
        QVERIFY(QFile::link("loop b", drive + "/loop a"));
        QVERIFY(QFile::link("loop a", drive + "/loop b"));
        QCOMPARE(::link(QFile::encodeName(drive + "/clip.mov").constData(),
                        QFile::encodeName(drive + "/hard.mov").constData()),
                 0);
    }
    void cleanup() { m_env.reset(); }

    void leadsToTheFile_data()
    {
        QTest::addColumn<QString>("asked"); // below the test root
        QTest::addColumn<bool>("whileItStands");
        QTest::addColumn<bool>("onceMovedAway");
        QTest::newRow("its own path") << "Drive/clip.mov" << true << true;
        QTest::newRow("with dot pieces") << "Drive/./x/../clip.mov" << true << true;
        QTest::newRow("through a linked folder") << "DriveLink/clip.mov" << true << true;
        QTest::newRow("a link to it") << "Drive/alias.mov" << true << true;
        QTest::newRow("a link to a link to it") << "Drive/alias of alias.mov" << true << true;
        QTest::newRow("a hard link, which keeps the file") << "Drive/hard.mov" << true << false;
        QTest::newRow("the name it moved to") << "Drive/renamed.mov" << false << false;
        QTest::newRow("a sibling folder sharing the prefix") << "Drive 2/clip.mov" << false << false;
        QTest::newRow("another letter case") << "Drive/Clip.mov" << false << false;
        QTest::newRow("a loop of links") << "Drive/loop a" << false << false;
        QTest::newRow("the folder") << "Drive" << false << false;
    }
    void leadsToTheFile()
    {
        QFETCH(QString, asked);
        QFETCH(bool, whileItStands);
        QFETCH(bool, onceMovedAway);
        const QString file = m_env->root() + "/Drive/clip.mov";
        const QString path = m_env->root() + "/" + asked;
        QCOMPARE(SameFileIndex({file}).leadsToAny(path), whileItStands);
        QVERIFY(QFile::rename(file, m_env->root() + "/Drive/renamed.mov"));
        const SameFileIndex afterTheMove({m_env->root() + "/Elsewhere/x.mov", file});
        QCOMPARE(afterTheMove.leadsToAny(path), onceMovedAway);
        QCOMPARE(afterTheMove.positionsOf(path), onceMovedAway ? QList<qsizetype>{1} : QList<qsizetype>{});
    }

    // Two spellings of one file in the list: a path leading to it names both.
    void everySpellingInTheListIsNamed()
    {
        const SameFileIndex index({m_env->root() + "/Drive/clip.mov", m_env->root() + "/Drive 2/clip.mov",
                                   m_env->root() + "/DriveLink/clip.mov"});
        QCOMPARE(index.positionsOf(m_env->root() + "/Drive/clip.mov"), (QList<qsizetype>{0, 2}));
        FCPMediaFile link;
        link.url = m_env->root() + "/Lib.fcpbundle/E/Original Media/clip.mov";
        link.symlinkTarget = QStringLiteral("../../../DriveLink/alias.mov");
        QCOMPARE(index.positionsOfLinkTarget(link), (QList<qsizetype>{0, 2}));
        link.symlinkTarget = std::nullopt;
        QVERIFY(index.positionsOfLinkTarget(link).isEmpty());
    }

private:
    std::unique_ptr<test::TestEnvironment> m_env;
};

QTEST_GUILESS_MAIN(TestSameFileIndex)
#include "tst_samefileindex.moc"
