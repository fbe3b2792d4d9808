#include "core/PathContainment.h"
#include "core/StandardizedPath.h"

#include <QTest>

using namespace rc;

class TestPathContainment : public QObject
{
    Q_OBJECT

private slots:
    void sameOrInside_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("inside");
        QTest::newRow("the folder itself") << "/L/Event" << "/L/Event" << true;
        QTest::newRow("a file in it") << "/L/Event/a.mov" << "/L/Event" << true;
        QTest::newRow("deep below it") << "/L/Event/Original Media/x/a.mov" << "/L/Event" << true;
        QTest::newRow("sibling with a space and more") << "/L/Event 2" << "/L/Event" << false;
        QTest::newRow("inside that sibling") << "/L/Event 2/a.mov" << "/L/Event" << false;
        QTest::newRow("sibling with a digit appended") << "/V/Shoot2/a.mov" << "/V/Shoot" << false;
        QTest::newRow("the shorter name is not inside the longer") << "/V/Shoot" << "/V/Shoot2" << false;
        QTest::newRow("the parent") << "/L" << "/L/Event" << false;
        QTest::newRow("the folder with a trailing slash") << "/L/Event/" << "/L/Event" << true;
        QTest::newRow("a folder given with a trailing slash holds what is below")
            << "/L/Event/a.mov" << "/L/Event/" << true;
        QTest::newRow("and its own text") << "/L/Event/" << "/L/Event/" << true;
        QTest::newRow("but not the name without the slash") << "/L/Event" << "/L/Event/" << false;
        QTest::newRow("a sibling against a trailing slash") << "/L/Event 2" << "/L/Event/" << false;
        QTest::newRow("everything is inside the root") << "/L/Event/a.mov" << "/" << true;
        QTest::newRow("the root itself") << "/" << "/" << true;
        QTest::newRow("a relative path is not inside the root") << "L/Event" << "/" << false;
        QTest::newRow("letter case differs") << "/L/event/a.mov" << "/L/Event" << false;
        QTest::newRow("relative pieces") << "Original Media/a.mov" << "Original Media" << true;
        QTest::newRow("relative sibling") << "Original Media2/a.mov" << "Original Media" << false;
        QTest::newRow("an empty folder holds nothing") << "/L" << "" << false;
        QTest::newRow("an empty path") << "" << "/L" << false;
    }
    void sameOrInside()
    {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QFETCH(bool, inside);
        QCOMPARE(isSameOrInside(path, folder), inside);
    }

    void pathBelow_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("below"); // null: nothing
        QTest::newRow("a file in it") << "/L/Event/a.mov" << "/L/Event" << "a.mov";
        QTest::newRow("deep below it") << "/L/Event/Day 1/a.mov" << "/L/Event" << "Day 1/a.mov";
        QTest::newRow("the folder itself") << "/L/Event" << "/L/Event" << QString();
        QTest::newRow("the folder with a trailing slash") << "/L/Event/" << "/L/Event" << QString();
        QTest::newRow("a sibling sharing the prefix") << "/L/Event 2" << "/L/Event" << QString();
        QTest::newRow("inside that sibling") << "/L/Event 2/a.mov" << "/L/Event" << QString();
        QTest::newRow("a sibling with a digit appended") << "/L/Event2/a.mov" << "/L/Event" << QString();
        QTest::newRow("the parent") << "/L" << "/L/Event" << QString();
        QTest::newRow("a folder given with a trailing slash") << "/L/Event/a.mov" << "/L/Event/" << "a.mov";
        QTest::newRow("a folder given with a trailing slash, itself") << "/L/Event/" << "/L/Event/" << QString();
        QTest::newRow("a folder given with a trailing slash, its bare name") << "/L/Event" << "/L/Event/" << QString();
        QTest::newRow("below the root") << "/L/Event/a.mov" << "/" << "L/Event/a.mov";
        QTest::newRow("the root itself") << "/" << "/" << QString();
        QTest::newRow("a relative path against the root") << "L/Event" << "/" << QString();
        QTest::newRow("a trailing slash of the path stays") << "/L/Event/Day 1/" << "/L/Event" << "Day 1/";
        QTest::newRow("a doubled slash stays") << "/L/Event//a.mov" << "/L/Event" << "/a.mov";
        QTest::newRow("letter case differs") << "/L/event/a.mov" << "/L/Event" << QString();
        QTest::newRow("an empty folder holds nothing") << "/L/a.mov" << "" << QString();
        QTest::newRow("an empty path") << "" << "/L" << QString();
    }
    void pathBelow()
    {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QFETCH(QString, below);
        QCOMPARE(rc::pathBelow(path, folder), below.isNull() ? std::nullopt : std::optional<QString>(below));
    }

    void topFolderBelow_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("top"); // null: nothing
        QTest::newRow("a file on a volume") << "/Volumes/Media/Clips/a.mov" << "/Volumes" << "/Volumes/Media";
        QTest::newRow("the volume itself") << "/Volumes/Media" << "/Volumes" << "/Volumes/Media";
        QTest::newRow("the volume with a trailing slash") << "/Volumes/Media/" << "/Volumes" << "/Volumes/Media";
        QTest::newRow("the folder itself") << "/Volumes" << "/Volumes" << QString();
        QTest::newRow("the folder with a trailing slash") << "/Volumes/" << "/Volumes" << QString();
        QTest::newRow("a folder given with a trailing slash, itself") << "/Volumes/" << "/Volumes/" << QString();
        QTest::newRow("a doubled slash names nothing") << "/Volumes//Media" << "/Volumes" << QString();
        QTest::newRow("a sibling sharing the prefix") << "/Volumes2/Media" << "/Volumes" << QString();
        QTest::newRow("a folder given with a trailing slash") << "/Volumes/Media/a" << "/Volumes/" << "/Volumes/Media";
        QTest::newRow("below the root") << "/Users/joe" << "/" << "/Users";
        QTest::newRow("the root") << "/" << "/" << QString();
    }
    void topFolderBelow()
    {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QFETCH(QString, top);
        QCOMPARE(rc::topFolderBelow(path, folder), top.isNull() ? std::nullopt : std::optional<QString>(top));
    }

    // A path already standard is answered as it is, without cleaning: the
    // table holds the standard ones and their near misses side by side.
    void standardized_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("standard");
        QTest::newRow("the root") << "/" << "/";
        QTest::newRow("already standard") << "/a/b.mov" << "/a/b.mov";
        QTest::newRow("trailing slash") << "/a/b/" << "/a/b";
        QTest::newRow("repeated slash") << "/a//b" << "/a/b";
        QTest::newRow("leading repeated slash") << "//a" << "/a";
        QTest::newRow("a dot piece") << "/a/./b" << "/a/b";
        QTest::newRow("a dot piece at the end") << "/a/b/." << "/a/b";
        QTest::newRow("a dot-dot piece") << "/a/../b" << "/b";
        QTest::newRow("a dot-dot piece at the end") << "/a/b/.." << "/a";
        QTest::newRow("above the root") << "/../a" << "/a";
        QTest::newRow("the root's dot-dot") << "/.." << "/";
        QTest::newRow("the root's dot") << "/." << "/";
        QTest::newRow("a hidden name") << "/a/.hidden" << "/a/.hidden";
        QTest::newRow("a name beginning with two dots") << "/a/..b" << "/a/..b";
        QTest::newRow("the same at the root") << "/..hidden" << "/..hidden";
        QTest::newRow("a name ending in a dot") << "/a/b." << "/a/b.";
        QTest::newRow("three dots") << "/a/..." << "/a/...";
        QTest::newRow("empty") << "" << "";
    }
    void standardized()
    {
        QFETCH(QString, path);
        QFETCH(QString, standard);
        QCOMPARE(standardizedPath(path), standard);
    }
};

QTEST_GUILESS_MAIN(TestPathContainment)
#include "tst_pathcontainment.moc"
