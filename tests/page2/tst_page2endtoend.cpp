// Page 2's model over the real registry, the real scanner and the real folder
// analysis, on folders made on a fake volume "Media" with a stored library:
// two folders added and followed to the end of both pipelines, then a
// restart over the saved files; a folder and a file selected, a drive's
// nested folders refreshed one after the other, and the unused files of a
// folder deleted to the Trash through the real deletion service.
#include "analysis/AnalysisTesting.h"
#include "page2/Page2Testing.h"

#include "appservices/AppPreferences.h"
#include "appservices/UserDefaults.h"
#include "core/NASHostThroughputRegistry.h"
#include "fileops/MediaDeletionService.h"
#include "mediafolders/MediaFolderScanner.h"
#include "pages/mediafolders/Page2Deletion.h"
#include "pages/mediafolders/Page2Files.h"
#include "pages/mediafolders/Page2LibraryMatches.h"
#include "pages/mediafolders/Page2Pipeline.h"
#include "pages/mediafolders/Page2Refresh.h"
#include "pages/mediafolders/Page2RegisteredFolders.h"
#include "pages/mediafolders/Page2Restore.h"
#include "pages/mediafolders/Page2RestoreProgress.h"
#include "pages/mediafolders/Page2Selection.h"
#include "pages/mediafolders/Page2SelectionAnalysis.h"
#include "pages/mediafolders/Page2TreeExpansion.h"
#include "storage/TerminationFlush.h"
#include "support/FakeMemoryInfo.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>
#include <QThreadPool>

using namespace rc;
using namespace rc::test;
using namespace std::chrono_literals;

namespace {

class UsageCheck final : public DeletionUsageCheck
{
public:
    QSet<QString> used;
    bool isUsageReady() const override { return true; }
    bool isInUseNow(const QString &path) const override { return used.contains(path); }
};

class RecordingPrompts final : public MediaDeletionPrompts
{
public:
    QStringList calls;
    void showInUseAlert(int context) override { calls << QStringLiteral("inUse %1").arg(context); }
    QCoro::Task<bool> confirmPermanentDeletion(int count) override
    {
        calls << QStringLiteral("permanent %1").arg(count);
        co_return true;
    }
    QCoro::Task<Confirmation> confirmDeletion(int count) override
    {
        calls << QStringLiteral("confirm %1").arg(count);
        co_return Confirmation{true, false};
    }
    void showKeptByPolicyAlert(int count) override { calls << QStringLiteral("kept %1").arg(count); }
};

// One run of the process's page 2 stack: the stores, the registry with the
// real Phase 3 launcher and the real scanner installed into it, and the page
// model over them. The usage state is the page's fake, told what the
// analysis reported to the usage.
struct Process {
    Process(FakeClock &clock, AppPreferences &preferences, FakeUsage &usage, const LibraryRecords &libraries,
            MediaDeletionService::Services deletionServices)
        : stores(clock), more(clock)
    {
        deletionServices.store = &more.libraries;
        deletion = std::make_unique<MediaDeletionService>(deletionServices);
        more.index.ready = false; // the analyses match the stored libraries
        more.libraries.replaceAllLibraryData(libraries);
        launcher = std::make_unique<Phase3Launcher>(services(clock), prefetch);
        registry = std::make_unique<MediaFoldersManager>(MediaFoldersManager::Services{
            clock, stores.folderAnalyses, more.fileAnalyses, stores.structures, stores.metadataCache,
            stores.profiler, stores.bus, stores.dirtyQueue, stores.tasks, nullptr, nullptr, launcher.get(),
            &usageHooks, &metadata});
        launcher->attach(*registry);
        scanner = std::make_unique<MediaFolderScanner>(*registry,
                                                       MediaFolderScanner::Services{clock, throughput, nullptr});
        folders = std::make_unique<DefaultMediaFolderRepository>(*registry, stores.bus);
        usageRepository = std::make_unique<DefaultFileUsageRepository>(usage, stores.bus);
        Page2ViewModel::Services page{clock,
                                      stores.bus,
                                      preferences,
                                      *folders,
                                      *usageRepository,
                                      stores.folderAnalyses,
                                      stores.tasks,
                                      stores.profiler,
                                      {},
                                      [] { return QList<FCPQuickScanService::VolumeInfo>{}; },
                                      {}};
        page.deletion = deletion.get();
        page.isPathOnLocalVolume = [](const QString &) { return true; };
        model = std::make_unique<Page2ViewModel>(page);
    }
    ~Process()
    {
        model.reset();
        launcher->cancelAllAnalyses();
        scanner.reset();
        drainEvents();
        QThreadPool::globalInstance()->waitForDone();
        drainEvents();
        registry->waitForPendingWrites();
        stores.folderAnalyses.waitForBackgroundWork();
        more.fileAnalyses.waitForPendingWrites();
        registry.reset();
        launcher.reset();
        drainEvents();
    }
    AnalysisServices services(FakeClock &clock)
    {
        return AnalysisServices{clock, more.libraries, stores.folderAnalyses, more.fileAnalyses, more.duplicates,
                                stores.tasks, stores.bus, &more.index, &more.usage};
    }

