// Page 1 from end to end, headless, over fixture libraries on two fake
// volumes: a folder of libraries added, a volume quick-scanned and a second
// scan stopped, a library selected and reanalysed, a relink and an
// externalization followed, a render cache deletion; at the end the shown
// lists, the stored records, the index and the duplicate tracker agree.
#include "Page1Testing.h"

#include "pages/libraries/Page1AddFolders.h"
#include "pages/libraries/Page1Enrichment.h"
#include "pages/libraries/Page1FolderStates.h"
#include "pages/libraries/Page1Keyboard.h"
#include "pages/libraries/Page1LibrarySelection.h"
#include "pages/libraries/Page1LinkMarks.h"
#include "pages/libraries/Page1QuickScan.h"
#include "pages/libraries/Page1Relinks.h"
#include "pages/libraries/Page1RenderCache.h"
#include "pages/libraries/Page1ShownLibrary.h"
#include "pages/management/Page3SnapshotBuilder.h"
#include "support/BundleBuilder.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace rc;
using namespace rc::test;
using namespace std::chrono_literals;

class Page1EndToEndTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<Page1Rig> m_rig;
    QString m_work;

    Page1ViewModel &model() { return *m_rig->model; }
    bool waitUntil(const std::function<bool()> &done) { return QTest::qWaitFor(done, 10000); }
    bool drained()
    {
        return waitUntil([&] {
            return !model().enrichment().isDrainingEnrichments && model().enrichment().pendingEnrichments.isEmpty();
        });
    }

    // What the page's folder sections do: list each entry's libraries and
    // keep a table for its states and records.
    void followRegistry()
    {
        MonitoredFoldersManager *manager = m_rig->manager.get();
        connect(manager, &MonitoredFoldersManager::folderLibrariesChanged, this, [this, manager] {
            QHash<QUuid, QList<QString>> lists;
            auto states = model().folderStates().folderAnalysisStates();
            auto records = model().folderStates().folderStorageData();
            for (auto it = manager->folderLibraries().cbegin(); it != manager->folderLibraries().cend(); ++it) {
                lists.insert(it.key(), it.value());
                if (!states.contains(it.key()))
                    states.insert(it.key(), {});
                if (!records.contains(it.key()))
                    records.insert(it.key(), {});
            }
            model().folderStates().setFolderAnalysisStates(states);
            model().folderStates().setFolderStorageData(records);
            model().folderStates().setFolderFileLists(lists);
        });
    }

    // The screen reacts to a chosen library file by choosing the library.
    void choose(const QString &url)
    {
        model().keyboard().selectLibraryFile(url);
        model().librarySelection().selectLibrary(model().shownLibrary().selectedLibrary(), false);
    }

    static QStringList idsOf(const QList<FCPMediaFile> &files)
    {
        QStringList ids;
        for (const FCPMediaFile &file : files)
            ids.append(file.id.toString());
        ids.sort();
        return ids;
    }

    // Every stored library is indexed, its link targets referenced, and its
    // links' existing targets known to the duplicate tracker; the shown
    // library's lists are its record's.
    void checkAgreement(const QStringList &libraries)
    {
        const QSet<QString> indexed = m_rig->crossAnalysis.indexedLibraryPaths();
        for (const QString &library : libraries) {
            const std::optional<StoredLibraryData> record = m_rig->store.libraryData(library);
            QVERIFY2(record, qPrintable(library));
            QVERIFY2(indexed.contains(library), qPrintable(library));
            for (const FCPMediaFile &link : record->symbolicLinkFiles.value_or(QList<FCPMediaFile>())) {
                const std::optional<QString> target = resolvedLinkTarget(link);
                if (!target || !QFileInfo::exists(*target))
                    continue;
                QVERIFY2(m_rig->crossAnalysis.references(*target), qPrintable(*target));
                const QList<FileLocation> places = m_rig->duplicates.locationsForKey(link.name, link.sizeBytes);
                QVERIFY2(std::any_of(places.cbegin(), places.cend(),
                                     [&](const FileLocation &place) { return place.absolutePath == *target; }),
                         qPrintable(*target));
            }
        }
        const std::optional<FCPLibraryInfo> shown = model().shownLibrary().selectedLibrary();
        QVERIFY(shown);
        const StoredLibraryData record = *m_rig->store.libraryData(shown->url);
        QCOMPARE(idsOf(model().shownLibrary().originalFiles()),
                 idsOf(record.originalFiles.value_or(QList<FCPMediaFile>())));
        QCOMPARE(idsOf(model().shownLibrary().symlinkedFiles()),
                 idsOf(record.symbolicLinkFiles.value_or(QList<FCPMediaFile>())));
        QCOMPARE(model().linkMarks().validSymlinkCount(), record.validSymlinkCount);
    }

