// Page 2's model over the real media folder registry, in a temporary storage
// folder with a fake volumes folder: two folders added and followed to the
// end of their pipelines, then a restart over the saved files.
#include "mediafolders/RegistryTesting.h"
#include "page2/Page2Testing.h"

#include "appservices/AppPreferences.h"
#include "appservices/UserDefaults.h"
#include "pages/mediafolders/Page2Pipeline.h"
#include "pages/mediafolders/Page2RegisteredFolders.h"
#include "pages/mediafolders/Page2Restore.h"
#include "pages/mediafolders/Page2RestoreProgress.h"
#include "pages/mediafolders/Page2Rows.h"
#include "pages/mediafolders/Page2TreeExpansion.h"
#include "pages/mediafolders/Page2ViewModel.h"
#include "repositories/DefaultFileUsageRepository.h"
#include "repositories/DefaultMediaFolderRepository.h"

#include <QTest>

using namespace rc;
using namespace rc::test;
using namespace std::chrono_literals;

class TestPage2Registry : public QObject
{
    Q_OBJECT

    struct Run {
        RegistryTestRun run;
        UserDefaults settings{run.env.storageFolder() + QStringLiteral("/../prefs.json")};
        AppPreferences preferences{settings};
        FakeUsage usage;
        std::unique_ptr<DefaultMediaFolderRepository> folders;
        std::unique_ptr<DefaultFileUsageRepository> usageRepository;
        std::unique_ptr<Page2ViewModel> model;

        Page2ViewModel &make()
        {
            model.reset();
            RegistryStores &stores = run.rig.stores();
            folders = std::make_unique<DefaultMediaFolderRepository>(run.registry(), stores.bus);
            usageRepository = std::make_unique<DefaultFileUsageRepository>(usage, stores.bus);
            model = std::make_unique<Page2ViewModel>(Page2ViewModel::Services{
                run.clock, stores.bus, preferences, *folders, *usageRepository, stores.folderAnalyses, stores.tasks,
                stores.profiler, {}, [] { return QList<FCPQuickScanService::VolumeInfo>{}; }, {}});
            return *model;
        }
        QStringList rowIds() const
        {
            QStringList ids;
            for (const FolderListItem &row : model->rows().flatDisplayItems())
                ids.append(row.id);
            return ids;
        }
        QList<bool> usedMarks() const
        {
            QList<bool> marks;
            for (const FolderListItem &row : model->rows().flatDisplayItems())
                marks.append(row.isUsed);
            return marks;
        }
        // What the scan would have found: the files on disk, the folder done.
        void finishScan(const QUuid &id, const QString &root, const QStringList &names)
        {
            run.registry().updateFolder(id, [&](MediaFolder &folder) {
                folder.files.clear();
                for (const QString &name : names)
                    folder.files.append(mediaFile(root, name));
                folder.isScanComplete = true;
                folder.isFullyLoaded = true;
                folder.loadingProgress = 1.0;
                folder.loadState = FolderLoadState::complete;
                folder.recalculateCachedCounts();
            });
            run.registry().incrementStateRevision();
        }
    };

private slots:
    void twoAddedFoldersAreFollowedAndShownAgainAfterARestart()
    {
        Run r;
        const QString one = r.run.env.makeFolder(QStringLiteral("One"), {"a.mov", "b.mov"});
        const QString two = r.run.env.makeFolder(QStringLiteral("Two"), {"c.mov"});
        r.usage.used = {one + "/a.mov"};
        r.usage.version = 1;
        Page2ViewModel &model = r.make();

        bool added = false;
        auto follow = [](Page2ViewModel *m, QStringList urls, bool *done) -> QCoro::Task<> {
            co_await m->pipeline().addFolders(urls);
            *done = true;
        };
        QSignalSpy announced(&r.run.rig.stores().bus, &MediaFolderEventBus::folderAdded);
        follow(&model, {two, one}, &added);
        QVERIFY(reached(announced, 2)); // the registrations end on the pool
        QCOMPARE(model.registered().folders().size(), 2);
        QVERIFY(!added); // the first pipeline waits for its scan
        const QList<MediaFolder> registered = r.run.registry().folders();
        for (const MediaFolder &folder : registered)
            r.finishScan(folder.id, *folder.resolvedURL,
                         *folder.resolvedURL == one ? QStringList{"a.mov", "b.mov"} : QStringList{"c.mov"});
        for (int i = 0; i < 8 && !added; ++i)
            r.run.advance(250ms);
        QVERIFY(added);
        for (const MediaFolder &folder : r.run.registry().folders())
            QVERIFY(!folder.needsGlobalAnalysis);
        for (const MediaFolder &folder : registered)
            r.run.registry().toggleFolderExpanded(folder.id);
        model.rows().rebuildFlatDisplayItems();
        const QStringList rows = r.rowIds();
        const QList<bool> marks = r.usedMarks();
        QCOMPARE(rows, (QStringList{one, one + "/a.mov", one + "/b.mov", two, two + "/c.mov"}));
        QCOMPARE(marks, (QList<bool>{false, true, false, false, false}));

        // What the scan would have saved: each tree in the structure store;
        // then the expansion's debounced save.
        for (const MediaFolder &folder : r.run.registry().folders())
            QCoro::waitFor(r.run.registry().convertToCacheStatic(folder, 0, true));
        r.run.advance(2s);
        r.model.reset();
        r.run.rig.restart();
        QCoro::waitFor(r.run.registry().loadFolders());
        QCoro::waitFor(r.run.registry().restoreLightweight());
        Page2ViewModel &again = r.make();
        QSignalSpy finished(&again.restore(), &Page2Restore::restoreOrPreloadFinished);
        QCoro::waitFor(again.restore().page2OnAppear());
        QVERIFY(reached(finished, 1));
        QVERIFY(again.restoreProgress().isUsageDataReady());
        QVERIFY(r.run.registry().isFolderStructureRestored());
        r.run.advance(1s); // the registry's notice reaches the page
        QCOMPARE(r.rowIds(), (QStringList{one, two}));
        // The expansion is not kept across runs: the user opens them again.
        for (const MediaFolder &folder : registered)
            again.expansion().toggleRootFolderExpanded(folder.id);
        QCOMPARE(r.rowIds(), rows);
        QCOMPARE(r.usedMarks(), marks);
    }
};

QTEST_GUILESS_MAIN(TestPage2Registry)
#include "tst_page2registry.moc"
