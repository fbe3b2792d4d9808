// The media folder registry, with the usage state and the duplicate tracker
// installed behind its seam: removing a folder forgets what lay in it, and
// only that ("Shoot2" stays when "Shoot" goes); a folder registered again is
// merged afresh.

#include "UsageTesting.h"

#include "mediafolders/RegistryTesting.h"
#include "usage/FileDuplicationTracker.h"
#include "usage/UsageRegistryHooks.h"

#include <QtTest>

using namespace rc;
using namespace rc::test;

namespace {

FileLocation location(const QString &path)
{
    return FileLocation{"Media", "Media", path, true, QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC), {}};
}

} // namespace

class UsageRegistryHooksTest : public QObject
{
    Q_OBJECT

private slots:
    void removingAFolderForgetsWhatLayInItAndNothingElse()
    {
        TestEnvironment env;
        UsageRig rig(env);
        FileDuplicationTracker tracker(rig.clock);
        UsageRegistryHooks hooks(rig.usage(), tracker);
        RegistryStores stores(rig.clock);
        RecordingScanning scanning;
        RecordingAnalysis analysis;
        RecordingMetadata metadata;
        auto registry = std::make_unique<MediaFoldersManager>(MediaFoldersManager::Services{
            rig.clock, stores.folderAnalyses, stores.fileAnalyses, stores.structures, stores.metadataCache,
            stores.profiler, stores.bus, stores.dirtyQueue, stores.tasks, nullptr, &scanning, &analysis, &hooks,
            &metadata});

        const MediaFolder shoot = mediaFolder("/Volumes/Media/Shoot", {"a.mov"});
        const MediaFolder sibling = mediaFolder("/Volumes/Media/Shoot2", {"b.mov"});
        registry->appendFolder(shoot);
        registry->appendFolder(sibling);
        rig.registry.list = registry->folderList();

        const FolderAnalysisResult result =
            usageResult({"/Volumes/Media/Shoot/a.mov", "/Volumes/Media/Shoot2/b.mov"});
        rig.usage().updateUsedPaths(result);
        QCoro::waitFor(tracker.recordLocations({{{"a.mov", 100}, location("/Volumes/Media/Shoot/a.mov")},
                                                {{"a.mov", 100}, location("/Volumes/Media/Shoot2/a.mov")},
                                                {{"b.mov", 100}, location("/Volumes/Media/Shoot2/b.mov")}}));
        rig.settle();

        registry->removeFolder(shoot.id);
        rig.registry.list = registry->folderList();
        QTRY_COMPARE(rig.usage().usedFilePaths(), QSet<QString>{"/Volumes/Media/Shoot2/b.mov"});
        QTRY_COMPARE(tracker.locationsForKey("a.mov", 100).size(), 1);
        QCOMPARE(tracker.locationsForKey("a.mov", 100).first().absolutePath, "/Volumes/Media/Shoot2/a.mov");
        QCOMPARE(tracker.locationsForKey("b.mov", 100).size(), 1);
        QVERIFY(rig.usage().needsRecalculation());

        // Added again, its results are merged again, even equal ones.
        rig.usage().updateUsedPaths(result);
        QVERIFY(rig.usage().usedFilePaths().contains("/Volumes/Media/Shoot/a.mov"));

        drainEvents();
        registry->waitForPendingWrites();
        stores.folderAnalyses.waitForBackgroundWork();
        stores.fileAnalyses.waitForPendingWrites();
        registry.reset();
        rig.settle();
        tracker.waitForPendingWrites();
    }
};

QTEST_GUILESS_MAIN(UsageRegistryHooksTest)
#include "tst_usageregistryhooks.moc"
