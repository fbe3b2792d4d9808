// Page 3's re-analysis after a transfer, through the process's page models:
// a move relocates a library's original behind a link, and the record that
// page 3's re-analysis brings is page 1's analysis of the changed bundle,
// stored once and shown by both pages. One process of its own: the page
// models sit on the process-wide stores.

#include "crossindex/CrossAnalysisService.h"
#include "fileops/SymlinkSizeLoader.h"
#include "mediafolders/MediaFoldersManager.h"
#include "pages/libraries/Page1ViewModel.h"
#include "pages/management/Page3ViewModel.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/FolderAnalysisStorageManager.h"
#include "support/AsyncWaits.h"
#include "support/BundleBuilder.h"
#include "usage/FileDuplicationTracker.h"
#include "usage/GlobalFileUsageManager.h"
#include "wiring/ApplicationPageModels.h"
#include "wiring/ApplicationServices.h"

#include "ProcessWiring.h"
#include "pages/libraries/Page1Enrichment.h"
#include "pages/libraries/Page1ShownLibrary.h"
#include "pages/management/Page3Assignment.h"
#include "pages/management/Page3DestinationFolders.h"
#include "pages/management/Page3Library.h"
#include "pages/management/Page3LoadPipeline.h"
#include "pages/management/Page3Reanalysis.h"
#include "pages/management/Page3Transfer.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

using namespace rc;
using rc::test::await;
using rc::test::reached;

namespace {

const FCPMediaFile *named(const QList<FCPMediaFile> &files, const QString &name)
{
    for (const FCPMediaFile &file : files)
        if (file.name == name)
            return &file;
    return nullptr;
}

} // namespace

class TestPage3Reanalysis : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::ProcessWiring> m_process;

private slots:
    void initTestCase()
    {
        m_process = std::make_unique<test::ProcessWiring>();
    }
    void cleanupTestCase() { m_process.reset(); }

    void aMovedOriginalComesBackAsALinkOnBothPages()
    {
        test::BundleBuilder bundle(m_process->root() + "/Libraries", "Trip.fcpbundle");
        bundle.event("Day 1").original("Day 1", "clip.mov", 4096).original("Day 1", "clip 2.mov", 2048);
        QVERIFY2(bundle.ok(), qPrintable(bundle.error()));
        const QString library = bundle.path();
        const QString out = m_process->root() + "/Out";
        QVERIFY(QDir().mkpath(out));

        {
            ApplicationPageModels &models = m_process->models;
            Page1ViewModel &page1 = *models.page1;
            Page3ViewModel &page3 = *models.page3;

            // The library as page 1 first learns it, shown there.
            const std::optional<StoredLibraryData> first = await(page1.enrichment().analyzeLibraryRecord(library));
            QVERIFY(first);
            QCOMPARE(first->originalFiles.value_or(QList<FCPMediaFile>()).size(), 2);
            page1.shownLibrary().setSelectedFileURL(library);
            QSignalSpy page1Links(&page1.shownLibrary(), &Page1ShownLibrary::symlinkedFilesChanged);

            QSignalSpy applied(&page3.loadPipeline(), &Page3LoadPipeline::loadApplied);
            page3.loadPipeline().setSelectedLibraryURL(library);
            QVERIFY(reached(applied, 1));
            const FCPMediaFile *clip = named(page3.library().flatFiles(), "clip.mov");
            QVERIFY(clip);
            QVERIFY(!clip->isSymlink);

            QSignalSpy changed(&page3.destinationFolders(), &Page3DestinationFolders::destinationsChanged);
            page3.assignment().addTransferDestination(out);
            QVERIFY(reached(changed, 1));
            const QUuid destination = page3.destinationFolders().destinations().first().id;
            const QUuid clipId = clip->id;
            await(page3.assignment().assignFiles({clipId}, destination));
            QCOMPARE(page3.assignment().transferAssignedIds(), QSet<QUuid>{clipId});
            page3.transfer().setTransferMode(TransferMode::move);

            QSignalSpy reanalysed(&page3.reanalysis(), &Page3Reanalysis::reanalysisFinished);
            QSignalSpy finished(&page3.transfer(), &Page3Transfer::transferFinished);
            page3.transfer().startTransfer(destination);
            QVERIFY(reached(finished, 1));
            QCOMPARE(reanalysed.size(), 1);
            QCOMPARE(reanalysed.first().first().toString(), library);
            QVERIFY(QFileInfo(out + "/clip.mov").isFile());

            // The stored record is the new analysis: the moved clip is a link
            // to its copy, its neighbour sharing the name's start stays.
            const std::optional<StoredLibraryData> stored = FCPLibraryStorageManager::shared().libraryData(library);
            QVERIFY(stored);
            const QList<FCPMediaFile> storedLinks = stored->symbolicLinkFiles.value_or(QList<FCPMediaFile>());
            const FCPMediaFile *storedLink = named(storedLinks, "clip.mov");
            QVERIFY(storedLink);
            QCOMPARE(QFileInfo(storedLink->symlinkTarget.value_or(QString())).canonicalFilePath(),
                     QFileInfo(out + "/clip.mov").canonicalFilePath());
            QVERIFY(named(stored->originalFiles.value_or(QList<FCPMediaFile>()), "clip 2.mov"));
            QVERIFY(!named(stored->originalFiles.value_or(QList<FCPMediaFile>()), "clip.mov"));

            // Page 3 shows it...
            QVERIFY(reached(applied, 2));
            const FCPMediaFile *shown = named(page3.library().flatFiles(), "clip.mov");
            QVERIFY(shown);
            QVERIFY(shown->isSymlink);
            QVERIFY(named(page3.library().flatFiles(), "clip 2.mov"));
            QVERIFY(!named(page3.library().flatFiles(), "clip 2.mov")->isSymlink);
            // ...and page 1, whose selected library it is, once its storage
            // updates are delivered.
            while (!named(page1.shownLibrary().symlinkedFiles(), "clip.mov"))
                QVERIFY(page1Links.wait(10000));
            QVERIFY(named(page1.shownLibrary().symlinkedFiles(), "clip.mov"));
            QVERIFY(!named(page1.shownLibrary().originalFiles(), "clip.mov"));
            QVERIFY(named(page1.shownLibrary().originalFiles(), "clip 2.mov"));

            QThreadPool::globalInstance()->waitForDone();
        }
        QThreadPool::globalInstance()->waitForDone();
    }
};

QTEST_MAIN(TestPage3Reanalysis)
#include "tst_page3reanalysis.moc"
