// The path rules of the usage state: parents and ancestors, "below a
// folder", and the fast batch forms checked against the one-path forms.

#include "UsageTesting.h"

#include "core/VolumePaths.h"
#include "usage/UsagePaths.h"

#include <QtTest>

using namespace rc;
using namespace rc::test;

class UsagePathsTest : public QObject
{
    Q_OBJECT

private slots:
    void parentRule_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("parent"); // null: none
        QTest::newRow("a file") << "/Volumes/Media/Shoot/a.mov" << "/Volumes/Media/Shoot";
        QTest::newRow("a trailing slash") << "/Volumes/Media/Shoot/" << "/Volumes/Media";
        QTest::newRow("just below the root") << "/Volumes" << "/";
        QTest::newRow("the root") << "/" << QString();
        QTest::newRow("one character") << "a" << QString();
        QTest::newRow("relative") << "clips/a.mov" << "clips";
        QTest::newRow("no slash") << "clips" << QString();
    }
    void parentRule()
    {
        QFETCH(QString, path);
        QFETCH(QString, parent);
        QCOMPARE(usageParentFolder(path), parent.isNull() ? std::nullopt : std::optional<QString>(parent));
    }

    void ancestorsNeverIncludeTheRoot()
    {
        QSet<QString> into;
        collectAncestors("/Volumes/Media/Shoot/a.mov", into, true);
        QCOMPARE(into, (QSet<QString>{"/Volumes/Media/Shoot", "/Volumes/Media", "/Volumes"}));
        QSet<QString> relative;
        collectAncestors("clips/a.mov", relative, true);
        QCOMPARE(relative, QSet<QString>{"clips"});
        // The walk stops at an ancestor already held.
        QSet<QString> partial{"/Volumes/Media"};
        collectAncestors("/Volumes/Media/Shoot/a.mov", partial, true);
        QCOMPARE(partial, (QSet<QString>{"/Volumes/Media/Shoot", "/Volumes/Media"}));
    }

    void belowAFolder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("below");
        QTest::newRow("inside") << "/Volumes/A/Shoot/x.mov" << "/Volumes/A/Shoot" << true;
        QTest::newRow("the prefix sibling") << "/Volumes/A/Shoot2/y.mov" << "/Volumes/A/Shoot" << false;
        QTest::newRow("the folder itself") << "/Volumes/A/Shoot" << "/Volumes/A/Shoot" << false;
        QTest::newRow("a folder given with its slash") << "/Volumes/A/Shoot/x.mov" << "/Volumes/A/Shoot/" << true;
        QTest::newRow("a sibling, slash given") << "/Volumes/A/Shoot2/y.mov" << "/Volumes/A/Shoot/" << false;
        QTest::newRow("differing in case") << "/Volumes/A/shoot/x.mov" << "/Volumes/A/Shoot" << false;
        QTest::newRow("an empty folder") << "/Volumes/A/x.mov" << "" << false;
    }
    void belowAFolder()
    {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QFETCH(bool, below);
        QCOMPARE(isBelowFolder(path, folder), below);
    }

    // The batch forms used at start-up give what the one-path forms give.
    void theBatchFormsAgreeWithTheOnePathForms()
    {
        TestEnvironment env;
        UsageRig rig(env);
        const QSet<QString> paths{"/Volumes/Media/Shoot/a.mov", "/Volumes/Media/Shoot/Day 2/b.mov",
                                  "/Volumes/Media 1/Shoot/a.mov", "/Volumes/Archive/c.mov",
                                  "/Volumes/Unknown/d.mov", "/Users/editor/Movies/e.mov", "clips/f.mov"};
        // Some folders with cached keys, some without.
        for (const QString &folder : {QStringLiteral("/Volumes/Media/Shoot"), QStringLiteral("/Volumes/Archive")})
            PathCacheQueue::shared().barrierAsync([folder] { setCachedVolumeKey(folder, makeVolumeKey(folder)); });
        PathCacheQueue::shared().drain();

        rig.usage().rebuildNormalizedPathCache(paths);
        const QStringList list(paths.cbegin(), paths.cend());
        QCOMPARE(folderFormsOf(list), rig.usage().usedFolderPaths());

        // The start-up build of the key index takes the keys of all paths at
        // once; each must be the key the path has alone.
        QSet<QString> oneByOne;
        for (const QString &path : paths)
            if (const std::optional<QString> key = makeVolumeKey(path))
                oneByOne.insert(*key);
        QSet<QString> together;
        for (const QString &key : volumeKeysInOrder(list))
            if (!key.isNull())
                together.insert(key);
        QCOMPARE(together, oneByOne);
        QVERIFY(oneByOne.contains("Media:Shoot/a.mov"));

        QSet<QString> chunked;
        const QList<QStringList> chunks = splitIntoChunks(paths, 3);
        QCOMPARE(chunks.size(), 3);
        for (const QStringList &chunk : chunks)
            chunked.unite(QSet<QString>(chunk.cbegin(), chunk.cend()));
        QCOMPARE(chunked, paths);
    }
};

QTEST_GUILESS_MAIN(UsagePathsTest)
#include "tst_usagepaths.moc"