private slots:
    void init()
    {
        m_rig = std::make_unique<Page1Rig>();
        m_work = m_rig->env.makeVolume("Work");
        m_rig->volumeInfo.setVolume(m_work, "Work");
        m_rig->volumeInfo.install();
        clearPathCachesNow();
        m_rig->makeAnalysingModel();
        followRegistry();
    }
    void cleanup() { m_rig.reset(); }

    void thePageStaysInAgreementThroughItsActions()
    {
        const QString media = m_rig->media;
        const QString folder = media + "/Libraries";
        for (const char *clip : {"Clips/a.mov", "Clips/b.mov", "Clips/found.mov"})
            QVERIFY(!TestEnvironment::writeFile(media + u'/' + QLatin1String(clip), 3000).isEmpty());
        QVERIFY(!TestEnvironment::writeFile(m_work + "/Footage/w.mov", 4000).isEmpty());
        BundleBuilder one(folder, "One.fcpbundle");
        one.event("E").original("E", "o1.mov", 1000).originalLink("E", "a.mov", media + "/Clips/a.mov");
        BundleBuilder two(folder, "Two.fcpbundle");
        two.event("E")
            .original("E", "o2.mov", 1200)
            .originalLink("E", "b.mov", media + "/Clips/b.mov")
            .originalLink("E", "w.mov", m_work + "/Footage/w.mov")
            .originalLink("E", "gone.mov", media + "/Clips/gone.mov");
        BundleBuilder scanned(m_work + "/Projects", "Q.fcpbundle");
        scanned.event("E").originalLink("E", "w.mov", m_work + "/Footage/w.mov");
        QVERIFY(one.ok() && two.ok() && scanned.ok());

        // A folder of libraries on an empty page: analysed, drained, and
        // the first library shown half a second after its analysis.
        QSignalSpy finished(&model().addFolders(), &Page1AddFolders::addOperationFinished);
        model().addFolders().startAddMonitoringFolders({folder}, false, std::nullopt);
        QVERIFY(reached(finished, 1));
        QVERIFY(drained());
        m_rig->clock.advance(500ms);
        QVERIFY(waitUntil([&] { return model().shownLibrary().selectedFileURL() == one.path(); }));
        QCOMPARE(
            model().folderStates().folderAnalysisStates().value(m_rig->manager->folders().first().id).value(two.path()),
            LibraryAnalysisState::completed);
        QCOMPARE(m_rig->store.libraryData(two.path())->enrichmentVersion, Page1Enrichment::kEnrichmentVersion);

        // A quick scan of "Work" registers its library; a second scan,
        // stopped at once, registers nothing.
        model().quickScan().startQuickScan(QList<FCPQuickScanService::VolumeInfo>{{m_work, "Work", true, false}});
        QVERIFY(reached(finished, 2));
        QVERIFY(drained());
        QCOMPARE(m_rig->manager->folders().size(), 2);
        QVERIFY(m_rig->store.libraryData(scanned.path()));
        BundleBuilder late(m_work + "/Later", "R.fcpbundle");
        late.event("E");
        model().quickScan().startQuickScan(QList<FCPQuickScanService::VolumeInfo>{{m_work, "Work", true, false}});
        model().quickScan().cancelQuickScan();
        QThreadPool::globalInstance()->waitForDone();
        drainEvents();
        QCOMPARE(m_rig->manager->folders().size(), 2);
        QVERIFY(!model().quickScan().isQuickScanActive());

        // The second library chosen and reanalysed.
        choose(two.path());
        QCOMPARE(namesOf(model().shownLibrary().originalFiles()), QStringList{"o2.mov"});
        QSignalSpy reanalysed(&model().librarySelection(), &Page1LibrarySelection::reanalysisFinished);
        model().librarySelection().reanalyzeSelectedLibrary();
        QVERIFY(reached(reanalysed, 1));
        QVERIFY(drained());
        QCOMPARE(model().linkMarks().brokenSymlinkIds().size(), 1);

        // The manage-media window relinks the broken link.
        QSignalSpy followed(&model().relinks(), &Page1Relinks::relinkFollowUpFinished);
        const auto linkNamed = [&](const QString &name) {
            const QList<FCPMediaFile> &links = model().shownLibrary().symlinkedFiles();
            return *std::find_if(links.cbegin(), links.cend(), [&](const FCPMediaFile &f) { return f.name == name; });
        };
        const FCPMediaFile gone = linkNamed("gone.mov");
        QFile::remove(gone.url);
        QVERIFY(QFile::link(media + "/Clips/found.mov", gone.url));
        model().relinks().applyRelinkResults({gone.id}, {{gone.id, media + "/Clips/found.mov"}}, {});
        QVERIFY(reached(followed, 1));
        QVERIFY(model().linkMarks().brokenSymlinkIds().isEmpty());

        // ... and moves the original out of the bundle, leaving a link.
        const FCPMediaFile original = model().shownLibrary().originalFiles().first();
        const QString outside = media + "/Externalized/o2.mov";
        QDir().mkpath(QFileInfo(outside).path());
        QVERIFY(QFile::rename(original.url, outside));
        QVERIFY(QFile::link(outside, original.url));
        model().relinks().applyExternalizedFiles({{original.id, outside}}, {original.id}, {});
        QVERIFY(reached(followed, 2));
        QVERIFY(model().shownLibrary().originalFiles().isEmpty());
        QCOMPARE(model().shownLibrary().symlinkedFiles().size(), 4);

        // The render card deleted the library's cache files.
        model().renderCache().handleRenderCacheDeleted(model().shownLibrary().selectedLibrary()->url);
        QVERIFY(reached(reanalysed, 2));
        QVERIFY(drained());
        m_rig->clock.advance(1s); // the page's storage update throttle
        drainEvents();

        checkAgreement({one.path(), two.path(), scanned.path()});
        QVERIFY(!m_rig->store.libraryData(late.path()));
    }
};

QTEST_GUILESS_MAIN(Page1EndToEndTest)
#include "tst_page1endtoend.moc"
