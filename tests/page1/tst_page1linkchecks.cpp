// The shown library's link marks and sizes over a real tree whose links point
// into the test's volumes folder, and the cross-store requests they make.
#include "Page1PartRigs.h"

#include "support/GlobalPoolBlocker.h"

#include <QFile>
#include <QSemaphore>
#include <QTest>

using namespace rc;
using namespace rc::test;
using namespace std::chrono_literals;

namespace {

QString idText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

class Page1LinkChecksTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<Page1Rig> m_rig;
    std::unique_ptr<Page1LinkCheckParts> m_parts;
    QString m_library;
    FCPMediaFile m_healthy, m_missing, m_unmounted, m_relative;

    QList<FCPMediaFile> links() const { return {m_healthy, m_missing, m_unmounted, m_relative}; }

    FCPMediaFile makeLink(const QString &name, const QString &target)
    {
        const QString folder = m_library + "/E.fcpevent/Original Media";
        QDir().mkpath(folder);
        QFile::link(target, folder + u'/' + name);
        return linkTo(name, target, folder);
    }

    void showLibrary()
    {
        Page1LinkCheckParts &parts = *m_parts;
        FCPLibraryInfo info;
        info.url = m_library;
        info.name = "L";
        parts.shownLibrary.setSelectedLibrary(info);
        parts.shownLibrary.setLastHandledLibraryPath(m_library);
        parts.shownLibrary.applySymlinkedFiles(links());
        parts.linkMarks.setBrokenSymlinkIds({m_missing.id});
    }

private slots:
    void init()
    {
        m_rig = std::make_unique<Page1Rig>();
        m_parts = std::make_unique<Page1LinkCheckParts>(*m_rig);
        m_library = m_rig->env.root() + "/L.fcpbundle";
        const QString volumes = m_rig->env.volumesFolder();
        TestEnvironment::writeFile(m_rig->media + "/h.mov", 1000);
        TestEnvironment::writeFile(m_rig->env.root() + "/Media Out/r.mov", 500);
        m_healthy = makeLink("healthy.mov", volumes + "/Media/h.mov");
        m_missing = makeLink("missing.mov", volumes + "/Media/gone.mov");
        m_unmounted = makeLink("unmounted.mov", volumes + "/Offline/u.mov");
        m_relative = makeLink("relative.mov", "../../../Media Out/r.mov");
        StoredLibraryData record = recordOf(m_library, {}, links());
        record.validSymlinkCount = 99;
        m_rig->store.saveLibraryData(m_library, record);
    }
    void cleanup()
    {
        m_parts.reset();
        m_rig.reset();
    }

    void anUnmountMovesLinksToUnmountedWithTheVolumeNameAndRewritesTheRecord()
    {
        Page1LinkCheckParts &parts = *m_parts;
        showLibrary();
        QSignalSpy finished(&parts.linkChecks, &Page1LinkChecks::mountStateRecheckFinished);
        parts.linkChecks.recheckMountStates();
        QVERIFY(reached(finished, 1));
        QCOMPARE(parts.linkMarks.unmountedVolumeSymlinkIds(), QSet<QUuid>{m_unmounted.id});
        QCOMPARE(parts.linkMarks.unmountedVolumeNames().value(m_unmounted.id), QStringLiteral("Offline"));
        QCOMPARE(parts.linkMarks.brokenSymlinkIds(), QSet<QUuid>{m_missing.id});
        QCOMPARE(parts.linkMarks.validSymlinkCount(), std::optional<qint64>(2)); // healthy and the relative one

        m_rig->volumeInfo.setMounted(m_rig->media, false);
        parts.linkChecks.recheckMountStates();
        QVERIFY(reached(finished, 2));
        QCOMPARE(parts.linkMarks.unmountedVolumeSymlinkIds(),
                 (QSet<QUuid>{m_healthy.id, m_missing.id, m_unmounted.id}));
        QCOMPARE(parts.linkMarks.unmountedVolumeNames().value(m_healthy.id), QStringLiteral("Media"));
        QVERIFY(parts.linkMarks.brokenSymlinkIds().isEmpty());
        const std::optional<StoredLibraryData> stored = m_rig->store.libraryData(m_library);
        QVERIFY(stored);
        QCOMPARE(stored->version, 9);
        QCOMPARE(*stored->unmountedVolumeSymlinkIds,
                 (QSet<QString>{idText(m_healthy.id), idText(m_missing.id), idText(m_unmounted.id)}));
        QCOMPARE(stored->unmountedVolumeNames->value(idText(m_healthy.id)), QStringLiteral("Media"));
        QCOMPARE(stored->validSymlinkCount, std::optional<qint64>(1));
        QCOMPARE(stored->storedAt, recordOf(m_library, {}, {}).storedAt);
        DrainedBatch batch = m_rig->dirtyQueue.drainBatch(10, 10);
        QCOMPARE(batch.librarySync, QStringList{m_library});

        m_rig->volumeInfo.setMounted(m_rig->media, true);
        parts.linkChecks.recheckMountStates();
        QVERIFY(reached(finished, 3));
        QCOMPARE(parts.linkMarks.unmountedVolumeSymlinkIds(), QSet<QUuid>{m_unmounted.id});
        // The quick classification reads no file: a link that was unmounted
        // is not known to be broken until the next full check.
        QVERIFY(parts.linkMarks.brokenSymlinkIds().isEmpty());
    }

