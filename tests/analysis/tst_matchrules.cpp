// One table of match rules, run through the three forms of the analysis
// (one folder, one selected file, a batch of subfolders): whether the folder's
// file counts as used, and whether an unused one could stand in for library
// media. Page 2 deletes what the analysis calls unused, so every row that a
// library reaches must come out used in every form.

#include "analysis/FolderLibraryTracker.h"
#include "analysis/AnalysisTesting.h"

using namespace rc;
using namespace rc::test;

namespace {

enum class Entry { original, link, linkWithoutTarget };

} // namespace

Q_DECLARE_METATYPE(Entry)

class TestMatchRules : public QObject
{
    Q_OBJECT

private:
    struct Case {
        MediaFolder folder;
        QString subfolderPath;
        QString filePath;
        LibraryRecords libraries;
    };

    Case makeCase(AnalysisTestRun &run)
    {
        QFETCH(QString, fileName);
        QFETCH(qint64, fileSize);
        QFETCH(bool, nameless);
        QFETCH(Entry, entry);
        QFETCH(QString, libraryPath);
        QFETCH(qint64, librarySize);

        run.mountMediaTwice();
        run.addNamelessVolume();
        const QString root = nameless ? run.namelessVolume() + QStringLiteral("/Shoot") : run.media(QStringLiteral("Shoot"));
        const QString other = run.otherMount(QStringLiteral("Shoot"));
        const QString sibling = run.media(QStringLiteral("Shoot 2"));
        const QString decomposed = run.media(QStringLiteral("Shoot/Day 1/")) +
                                   QStringLiteral("Café.mov").normalized(QString::NormalizationForm_D);
        QString path = libraryPath;
        path.replace(QStringLiteral("{decomposed}"), decomposed)
            .replace(QStringLiteral("{root}"), root)
            .replace(QStringLiteral("{other}"), other)
            .replace(QStringLiteral("{sibling}"), sibling);

        Case c;
        c.folder = folderValue(root);
        MediaSubfolder day = subfolder(root, QStringLiteral("Day 1"));
        MediaFile file = sizedFile(day.url, fileName, fileSize);
        file.name = file.url.mid(file.url.lastIndexOf(u'/') + 1);
        day.files.append(file);
        day.recalculateCachedCounts();
        c.folder.subfolders = {day};
        c.folder.recalculateCachedCounts();
        c.subfolderPath = day.url;
        c.filePath = file.url;

        const QString libraryName = path.mid(path.lastIndexOf(u'/') + 1);
        StoredLibraryData record;
        switch (entry) {
        case Entry::original:
            record = libraryRecord({libraryFile(path, librarySize, libraryName)});
            break;
        case Entry::link:
            record = libraryRecord({}, {libraryLink(run.media(QStringLiteral("Lib.fcpbundle/Media/") + libraryName),
                                                    path, librarySize)});
            break;
        case Entry::linkWithoutTarget:
            record = libraryRecord({}, {libraryLink(run.media(QStringLiteral("Lib.fcpbundle/Media/") + libraryName),
                                                    std::nullopt, librarySize)});
            break;
        }
        c.libraries.insert(run.media(QStringLiteral("Lib.fcpbundle")), record);
        return c;
    }

    static void addColumns()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<qint64>("fileSize");
        QTest::addColumn<bool>("nameless");
        QTest::addColumn<Entry>("entry");
        QTest::addColumn<QString>("libraryPath");
        QTest::addColumn<qint64>("librarySize");
        QTest::addColumn<bool>("usedByFolder");
        QTest::addColumn<bool>("usedByFile");
        QTest::addColumn<bool>("usedByBatch");
        QTest::addColumn<bool>("reusable");
    }

