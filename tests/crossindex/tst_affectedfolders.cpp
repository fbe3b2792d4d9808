#include "crossindex/AffectedFolderMatching.h"
#include "crossindex/ReverseIndexBuilder.h"

#include "FolderUpdateFixture.h"
#include "model/FileSizeFormat.h"
#include "storage/FolderAnalysisTesting.h"

#include <QTest>

using namespace rc;
using namespace rc::test;

namespace {
const QString kLib = QStringLiteral("/Volumes/Work/Alpha.fcpbundle");
const QString kOther = QStringLiteral("/Volumes/Work/Beta.fcpbundle");
} // namespace

class TestAffectedFolders : public QObject
{
    Q_OBJECT

    std::unique_ptr<FolderAnalysisWorld> m_world;
    std::unique_ptr<Store> m_store;
    QString m_root;

    void storeAnalysis(const QString &dir, const FolderAnalysisResult &result)
    {
        m_store->saveAnalysis(dir, QDateTime(QDate(2025, 12, 1), QTime(8, 0), Qt::UTC), result);
    }
    QList<AffectedFolderResult> compute(const std::optional<StoredLibraryData> &cached,
                                        const std::optional<StoredLibraryData> &old,
                                        const QList<MediaFolder> &folders, const QSet<QString> &refKeys = {})
    {
        const FolderFileSets sets = AffectedFolderMatching::buildFolderFileSets(folders);
        // The index by name-size key that holds these keys: a reference of
        // each key's name and size.
        NameSizeIndex nameSizes;
        for (const QString &key : refKeys) {
            const qsizetype zero = key.indexOf(QChar(u'\0'));
            MediaSourceReference reference;
            reference.fileName = key.left(zero);
            reference.sizeBytes = key.mid(zero + 1).toLongLong();
            nameSizes.append(NameSizeIndex::digestOfKey(key), {reference});
        }
        return AffectedFolderMatching::computeAffectedFolderResults(kLib, cached, old, folders, sets, nameSizes,
                                                                  *m_store);
    }
    static const AffectedFolderResult *resultFor(const QList<AffectedFolderResult> &results, const QString &dir)
    {
        for (const AffectedFolderResult &r : results)
            if (r.folderURL == dir)
                return &r;
        return nullptr;
    }

private slots:
    void init()
    {
        m_world = std::make_unique<FolderAnalysisWorld>();
        m_store = m_world->makeStore();
        m_root = m_world->media + "/Footage";
    }
    void cleanup()
    {
        m_store.reset();
        m_world.reset();
    }