    void aLateRecheckAfterAnotherSelectionChangesNothing()
    {
        Page1LinkCheckParts &parts = *m_parts;
        showLibrary();
        m_rig->volumeInfo.setMounted(m_rig->media, false);
        QSignalSpy finished(&parts.linkChecks, &Page1LinkChecks::mountStateRecheckFinished);
        {
            // The recheck cannot end before the selection changes, even on
            // a pool that runs it at once.
            GlobalPoolBlocker blocker;
            parts.linkChecks.recheckMountStates();
            FCPLibraryInfo other;
            other.url = m_rig->env.root() + "/Other.fcpbundle";
            parts.shownLibrary.setSelectedLibrary(other);
        }
        QVERIFY(reached(finished, 1));
        QVERIFY(parts.linkMarks.unmountedVolumeSymlinkIds().isEmpty());
        QCOMPARE(m_rig->store.libraryData(m_library)->validSymlinkCount, std::optional<qint64>(99));
        QVERIFY(m_rig->dirtyQueue.drainBatch(10, 10).isEmpty());
    }

    void aRecheckNeedsLinksAndNoRunningCheck()
    {
        Page1LinkCheckParts &parts = *m_parts;
        QSignalSpy finished(&parts.linkChecks, &Page1LinkChecks::mountStateRecheckFinished);
        parts.linkChecks.recheckMountStates(); // no links shown
        showLibrary();
        parts.linkMarks.setIsCheckingBrokenSymlinks(true);
        parts.linkChecks.recheckMountStates();
        drainEvents();
        QThreadPool::globalInstance()->waitForDone();
        drainEvents();
        QCOMPARE(finished.size(), 0);
        parts.linkMarks.resetLinkHealthState();
        QVERIFY(parts.linkMarks.brokenSymlinkIds().isEmpty() && !parts.linkMarks.isCheckingBrokenSymlinks());
    }

    void aRescanStoresOnlyWhenTheMarksChanged()
    {
        Page1LinkCheckParts &parts = *m_parts;
        showLibrary();
        parts.linkMarks.setUnmountedVolumeSymlinkIds({m_unmounted.id});
        QSignalSpy finished(&parts.linkChecks, &Page1LinkChecks::linkResolutionRescanFinished);
        parts.linkChecks.rescanLinkResolution(links(), {m_missing.id}, m_library);
        QVERIFY(reached(finished, 1));
        QCOMPARE(parts.linkMarks.unmountedVolumeNames().value(m_unmounted.id), QStringLiteral("Offline"));
        QCOMPARE(parts.linkMarks.validSymlinkCount(), std::optional<qint64>(2));
        QCOMPARE(m_rig->store.libraryData(m_library)->validSymlinkCount, std::optional<qint64>(99));

        parts.linkChecks.rescanLinkResolution(links(), {}, m_library); // the missing one now counts as healthy
        QVERIFY(reached(finished, 2));
        QVERIFY(parts.linkMarks.brokenSymlinkIds().isEmpty());
        QCOMPARE(m_rig->store.libraryData(m_library)->validSymlinkCount, std::optional<qint64>(3));
    }