private slots:
    void rules_data()
    {
        addColumns();
        const QString mov = QStringLiteral("a.mov");
        using E = Entry;
        // name                                       file        size nameless entry       library path                        size  folder file  batch reusable
        QTest::newRow("original at the file's path") << mov << 16LL << false << E::original << "{root}/Day 1/a.mov" << 16LL << true << true << true << false;
        QTest::newRow("original on another mount of the volume") << mov << 16LL << false << E::original << "{other}/Day 1/a.mov" << 16LL << true << true << true << false;
        QTest::newRow("original in a sibling sharing the prefix") << mov << 16LL << false << E::original << "{sibling}/Day 1/a.mov" << 16LL << false << false << false << true;
        QTest::newRow("original differing only in case") << mov << 16LL << false << E::original << "{root}/Day 1/A.mov" << 16LL << false << false << false << true;
        QTest::newRow("original under the decomposed name") << QStringLiteral("Café.mov") << 16LL << false << E::original << "{decomposed}" << 16LL << true << true << true << false;
        QTest::newRow("bundle original at the file's path") << QStringLiteral("X.fcpbundle/a.mov") << 16LL << false << E::original << "{root}/Day 1/X.fcpbundle/a.mov" << 16LL << true << true << true << false;
        // The file form keeps no exception for bundles: it reaches the file through the key.
        QTest::newRow("bundle original on another mount") << QStringLiteral("X.fcpbundle/a.mov") << 16LL << false << E::original << "{other}/Day 1/X.fcpbundle/a.mov" << 16LL << false << true << false << true;
        QTest::newRow("original on a nameless volume at the file's path") << mov << 16LL << true << E::original << "{root}/Day 1/a.mov" << 16LL << true << true << true << false;
        QTest::newRow("link to the file") << mov << 16LL << false << E::link << "{root}/Day 1/a.mov" << 16LL << true << true << true << false;
        QTest::newRow("link to the file on another mount") << mov << 16LL << false << E::link << "{other}/Day 1/a.mov" << 16LL << true << true << true << false;
        QTest::newRow("link on a nameless volume at the file's path") << mov << 16LL << true << E::link << "{root}/Day 1/a.mov" << 16LL << true << true << true << false;
        QTest::newRow("link to the sibling") << mov << 16LL << false << E::link << "{sibling}/Day 1/a.mov" << 16LL << false << false << false << true;
        QTest::newRow("link without a target") << mov << 16LL << false << E::linkWithoutTarget << "{root}/Day 1/a.mov" << 16LL << false << false << false << true;
        QTest::newRow("reuse key ignores case") << QStringLiteral("CLIP.mov") << 1000LL << false << E::original << "{sibling}/x/clip.MOV" << 1000LL << false << false << false << true;
        QTest::newRow("copy suffix is another name") << QStringLiteral("clip (fcp1).mov") << 1000LL << false << E::original << "{sibling}/x/clip.mov" << 1000LL << false << false << false << false;
        QTest::newRow("other size is another key") << mov << 16LL << false << E::original << "{sibling}/Day 1/a.mov" << 17LL << false << false << false << false;
        QTest::newRow("zero bytes is never reusable") << mov << 0LL << false << E::original << "{sibling}/Day 1/a.mov" << 0LL << false << false << false << false;
    }

    void rules()
    {
        QFETCH(bool, usedByFolder);
        QFETCH(bool, usedByFile);
        QFETCH(bool, usedByBatch);
        QFETCH(bool, reusable);

        AnalysisTestRun run;
        const Case c = makeCase(run);
        run.folders = {c.folder};
        run.setLibraries(c.libraries);
        FolderLibraryTracker tracker = run.tracker();
        const QStringList expectedUsed = usedByFolder ? QStringList{c.filePath} : QStringList{};

        // One folder.
        const FolderAnalysisResult folder = await(tracker.analyzeFolder(*c.folder.resolvedURL, c.libraries));
        QCOMPARE(folder.totalFiles, 1);
        QCOMPARE(usedPathsOf(folder), expectedUsed);
        QCOMPARE(folder.usedFiles, usedByFolder ? 1 : 0);
        QCOMPARE(folder.reusableFilePaths, reusable ? QStringList{c.filePath} : QStringList{});

        // One file (not on disk: a full pass over the stored libraries).
        const auto file = await(tracker.fileAnalysis().analyzeFile(c.filePath));
        QCOMPARE(file.fromCache, false);
        QCOMPARE(file.result.usedFiles, usedByFile ? 1 : 0);
        QCOMPARE(usedPathsOf(file.result), usedByFile ? QStringList{c.filePath} : QStringList{});
        QCOMPARE(file.result.reusableFiles, 0);

        // A batch of the one subfolder.
        BatchOutcome outcome;
        SubfolderBatchAnalysis::BatchInput input{c.folder, {c.subfolderPath}, c.libraries, {}, std::nullopt, {}};
        await(tracker.batchAnalysis().analyzeBatch(input, collectingCallbacks(outcome)));
        QCOMPARE(outcome.analyzed.size(), 1);
        const FolderAnalysisResult batch = outcome.resultOf(c.subfolderPath);
        QCOMPARE(usedPathsOf(batch), usedByBatch ? QStringList{c.filePath} : QStringList{});
        QCOMPARE(batch.usedFiles, usedByBatch ? 1 : 0);
        QCOMPARE(batch.reusableFilePaths, reusable ? QStringList{c.filePath} : QStringList{});
    }
};

QTEST_GUILESS_MAIN(TestMatchRules)
#include "tst_matchrules.moc"