    void walksUpToTheRoot_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("root");
        QTest::addColumn<QStringList>("visited");
        QTest::newRow("two levels below") << "/r/a/b/x.mov" << "/r" << QStringList{"/r/a/b", "/r/a", "/r"};
        QTest::newRow("directly in root") << "/r/x.mov" << "/r" << QStringList{"/r"};
        QTest::newRow("shorter than root") << "/x.mov" << "/r" << QStringList{};
        QTest::newRow("root is slash") << "/a/x.mov" << "/" << QStringList{"/a", "/"};
    }
    void walksUpToTheRoot()
    {
        QFETCH(QString, file);
        QFETCH(QString, root);
        QFETCH(QStringList, visited);
        QCOMPARE(directoriesUpTo(file, root), visited);
    }

    void folderFileSetsCoverTheWholeTree()
    {
        const MediaFolder folder = registeredFolder(
            m_root, {folderFile(m_root + "/top.mov", 10), folderFile(m_root + "/a/b/deep.MOV", 20),
                     folderFile(m_root + "/a/empty.mov", 0)});
        MediaFolder unresolved = registeredFolder("/elsewhere", {folderFile("/elsewhere/x.mov")});
        unresolved.resolvedURL.reset();
        const FolderFileSets sets = AffectedFolderMatching::buildFolderFileSets({folder, unresolved});
        QCOMPARE(sets.folderFileSets.keys(), QStringList{m_root});
        QCOMPARE(sets.folderFileSets.value(m_root),
                 (QSet<QString>{m_root + "/top.mov", m_root + "/a/b/deep.MOV", m_root + "/a/empty.mov"}));
        // Zero-byte files get no name-size key; names are lower-cased.
        const QHash<QString, QString> keys = sets.folderNameSizeKeys.value(m_root);
        QCOMPARE(keys.size(), 2);
        QCOMPARE(keys.value(m_root + "/a/b/deep.MOV"), *ReverseIndexBuilder::nameSizeKey("deep.mov", 20));

        // A later folder with the same root replaces the earlier one.
        const MediaFolder again = registeredFolder(m_root, {folderFile(m_root + "/only.mov")});
        QCOMPARE(AffectedFolderMatching::buildFolderFileSets({folder, again}).folderFileSets.value(m_root),
                 QSet<QString>{m_root + "/only.mov"});
    }

    void firstAnalysisAddsTheLibraryAtTheEnd()
    {
        // root/a has no stored analysis: skipped, while root/a/b and root are
        // still rebuilt.
        const QString x = m_root + "/a/b/x.mov", y = m_root + "/a/b/y.mov", z = m_root + "/z.mov";
        const MediaFolder folder = registeredFolder(m_root, {folderFile(x), folderFile(y), folderFile(z)});
        storeAnalysis(m_root, storedResult(3, kOther, {z}));
        storeAnalysis(m_root + "/a/b", storedResult(2));
        const StoredLibraryData now =
            libraryRecord({libraryOriginal(x)}, {libraryLink(kLib + "/Original Media/y.mov", y, 1500)});

        const QList<AffectedFolderResult> results = compute(now, std::nullopt, {folder});
        QCOMPARE(results.size(), 2);
        QVERIFY(!resultFor(results, m_root + "/a"));
        const AffectedFolderResult *root = resultFor(results, m_root);
        QVERIFY(root && root->isRoot);
        QCOMPARE(root->result.libraryMatches.size(), 2);
        QCOMPARE(root->result.libraryMatches.first().libraryPath, kOther); // carried over, first
        QCOMPARE(root->result.libraryMatches.last().libraryPath, kLib);
        QCOMPARE(root->result.libraryMatches.last().libraryName, QStringLiteral("Alpha"));
        QCOMPARE(matchedPaths(&root->result.libraryMatches.last()), (QStringList{x, y}));
        QCOMPARE(root->result.usedFiles, 3);
        QCOMPARE(root->result.totalFiles, 3);
        const AffectedFolderResult *sub = resultFor(results, m_root + "/a/b");
        QVERIFY(sub && !sub->isRoot);
        QCOMPARE(sub->result.usedFiles, 2);
        for (const MatchedFile &f : matchOf(sub->result, kLib)->matchedFiles)
            if (f.filePath == y) {
                QCOMPARE(f.matchType, MatchType::symlink);
                QCOMPARE(f.size, formatFileSize(1500, NoSizeText::emptyBelowOne));
                QVERIFY(f.size.contains(u' '));
            }
    }

    void removedLibraryLeavesEveryDirectory()
    {
        const QString x = m_root + "/a/x.mov", y = m_root + "/y.mov";
        const MediaFolder folder = registeredFolder(m_root, {folderFile(x), folderFile(y, 700)});
        FolderAnalysisResult rootResult = storedResult(2, kLib, {x, y});
        rootResult.libraryMatches.append(storedResult(2, kOther, {y}).libraryMatches);
        storeAnalysis(m_root, rootResult);
        storeAnalysis(m_root + "/a", storedResult(1, kLib, {x}));
        const StoredLibraryData old = libraryRecord({libraryOriginal(x), libraryOriginal(y, 700)});
        // x.mov is still known to some library by name and size: reusable.
        const QSet<QString> refKeys{*ReverseIndexBuilder::nameSizeKey("x.mov", 1000)};

        const QList<AffectedFolderResult> results = compute(std::nullopt, old, {folder}, refKeys);
        QCOMPARE(results.size(), 2);
        const AffectedFolderResult *root = resultFor(results, m_root);
        QVERIFY(!matchOf(root->result, kLib));
        QVERIFY(matchOf(root->result, kOther));
        QCOMPARE(root->result.usedFiles, 1);
        QCOMPARE(root->result.reusableFilePaths, QStringList{x});
        QCOMPARE(root->result.reusableFiles, 1);
        const AffectedFolderResult *sub = resultFor(results, m_root + "/a");
        QVERIFY(sub->result.libraryMatches.isEmpty());
        QCOMPARE(sub->result.usedFiles, 0);
        QCOMPARE(sub->result.reusableFilePaths, QStringList{x});
    }

    void linkToOwnOriginalIsListedOnceAsOriginal()
    {
        const QString x = m_root + "/x.mov";
        storeAnalysis(m_root, storedResult(1));
        const StoredLibraryData now =
            libraryRecord({libraryOriginal(x)}, {libraryLink(kLib + "/Original Media/x.mov", x)});
        const QList<AffectedFolderResult> results =
            compute(now, std::nullopt, {registeredFolder(m_root, {folderFile(x)})});
        QCOMPARE(results.size(), 1);
        const LibraryMatch *match = matchOf(results.first().result, kLib);
        QCOMPARE(match->matchedFiles.size(), 1);
        QCOMPARE(match->matchedFiles.first().matchType, MatchType::original);
    }

    void nothingIsAffected_data()
    {
        QTest::addColumn<bool>("withRecords");
        QTest::addColumn<bool>("accessible");
        QTest::addColumn<bool>("fileInFolder");
        QTest::newRow("both records absent") << false << true << true;
        QTest::newRow("inaccessible folder") << true << false << true;
        QTest::newRow("files elsewhere") << true << true << false;
    }
    void nothingIsAffected()
    {
        QFETCH(bool, withRecords);
        QFETCH(bool, accessible);
        QFETCH(bool, fileInFolder);
        const QString x = m_root + "/x.mov";
        storeAnalysis(m_root, storedResult(1));
        const MediaFolder folder = registeredFolder(m_root, {folderFile(x)}, accessible);
        const StoredLibraryData now = libraryRecord({libraryOriginal(fileInFolder ? x : "/Volumes/Other/x.mov")});
        const auto results = withRecords ? compute(now, now, {folder}) : compute(std::nullopt, std::nullopt, {folder});
        QVERIFY(results.isEmpty());
    }

    void reusableCandidates()
    {
        // used.mov is a candidate that a library uses: used, not reusable;
        // spare.mov is only a candidate; zero.mov never is.
        const QString used = m_root + "/used.mov", spare = m_root + "/b/spare.mov", zero = m_root + "/zero.mov";
        const MediaFolder folder =
            registeredFolder(m_root, {folderFile(used), folderFile(spare, 2000), folderFile(zero, 0)});
        storeAnalysis(m_root, storedResult(3));
        const QSet<QString> refKeys{*ReverseIndexBuilder::nameSizeKey("used.mov", 1000),
                                    *ReverseIndexBuilder::nameSizeKey("spare.mov", 2000),
                                    QStringLiteral("zero.mov") + QChar(0) + QStringLiteral("0")};
        const QList<AffectedFolderResult> results =
            compute(libraryRecord({libraryOriginal(used)}), std::nullopt, {folder}, refKeys);
        QCOMPARE(results.size(), 1); // root/b has no stored analysis
        const FolderAnalysisResult &r = results.first().result;
        QCOMPARE(r.usedFiles, 1);
        QCOMPARE(r.reusableFilePaths, QStringList{spare});
        QCOMPARE(r.reusableFiles, 1);
    }

    void reappliedOnANewerRecordKeepsItsOtherEntries()
    {
        const QString x = m_root + "/x.mov";
        storeAnalysis(m_root, storedResult(1));
        const QList<AffectedFolderResult> results =
            compute(libraryRecord({libraryOriginal(x)}), std::nullopt, {registeredFolder(m_root, {folderFile(x)})});
        QCOMPARE(results.size(), 1);
        // Someone stored a newer analysis meanwhile: another library and
        // another total. The change applies on top of it.
        const std::optional<FolderAnalysisResult> again = results.first().reappliedTo(storedResult(9, kOther, {x}));
        QVERIFY(again);
        QCOMPARE(again->totalFiles, 9);
        QVERIFY(matchOf(*again, kOther));
        QCOMPARE(matchedPaths(matchOf(*again, kLib)), QStringList{x});
        QCOMPARE(again->usedFiles, 1);
    }
};

QTEST_GUILESS_MAIN(TestAffectedFolders)
#include "tst_affectedfolders.moc"