    RegistryStores stores;
    AnalysisStores more;
    FolderPrefetchManager prefetch;
    NASHostThroughputRegistry throughput;
    RecordingUsage usageHooks;
    RecordingMetadata metadata;
    std::unique_ptr<MediaDeletionService> deletion;
    std::unique_ptr<Phase3Launcher> launcher;
    std::unique_ptr<MediaFoldersManager> registry;
    std::unique_ptr<MediaFolderScanner> scanner;
    std::unique_ptr<DefaultMediaFolderRepository> folders;
    std::unique_ptr<DefaultFileUsageRepository> usageRepository;
    std::unique_ptr<Page2ViewModel> model;
};

// The environment outlives every run of the process.
struct EndToEnd {
    RegistryEnvironment env;
    FakeClock clock;
    FakeMemoryInfo memory;
    UserDefaults settings{env.storageFolder() + QStringLiteral("/../prefs.json")};
    AppPreferences preferences{settings};
    FakeUsage usage;
    UsageCheck usageCheck;
    RecordingPrompts prompts;
    LibraryRecords libraries;
    std::unique_ptr<Process> process;

    EndToEnd()
    {
        platform::setMemoryInfoForTesting(&memory);
        preferences.setMediaFolderSortField(LibrarySortField::name);
    }
    ~EndToEnd()
    {
        process.reset();
        platform::setMemoryInfoForTesting(nullptr);
    }

    Page2ViewModel &start()
    {
        process.reset();
        MediaDeletionService::Services deletion;
        deletion.usage = &usageCheck;
        deletion.prompts = &prompts;
        deletion.preferences = &preferences;
        deletion.isMainUIReady = [] { return true; };
        process = std::make_unique<Process>(clock, preferences, usage, libraries, deletion);
        return *process->model;
    }
    MediaFoldersManager &registry() { return *process->registry; }
    Page2ViewModel &model() { return *process->model; }

    // Moves the clock on a quarter second at a time, letting the pool's work
    // and its answers through, until `done` holds (false: it never did).
    bool drive(const std::function<bool()> &done, int steps = 4000)
    {
        for (int i = 0; i < steps; ++i) {
            drainEvents();
            QThreadPool::globalInstance()->waitForDone();
            drainEvents();
            if (done())
                return true;
            clock.advance(250ms);
        }
        return done();
    }
    // What the analysis told the usage state: its used paths, as the usage
    // manager would publish them.
    void publishReportedUsage()
    {
        QSet<QString> used;
        for (const FolderAnalysisResult &result : std::as_const(process->more.usage.updates))
            used.unite(allMatchedFilePaths(result.libraryMatches));
        for (const QList<FolderAnalysisResult> &batch : std::as_const(process->more.usage.batches))
            for (const FolderAnalysisResult &result : batch)
                used.unite(allMatchedFilePaths(result.libraryMatches));
        used.unite(process->stores.folderAnalyses.allMatchedFilePaths());
        usage.used = used;
        ++usage.version;
        model().rows().applyUsageState();
    }
    QStringList rowIds() const
    {
        QStringList ids;
        for (const FolderListItem &row : process->model->rows().flatDisplayItems())
            ids.append(row.id);
        return ids;
    }
    QList<bool> usedMarks() const
    {
        QList<bool> marks;
        for (const FolderListItem &row : process->model->rows().flatDisplayItems())
            marks.append(row.isUsed);
        return marks;
    }
    std::optional<MediaFolder> folderAtPath(const QString &path)
    {
        for (const MediaFolder &folder : registry().folders())
            if (folder.resolvedURL == path)
                return folder;
        return std::nullopt;
    }
    bool analysed(const QString &path)
    {
        const std::optional<MediaFolder> folder = folderAtPath(path);
        return folder && folder->isScanComplete && folder->isFullyLoaded && !folder->needsGlobalAnalysis
            && process->stores.folderAnalyses.getFromMemory(path, true).has_value();
    }
    QStringList filesOnDisk(const QString &root) const
    {
        QStringList files;
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next().mid(root.size() + 1));
        files.sort();
        return files;
    }
};

} // namespace

