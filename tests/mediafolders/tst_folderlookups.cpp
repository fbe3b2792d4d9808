#include "mediafolders/FolderExpansionState.h"
#include "mediafolders/FolderLookups.h"

#include "RegistryTesting.h"
#include "core/StandardizedPath.h"

#include <QtTest>

using namespace rc;
using namespace rc::test;

namespace {

QList<MediaFolder> foldersAt(const QStringList &paths)
{
    QList<MediaFolder> folders;
    for (const QString &path : paths)
        folders.append(folderValue(path));
    return folders;
}

QStringList pathsOf(const QList<MediaFolder> &folders)
{
    QStringList paths;
    for (const MediaFolder &folder : folders)
        paths.append(*folder.resolvedURL);
    return paths;
}

// /m with Day and Day/Card (a file each), and Empty and Empty/Deep (none).
MediaFolder expandable()
{
    MediaFolder folder = folderValue(QStringLiteral("/m"));
    const MediaSubfolder card = subfolder(QStringLiteral("/m/Day"), QStringLiteral("Card"), {QStringLiteral("c.mov")});
    folder.subfolders.append(subfolder(QStringLiteral("/m"), QStringLiteral("Day"), {QStringLiteral("d.mov")}, {card}));
    const MediaSubfolder deep = subfolder(QStringLiteral("/m/Empty"), QStringLiteral("Deep"));
    folder.subfolders.append(subfolder(QStringLiteral("/m"), QStringLiteral("Empty"), {}, {deep}));
    folder.recalculateCachedCounts();
    return folder;
}

} // namespace

class FolderLookupsTest : public QObject
{
    Q_OBJECT

    FakeVolumeInfo m_volumes; // volumes folder "/Volumes"

private slots:
    void initTestCase() { m_volumes.install(); }

    // ---- the folder at or around a path --------------------------------------------------