    void aRescanOfAReloadedListChangesNothing()
    {
        Page1LinkCheckParts &parts = *m_parts;
        showLibrary();
        QSignalSpy finished(&parts.linkChecks, &Page1LinkChecks::linkResolutionRescanFinished);
        {
            // Held, the rescan cannot end before the list changes.
            GlobalPoolBlocker blocker(parts.utilityPool);
            parts.linkChecks.rescanLinkResolution(links(), {}, m_library);
            parts.shownLibrary.applySymlinkedFiles(
                {m_relative, m_unmounted, m_missing, m_healthy}); // same files, other order
        }
        QVERIFY(reached(finished, 1));
        QCOMPARE(parts.linkMarks.brokenSymlinkIds(), QSet<QUuid>{m_missing.id});
        QVERIFY(parts.linkMarks.unmountedVolumeSymlinkIds().isEmpty());

        parts.linkChecks.rescanLinkResolution({}, {}, m_library); // cancels and starts nothing
        drainEvents();
        QCOMPARE(finished.size(), 1);
    }

    void loadedSizesFillOnlyUnknownSizes()
    {
        Page1LinkCheckParts &parts = *m_parts;
        FCPMediaFile known = m_relative;
        known.sizeBytes = 42;
        parts.shownLibrary.setSelectedLibrary(recordOf(m_library, {}, {}).info);
        parts.shownLibrary.applySymlinkedFiles({m_healthy, m_missing, known});
        QHash<QUuid, SymlinkSizeLoader::LoadedSizeInfo> sizes{
            {m_healthy.id, {"0 bytes", 0, std::nullopt}},
            {m_missing.id, {"2 KB", 2048, QDateTime(QDate(2026, 2, 2), QTime(9, 0), Qt::UTC)}},
            {known.id, {"9 KB", 9000, std::nullopt}}};
        QSignalSpy applied(&parts.linkChecks, &Page1LinkChecks::symlinkSizesApplied);
        QSignalSpy rows(&parts.linkChecks, &Page1LinkChecks::symlinkRowsChanged);
        QSignalSpy announced(&m_rig->bus, &LibraryEventBus::storageUpdated);
        QList<FCPMediaFile> shown = parts.shownLibrary.symlinkedFiles();
        std::optional<FCPLibraryInfo> library = parts.shownLibrary.selectedLibrary();
        parts.linkChecks.applyLoadedSymlinkSizes(shown, sizes, library);
        QVERIFY(reached(applied, 1));
        QCOMPARE(parts.shownLibrary.symlinkedFiles().at(0).sizeBytes, -1);
        QCOMPARE(parts.shownLibrary.symlinkedFiles().at(1).sizeBytes, 2048);
        QCOMPARE(parts.shownLibrary.symlinkedFiles().at(1).size, QStringLiteral("2 KB"));
        QCOMPARE(parts.shownLibrary.symlinkedFiles().at(2).sizeBytes, 42);
        QCOMPARE(rows.first().first().value<QSet<QUuid>>(), QSet<QUuid>{m_missing.id});
        QCOMPARE(announced.size(), 1);
        const std::optional<StoredLibraryData> stored = m_rig->store.libraryData(m_library);
        QCOMPARE(stored->symbolicLinkFiles->at(1).sizeBytes, 2048);
        QCOMPARE(m_rig->dirtyQueue.drainBatch(10, 10).librarySync, QStringList{m_library});
    }