class TestPage2EndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void twoFoldersAreScannedAnalysedAndShownAgainAfterARestart()
    {
        EndToEnd e;
        const QString one = e.env.makeFolder(QStringLiteral("One"), {"a.mov", "b.mov", "Day/c.mov"});
        const QString two = e.env.makeFolder(QStringLiteral("Two"), {"d.mov"});
        e.libraries.insert(e.env.media() + QStringLiteral("/L.fcpbundle"),
                           libraryRecord({libraryFile(one + "/a.mov"), libraryFile(one + "/Day/c.mov"),
                                          libraryFile(two + "/d.mov")}));
        Page2ViewModel &model = e.start();

        bool added = false;
        auto follow = [](Page2ViewModel *m, QStringList urls, bool *done) -> QCoro::Task<> {
            co_await m->pipeline().addFolders(urls);
            *done = true;
        };
        follow(&model, {two, one}, &added);
        QVERIFY(e.drive([&] { return added; }));
        QVERIFY(e.analysed(one));
        QVERIFY(e.analysed(two));
        QCOMPARE(e.process->stores.folderAnalyses.getFromMemory(one, true)->analysisResult.usedFiles, 2);
        QVERIFY(!e.process->stores.tasks.ownerState(AnalysisOwner::page2).value_or(AnalysisTaskManager::OwnerState{}).isAnalyzing);

        e.publishReportedUsage();
        for (const QString &root : {one, two})
            model.expansion().toggleRootFolderExpanded(e.folderAtPath(root)->id);
        model.expansion().toggleSubfolderExpanded(one + "/Day");
        const QStringList rows = e.rowIds();
        const QList<bool> marks = e.usedMarks();
        QCOMPARE(rows, (QStringList{one, one + "/Day", one + "/Day/c.mov", one + "/a.mov", one + "/b.mov", two,
                                    two + "/d.mov"}));
        QCOMPARE(marks, (QList<bool>{false, false, true, true, false, false, true}));

        // The restart: the process's termination flush, then a new process
        // over the same storage folder, whose page restores the structures
        // and preloads the usage at its first appearance.
        TerminationFlush::shared().flushAll();
        e.process.reset();
        e.usage.used.clear();
        ++e.usage.version;
        e.start();
        QCoro::waitFor(e.registry().loadFolders());
        QCoro::waitFor(e.registry().restoreLightweight());
        Page2ViewModel &again = e.model();
        QSignalSpy finished(&again.restore(), &Page2Restore::restoreOrPreloadFinished);
        bool appeared = false;
        auto appear = [](Page2ViewModel *m, bool *done) -> QCoro::Task<> {
            co_await m->restore().page2OnAppear();
            *done = true;
        };
        appear(&again, &appeared);
        QVERIFY(e.drive([&] { return appeared && !finished.isEmpty(); }));
        QVERIFY(again.restoreProgress().isUsageDataReady());
        QVERIFY(e.registry().isFolderStructureRestored());
        // The usage state learns the used paths from the preload, which read
        // them from the saved analyses.
        for (const QSet<QString> &paths : std::as_const(e.usage.addedUsedPaths))
            e.usage.used.unite(paths);
        QCOMPARE(e.usage.used, (QSet<QString>{one + "/a.mov", one + "/Day/c.mov", two + "/d.mov"}));
        ++e.usage.version;
        again.rows().applyUsageState();
        QVERIFY(e.drive([&] { return e.rowIds().size() == 2; }));
        for (const QString &root : {one, two})
            again.expansion().toggleRootFolderExpanded(e.folderAtPath(root)->id);
        again.expansion().toggleSubfolderExpanded(one + "/Day");
        QCOMPARE(e.rowIds(), rows);
        QCOMPARE(e.usedMarks(), marks);
    }

    void aFolderAndAFileAreShownTheNestedFoldersRefreshedAndTheUnusedFilesDeleted()
    {
        EndToEnd e;
        const QString shoot = e.env.makeFolder(
            QStringLiteral("Shoot"), {"top.mov", "A/used.mov", "A/clip 10.mov", "A/clip 2.mov", "A/reuse.mov",
                                      "B/b.mov", "B 2/sibling.mov"});
        e.env.makeFolder(QStringLiteral("Elsewhere"), {"reuse.mov"});
        const QString library = e.env.media() + QStringLiteral("/L.fcpbundle");
        e.libraries.insert(library, libraryRecord({libraryFile(shoot + "/A/used.mov"),
                                                   libraryFile(e.env.media() + "/Elsewhere/reuse.mov")}));
        Page2ViewModel &model = e.start();
        bool added = false;
        auto follow = [](Page2ViewModel *m, QStringList urls, bool *done) -> QCoro::Task<> {
            co_await m->pipeline().addFolders(urls);
            *done = true;
        };
        // The drive's root first, then the two folders nested in it.
        follow(&model, {shoot}, &added);
        QVERIFY(e.drive([&] { return added; }));
        for (const QString &nested : {shoot + "/A", shoot + "/B"}) {
            added = false;
            follow(&model, {nested}, &added);
            QVERIFY(e.drive([&] { return added; }));
            QVERIFY(e.analysed(nested));
        }
        e.publishReportedUsage();

        // The folder: its stored analysis and its library's matches.
        model.analysis().selectFolder(shoot + "/A");
        QVERIFY(e.drive([&] { return !model.selection().isAnalyzing(); }));
        QCOMPARE(model.selection().analysisResult().totalFiles, 4);
        QCOMPARE(model.selection().analysisResult().usedFiles, 1);
        QCOMPARE(model.selection().analysisResult().reusableFilePaths, QStringList{shoot + "/A/reuse.mov"});
        QCOMPARE(model.libraryMatches().libraryOrder().size(), 1);
        QCOMPARE(model.libraryMatches().matchedFileMap().size(), 1);
        QCOMPARE(model.libraryMatches().matchedFileMap().begin()->filePath, shoot + "/A/used.mov");

        // A file: its matches from the folder's record, at once.
        MediaFile used;
        for (const MediaFile &file : *model.registered().filesInFolder(shoot + "/A"))
            if (file.name == QStringLiteral("used.mov"))
                used = file;
        QVERIFY(!used.url.isEmpty());
        model.files().selectFile(used);
        QVERIFY(e.drive([&] { return !model.selection().isAnalyzingFile(); }));
        QCOMPARE(model.selection().selectedFileURL(), std::optional<QString>(used.url));
        QCOMPARE(model.selection().analysisResult().libraryMatches.size(), 1);
        QCOMPARE(model.selection().analysisResult().libraryMatches.first().libraryPath, library);

        // The refresh of the root: its two nested folders in turn, their
        // markers leaving one by one.
        QList<QSet<QUuid>> markers;
        connect(&model.refresh(), &Page2Refresh::updatingFolderIdsChanged, &model,
                [&] { markers.append(model.refresh().updatingFolderIds()); });
        QSignalSpy cascade(&model.refresh(), &Page2Refresh::refreshCascadeFinished);
        const QUuid a = e.folderAtPath(shoot + "/A")->id;
        const QUuid b = e.folderAtPath(shoot + "/B")->id;
        model.refresh().refreshFolder(e.folderAtPath(shoot)->id);
        QVERIFY(e.drive([&] { return !cascade.isEmpty(); }));
        QCOMPARE(markers.first(), (QSet<QUuid>{a, b}));
        QCOMPARE(markers.last(), QSet<QUuid>{});
        QCOMPARE(markers.size(), 3); // both, then B alone, then none
        QCOMPARE(markers.at(1), QSet<QUuid>{b});
        QVERIFY(!model.selection().selectedFileURL()); // the refreshed drive's selection is let go
        for (const QString &path : {shoot, shoot + "/A", shoot + "/B"})
            QVERIFY(e.drive([&] { return e.analysed(path); }));

        // The unused files of A, deleted to the Trash: the used and the
        // reusable one stay, and so does every file of the sibling "B 2".
        e.usageCheck.used = {shoot + "/A/used.mov"};
        model.analysis().selectFolder(shoot + "/A");
        QVERIFY(e.drive([&] { return !model.selection().isAnalyzing(); }));
        QVERIFY(model.deletion().canDeleteUnusedFiles());
        model.deletion().requestUnusedDeletion();
        QVERIFY(model.deletion().unusedDeletionRequest());
        QStringList names;
        for (const MediaFile &file : model.deletion().unusedDeletionRequest()->files)
            names.append(file.name);
        QCOMPARE(names, (QStringList{"clip 2.mov", "clip 10.mov"}));
        QCoro::waitFor(model.deletion().performUnusedDeletion());
        QCOMPARE(e.prompts.calls, QStringList{});
        QCOMPARE(e.filesOnDisk(shoot),
                 (QStringList{"A/reuse.mov", "A/used.mov", "B 2/sibling.mov", "B/b.mov", "top.mov"}));
        QCOMPARE(model.selection().analysisResult().totalFiles, 2);
        QVERIFY(!model.deletion().canDeleteUnusedFiles());
    }
};

QTEST_GUILESS_MAIN(TestPage2EndToEnd)
#include "tst_page2endtoend.moc"