    void folderAtPathComparesTheTextExactly_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<std::optional<int>>("found"); // index into [/a/b (online), /c (offline)]
        QTest::newRow("resolved path") << QStringLiteral("/a/b") << std::optional<int>(0);
        QTest::newRow("with a trailing slash") << QStringLiteral("/a/b/") << std::optional<int>();
        QTest::newRow("offline by its last known path") << QStringLiteral("/c") << std::optional<int>(1);
        QTest::newRow("a child") << QStringLiteral("/a/b/x") << std::optional<int>();
    }
    void folderAtPathComparesTheTextExactly()
    {
        QFETCH(QString, path);
        QFETCH(std::optional<int>, found);
        QList<MediaFolder> folders = foldersAt({QStringLiteral("/a/b"), QStringLiteral("/c")});
        folders[1].resolvedURL.reset();
        const std::optional<MediaFolder> result = folderAtPath(folders, path);
        QCOMPARE(result.has_value(), found.has_value());
        if (found)
            QCOMPARE(result->id, folders.at(*found).id);
    }

    void registeredPathsFallBackToTheLastKnownOne()
    {
        QList<MediaFolder> folders = foldersAt({QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/c")});
        folders[1].resolvedURL.reset();
        folders[2].resolvedURL.reset();
        folders[2].lastKnownPath.reset();
        QCOMPARE(registeredFolderPaths(folders), (QStringList{QStringLiteral("/a"), QStringLiteral("/b")}));
    }

    void theDeepestFolderHoldingAPathWins_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<std::optional<QString>>("folder");
        QTest::newRow("inside the deeper one") << QStringLiteral("/a/b/c.mov") << std::optional(QStringLiteral("/a/b"));
        QTest::newRow("a sibling sharing a prefix") << QStringLiteral("/a/bc.mov") << std::optional(QStringLiteral("/a"));
        QTest::newRow("the folder itself") << QStringLiteral("/a/b") << std::optional(QStringLiteral("/a/b"));
        QTest::newRow("elsewhere, under the root folder") << QStringLiteral("/z.mov") << std::optional(QStringLiteral("/"));
    }
    void theDeepestFolderHoldingAPathWins()
    {
        QFETCH(QString, path);
        QFETCH(std::optional<QString>, folder);
        const QList<MediaFolder> folders = foldersAt({QStringLiteral("/"), QStringLiteral("/a"), QStringLiteral("/a/b/")});
        // "/a/b/" is standardized to "/a/b" before the comparison.
        const std::optional<MediaFolder> found = folderContainingPath(folders, path);
        QVERIFY(found);
        QCOMPARE(standardizedPath(*found->resolvedURL), *folder);
    }

    void aFolderWithoutAResolvedPathHoldsNothing()
    {
        QList<MediaFolder> folders = foldersAt({QStringLiteral("/a")});
        folders[0].resolvedURL.reset();
        QVERIFY(!folderContainingPath(folders, QStringLiteral("/a/x.mov")));
    }

    void foldersNestedInAFolderStayOnItsVolume()
    {
        const QList<MediaFolder> folders =
            foldersAt({QStringLiteral("/Volumes/X"), QStringLiteral("/Volumes/X/p/q"), QStringLiteral("/Volumes/X/p"),
                       QStringLiteral("/Volumes/Y/p"), QStringLiteral("/Volumes/X"), QStringLiteral("/Volumes/Xtra"),
                       QStringLiteral("/Users/me"), QStringLiteral("/")});
        QCOMPARE(pathsOf(foldersOnSameVolume(folders, folders.at(0).id)),
                 (QStringList{QStringLiteral("/Volumes/X/p"), QStringLiteral("/Volumes/X/p/q")}));
        // From "/": every folder not on a mounted volume.
        QCOMPARE(pathsOf(foldersOnSameVolume(folders, folders.at(7).id)), QStringList{QStringLiteral("/Users/me")});
        QVERIFY(foldersOnSameVolume(folders, QUuid::createUuid()).isEmpty());
    }

    // ---- expansion ------------------------------------------------------------------------

    void collapsedTrees_data()
    {
        QTest::addColumn<bool>("rootExpanded");
        QTest::addColumn<QStringList>("expandedPaths");
        QTest::addColumn<bool>("collapsed");
        QTest::newRow("collapsed root") << false << QStringList() << true;
        QTest::newRow("expanded root, a subfolder with files collapsed") << true << QStringList{QStringLiteral("/m/Day")}
                                                                        << true;
        QTest::newRow("every subfolder with files expanded, empty ones not")
            << true << QStringList{QStringLiteral("/m/Day"), QStringLiteral("/m/Day/Card")} << false;
        QTest::newRow("an inner path with a trailing slash does not count")
            << true << QStringList{QStringLiteral("/m/Day"), QStringLiteral("/m/Day/Card/")} << true;
    }
    void collapsedTrees()
    {
        QFETCH(bool, rootExpanded);
        QFETCH(QStringList, expandedPaths);
        QFETCH(bool, collapsed);
        const QList<MediaFolder> folders{expandable()};
        FolderExpansionState state;
        if (rootExpanded)
            state.toggleFolderExpanded(folders, folders.at(0).id);
        for (const QString &path : std::as_const(expandedPaths))
            state.toggleSubfolderExpanded(path);
        QCOMPARE(state.hasCollapsedFolderTree(folders, folders.at(0).id), collapsed);
        QVERIFY(!state.hasCollapsedFolderTree(folders, QUuid::createUuid()));
    }

    void expandingAWholeTreeLeavesNothingCollapsed()
    {
        const QList<MediaFolder> folders{expandable()};
        const QUuid id = folders.at(0).id;
        FolderExpansionState state;
        QSignalSpy saves(&state, &FolderExpansionState::userChanged);
        state.setFolderTreeExpanded(folders, id, true);
        QVERIFY(!state.hasCollapsedFolderTree(folders, id));
        QCOMPARE(state.expandedSubfolderPaths().size(), 4); // empty subfolders too
        state.setSubfolderTreeExpanded(folders, id, QStringLiteral("/m/Day"), false);
        QVERIFY(state.hasCollapsedSubfolderTree(folders, id, QStringLiteral("/m/Day")));
        QVERIFY(state.expandedFolderIDs().contains(id)); // the root is not touched
        state.setFolderTreeExpanded(folders, id, false);
        QVERIFY(state.hasCollapsedFolderTree(folders, id));
        QVERIFY(state.expandedSubfolderPaths().isEmpty());
        QCOMPARE(saves.size(), 3);
        // Unknown folders and subfolders change nothing and save nothing.
        state.setSubfolderTreeExpanded(folders, id, QStringLiteral("/m/Nope"), true);
        state.toggleFolderExpanded(folders, QUuid::createUuid());
        QVERIFY(!state.hasCollapsedSubfolderTree(folders, id, QStringLiteral("/m/Nope")));
        QCOMPARE(saves.size(), 3);
    }

    void forgettingAFoldersSubfoldersKeepsItsSiblings()
    {
        FolderExpansionState state;
        for (const char *path : {"/a/b/x", "/a/bc/y", "/a/b", "/a/b/x/z"})
            state.toggleSubfolderExpanded(QString::fromLatin1(path));
        state.forgetSubfoldersUnder(QStringLiteral("/a/b"));
        QCOMPARE(state.expandedSubfolderPaths(), (QSet<QString>{QStringLiteral("/a/bc/y"), QStringLiteral("/a/b")}));
    }

    void analyzableSubfoldersAreThoseHoldingFiles()
    {
        QStringList paths;
        QHash<QString, qsizetype> index;
        collectAnalyzableSubfolders(expandable().subfolders, paths, index);
        QCOMPARE(paths, (QStringList{QStringLiteral("/m/Day"), QStringLiteral("/m/Day/Card")}));
        QCOMPARE(index.value(QStringLiteral("/m/Day/Card")), 1);
    }
};

QTEST_GUILESS_MAIN(FolderLookupsTest)
#include "tst_folderlookups.moc"