    void aLateSizeMergeAfterAnotherSelectionChangesNothing()
    {
        Page1LinkCheckParts &parts = *m_parts;
        parts.shownLibrary.setSelectedLibrary(recordOf(m_library, {}, {}).info);
        parts.shownLibrary.applySymlinkedFiles({m_missing});
        QHash<QUuid, SymlinkSizeLoader::LoadedSizeInfo> sizes{{m_missing.id, {"2 KB", 2048, std::nullopt}}};
        QSignalSpy applied(&parts.linkChecks, &Page1LinkChecks::symlinkSizesApplied);
        QList<FCPMediaFile> shown = parts.shownLibrary.symlinkedFiles();
        std::optional<FCPLibraryInfo> library = parts.shownLibrary.selectedLibrary();
        // The merge cannot end before the selection changes.
        QSemaphore gate;
        QSemaphore busy;
        {
            const int threads = parts.utilityPool.maxThreadCount();
            for (int i = 0; i < threads; ++i)
                parts.utilityPool.start([&] {
                    busy.release();
                    gate.acquire();
                });
            busy.acquire(threads);
            parts.linkChecks.applyLoadedSymlinkSizes(shown, sizes, library);
            const QString other = m_rig->env.root() + "/Other.fcpbundle";
            parts.shownLibrary.setSelectedLibrary(recordOf(other, {}, {}).info);
            gate.release(threads);
        }
        QVERIFY(reached(applied, 1));
        parts.utilityPool.waitForDone(); // the blockers use the semaphores
        QCOMPARE(parts.shownLibrary.symlinkedFiles().at(0).sizeBytes, -1);
        QCOMPARE(m_rig->store.libraryData(m_library)->symbolicLinkFiles->at(0).sizeBytes, -1);
    }

    void anAttributeRefreshStoresOnlyChangedSizes()
    {
        Page1LinkCheckParts &parts = *m_parts;
        parts.shownLibrary.setSelectedLibrary(recordOf(m_library, {}, {}).info);
        QSignalSpy refreshed(&parts.linkChecks, &Page1LinkChecks::symlinkAttributesRefreshed);
        FCPMediaFile measured = m_healthy;
        measured.sizeBytes = 1000;
        parts.shownLibrary.applySymlinkedFiles({measured});
        parts.linkChecks.refreshSymlinkSizes(); // no unknown size: nothing starts
        drainEvents();
        QCOMPARE(refreshed.size(), 0);

        parts.shownLibrary.applySymlinkedFiles({m_healthy});
        parts.linkChecks.refreshSymlinkSizes();
        QVERIFY(reached(refreshed, 1));
        QCOMPARE(parts.shownLibrary.symlinkedFiles().at(0).sizeBytes, 1000);
        QCOMPARE(m_rig->store.libraryData(m_library)->symbolicLinkFiles->size(), 1);
        QCOMPARE(m_rig->store.libraryData(m_library)->symbolicLinkFiles->at(0).sizeBytes, 1000);
    }

    void theLastCrossStoreRequestOfAPathWins()
    {
        Page1LibraryCacheParts parts(*m_rig);
        const QString path = m_library;
        parts.libraryCaches.requestCrossStoreLibrarySync(path);
        std::optional<StoredLibraryData> noRecord;
        await(parts.libraryCaches.purgeLibraryCacheEntries(path, noRecord));
        DrainedBatch batch = m_rig->dirtyQueue.drainBatch(10, 10);
        QCOMPARE(batch.libraryRemove, QStringList{path});
        QVERIFY(batch.librarySync.isEmpty());

        await(parts.libraryCaches.purgeLibraryCacheEntries(path, noRecord));
        parts.libraryCaches.requestCrossStoreLibrarySync(path);
        batch = m_rig->dirtyQueue.drainBatch(10, 10);
        QCOMPARE(batch.librarySync, QStringList{path});
        QVERIFY(batch.libraryRemove.isEmpty());
    }

    void aPurgeForgetsTheLibrarysKnownLocations()
    {
        Page1LibraryCacheParts parts(*m_rig);
        const QString inside = m_library + "/E.fcpevent/Original Media/a.mov";
        const QString sibling = m_rig->env.root() + "/L.fcpbundle 2/a.mov";
        for (const QString &path : {inside, sibling})
            m_rig->duplicates.recordLocation(FileIdentity{"a.mov", 10}, *FileLocation::fromURL(path));
        std::optional<StoredLibraryData> record = m_rig->store.libraryData(m_library);
        parts.libraryCaches.purgeRemovedLibraryCaches(m_library, record);
        QTRY_VERIFY(!m_rig->dirtyQueue.isEmpty());
        const QList<FileLocation> left = m_rig->duplicates.locationsForKey("a.mov", 10);
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.first().absolutePath, sibling);
    }
};

QTEST_GUILESS_MAIN(Page1LinkChecksTest)
#include "tst_page1linkchecks.moc"
