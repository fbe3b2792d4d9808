// One run of the library embed queue: what leaves the queue and the
// selections, cancellation, the network deletion policy with the trash
// failing, other libraries' links to a deleted source, and the integrity
// alert.

#include "appservices/AppPreferences.h"
#include "core/JsonCoding.h"
#include "core/RunningOperations.h"
#include "fileops/FileOperationJournal.h"
#include "page3/Page3EmbedFixture.h"
#include "pages/management/Page3RelinkFollowUp.h"
#include "pages/management/Page3EmbedQueue.h"
#include "pages/management/Page3EmbedRun.h"
#include "pages/management/Page3Reanalysis.h"
#include "pages/management/Page3Selection.h"
#include "platform/EntryRemoval.h"
#include "platform/SymbolicLink.h"
#include "platform/SymbolicLinkWriting.h"
#include "support/FaultPlan.h"
#include "support/StoredLibraryFile.h"

#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>

using namespace rc;
using namespace rc::test;

class TestPage3EmbedRun : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_f = std::make_unique<Page3EmbedFixture>();
        QVERIFY(m_f->select());
    }
    void cleanup() { m_f.reset(); }

    void aCopyRunEmptiesTheQueue()
    {
        Page3ViewModel &model = *m_f->rig.model;
        m_f->drop(m_f->links);
        model.selection().setSelectedFiles({m_f->links[0].id, m_f->links[1].id});
        QSignalSpy reanalysed(&model.reanalysis(), &Page3Reanalysis::reanalysisFinished);
        QVERIFY(m_f->run());
        QVERIFY(m_f->queued().isEmpty());
        QCOMPARE(model.embedQueue().libraryEmbedState()->runState.kind, FolderTransferState::Kind::completed);
        QCOMPARE(model.embedRun().lastEmbedSummary()->successCount, 3);
        QCOMPARE(model.transferActivity().transferResult()->successCount, 3);
        QVERIFY(model.transferActivity().transferResult()->extraRows.isEmpty()); // no deletion rows
        QVERIFY(model.selection().selectedFiles().isEmpty());
        QCOMPARE(model.transferActivity().activeTransfer(), ActiveTransfer::none());
        for (const FCPMediaFile &link : m_f->links) {
            QVERIFY(!QFileInfo(link.url).isSymLink());
            QVERIFY(QFile::exists(m_f->source(link.name))); // copied, the source stays
        }
        QVERIFY(reached(reanalysed, 1));
    }

    void aFailingFileStaysQueued()
    {
        Page3ViewModel &model = *m_f->rig.model;
        m_f->drop(m_f->links);
        model.selection().setSelectedFiles({m_f->links[1].id});
        QVERIFY(QFile::remove(m_f->source("b.mov")));
        QVERIFY(m_f->run());
        QCOMPARE(m_f->queued(), QList<QUuid>{m_f->links[1].id});
        const LibraryEmbedQueueItem item = model.embedQueue().libraryEmbedState()->queue[0];
        QCOMPARE(item.status.kind, TransferFileStatus::Kind::failed);
        QCOMPARE(item.status.error, "target file not found");
        QCOMPARE(model.selection().selectedFiles(), QSet<QUuid>{m_f->links[1].id}); // a failed one stays selected
        QCOMPARE(model.embedRun().lastEmbedSummary()->failedItems.size(), 1);
    }

    // Cancelled from the second of three files' status: the third stays
    // pending, and a move-and-delete run deletes nothing.
    void cancellingDuringTheSecondFile()
    {
        Page3ViewModel &model = *m_f->rig.model;
        m_f->drop(m_f->links);
        m_f->setMode(LibraryEmbedMode::moveAndDelete);
        const QList<QUuid> order = m_f->queued();
        const QUuid second = order[1];
        connect(&model.embedQueue(), &Page3EmbedQueue::libraryEmbedStateChanged, this, [&] {
            for (const LibraryEmbedQueueItem &item : model.embedQueue().libraryEmbedState()->queue)
                if (item.id == second && item.status.kind == TransferFileStatus::Kind::completed)
                    model.embedRun().cancelLibraryEmbed();
        });
        QStringList synced;
        model.embedRun().setSyncDeletedFiles([&](QStringList deleted) -> QCoro::Task<> {
            synced += deleted;
            co_return;
        });
        QVERIFY(m_f->run());
        QCOMPARE(m_f->queued(), QList<QUuid>{order[2]});
        QCOMPARE(model.embedQueue().libraryEmbedState()->queue[0].status.kind, TransferFileStatus::Kind::pending);
        QCOMPARE(model.embedQueue().libraryEmbedState()->runState.kind, FolderTransferState::Kind::cancelled);
        QVERIFY(model.embedRun().lastEmbedSummary()->wasCancelled);
        for (const QString &name : m_f->names)
            QVERIFY(QFile::exists(m_f->source(name)));
        QVERIFY(synced.isEmpty());
    }

    // Cancelled while the last file copies: that file is left undone, not
    // failed, and waits in the queue again; the two before it are embedded.
    void cancellingDuringTheLastFile()
    {
        Page3ViewModel &model = *m_f->rig.model;
        m_f->drop(m_f->links);
        const QList<QUuid> order = m_f->queued();
        const FCPMediaFile last = m_f->links[2];
        // The last copy waits for the click, so that it cannot end first.
        QSemaphore clicked;
        FaultPlan plan;
        plan.setHook([&](const platform::FaultPoint &point) {
            if (point.operation == platform::FileOperation::copy && point.path == last.url + ".embed_tmp")
                if (clicked.tryAcquire(1, 60000))
                    clicked.release();
            return 0;
        });
        connect(&model.embedQueue(), &Page3EmbedQueue::libraryEmbedStateChanged, this, [&] {
            for (const LibraryEmbedQueueItem &item : model.embedQueue().libraryEmbedState()->queue)
                if (item.id == last.id && item.status.kind == TransferFileStatus::Kind::transferring)
                    QMetaObject::invokeMethod(
                        &model, [&] {
                            model.embedRun().cancelLibraryEmbed();
                            clicked.release();
                        },
                        Qt::QueuedConnection);
        });
        QVERIFY(m_f->run());
        const LibraryEmbedSummary summary = *model.embedRun().lastEmbedSummary();
        QVERIFY(summary.wasCancelled);
        QCOMPARE(summary.successCount, 2);
        QCOMPARE(summary.failedCount, 0);
        QVERIFY(summary.failedItems.isEmpty());
        QCOMPARE(summary.undoneItems.size(), 1);
        QCOMPARE(summary.undoneItems[0].id, last.id);
        QCOMPARE(m_f->queued(), QList<QUuid>{order[2]});
        QCOMPARE(model.embedQueue().libraryEmbedState()->queue[0].status.kind, TransferFileStatus::Kind::pending);
        QCOMPARE(model.transferActivity().transferResult()->status, TransferResultData::Status::cancelled);
        QVERIFY(model.transferActivity().transferResult()->failedItems.isEmpty());
        QVERIFY(platform::isSymbolicLink(last.url));
    }

    // What a move-and-delete run does with a source that only a permanent
    // removal can delete: one on a network volume, or one the trash refused.
    void theNetworkDeletionPolicy_data()
    {
        QTest::addColumn<NASDeletePolicy>("policy");
        QTest::addColumn<bool>("network");
        QTest::addColumn<bool>("trashFails");
        QTest::addColumn<bool>("answer");   // to the question, when asked
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("outcome"); // deleted, kept
        using P = NASDeletePolicy;
        QTest::newRow("ask, local, trash fails, yes") << P::askEachTime << false << true << true << true << "deleted";
        QTest::newRow("ask, network, yes") << P::askEachTime << true << false << true << true << "deleted";
        QTest::newRow("ask, network, no") << P::askEachTime << true << false << false << true << "kept";
        QTest::newRow("auto, network") << P::autoPermanent << true << false << true << false << "deleted";
        QTest::newRow("auto, local, trash fails, no") << P::autoPermanent << false << true << false << true << "kept";
        QTest::newRow("never, network") << P::neverDelete << true << false << true << false << "kept";
        QTest::newRow("never, local, trash fails") << P::neverDelete << false << true << true << false << "kept";
    }
    void theNetworkDeletionPolicy()
    {
        QFETCH(NASDeletePolicy, policy);
        QFETCH(bool, network);
        QFETCH(bool, trashFails);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(QString, outcome);
        Page3ViewModel &model = *m_f->rig.model;
        m_f->rig.preferences.setNasDeletePolicy(policy);
        m_f->rig.volumeInfo.setVolumeIsLocal(m_f->rig.media, false);
        clearPathCachesNow();
        // A network file on the "Media" volume, a local one beside the home folder.
        const FCPMediaFile link = network ? m_f->links[1] : m_f->homeLink;
        const QString source = *link.symlinkTarget;
        m_f->drop({link});
        m_f->setMode(LibraryEmbedMode::moveAndDelete);
        int questions = 0;
        model.embedRun().setPermanentDeletionQuestion([&](QStringList paths) {
            ++questions;
            return [](bool yes) -> QCoro::Task<bool> { co_return yes; }(paths == QStringList{source} && answer);
        });
        {
            FaultPlan trash(platform::FileOperation::trash, 1);
            if (trashFails)
                trash.setHook([](const platform::FaultPoint &point) {
                    return point.operation == platform::FileOperation::trash ? 5 : 0;
                });
            QVERIFY(m_f->run());
        }
        QCOMPARE(questions, asked ? 1 : 0);
        QCOMPARE(QFile::exists(source), outcome == "kept");
        const LibraryEmbedSummary summary = *model.embedRun().lastEmbedSummary();
        QCOMPARE(summary.deletedCount, outcome == "deleted" ? 1 : 0);
        QCOMPARE(summary.keptByPolicyCount, outcome == "kept" ? 1 : 0);
        // The embedded copy is whole either way.
        QCOMPARE(Page3EmbedFixture::read(link.url), QByteArray(qPrintable(link.name)).repeated(4000));
    }

    // Another stored library that links to a source keeps it: the source
    // stays, its link still leads to it, and the sheet counts it.
    void aSourceAnotherLibraryLinksToIsKept()
    {
        Page3ViewModel &model = *m_f->rig.model;
        m_f->storeOther();
        m_f->drop({m_f->links[0]});
        m_f->setMode(LibraryEmbedMode::moveAndDelete);
        QSignalSpy checked(&model.embedQueue(), &Page3EmbedQueue::embedDeletionChecked);
        QSignalSpy finished(&model.embedRun(), &Page3EmbedRun::embedRunFinished);
        model.embedQueue().executeLibraryEmbed();
        QVERIFY(reached(checked, 1));
        QVERIFY(model.embedQueue().embedDeletionWarning());
        model.embedQueue().confirmEmbedDeletionWarning();
        QVERIFY(reached(finished, 1));
        QVERIFY(QFile::exists(m_f->source("a.mov")));
        QVERIFY(platform::existsFollowingLinks(m_f->otherLink.url));
        QCOMPARE(model.embedRun().lastEmbedSummary()->keptInUseCount, 1);
        QCOMPARE(model.embedRun().lastEmbedSummary()->deletedCount, 0);
    }

    // The deletion decides by itself, without the warning before it (the
    // run started directly): another library reaching the source by any
    // spelling of its link on disk keeps it, and that library's record stays
    // valid; a library linking to another file keeps nothing.
    void theDeletionFindsEveryLinkOnDisk_data()
    {
        QTest::addColumn<QString>("onDisk");   // the other library's link as written on disk
        QTest::addColumn<QString>("recorded"); // as its record names it
        QTest::addColumn<bool>("kept");
        const QString relative = "../../../../Volumes/Media/Clips/a.mov";
        QTest::newRow("relative link") << relative << relative << true;
        QTest::newRow("through a linked folder") << "{media}/Linked/a.mov" << "{media}/Linked/a.mov" << true;
        // The record has not caught up with a link re-pointed since.
        QTest::newRow("record behind the disk") << "{media}/Clips/a.mov" << "{media}/Old/a.mov" << true;
        QTest::newRow("links to another file") << "{media}/Clips/b.mov" << "{media}/Clips/b.mov" << false;
        // Its link cannot be read (its drive is away): its record answers,
        // and the file stays.
        QTest::newRow("its library's drive is away") << "{away}" << "{media}/Clips/a.mov" << true;
        // Its place holds a file of its own now: it links to nothing.
        QTest::newRow("it holds its own copy now") << "{copy}" << "{media}/Clips/a.mov" << false;
    }
    void theDeletionFindsEveryLinkOnDisk()
    {
        QFETCH(QString, onDisk);
        QFETCH(QString, recorded);
        QFETCH(bool, kept);
        Page3ViewModel &model = *m_f->rig.model;
        onDisk.replace("{media}", m_f->rig.media);
        recorded.replace("{media}", m_f->rig.media);
        QVERIFY(QFile::link(m_f->rig.media + "/Clips", m_f->rig.media + "/Linked"));
        QVERIFY(platform::removeEntry(m_f->otherLink.url));
        if (onDisk == "{away}")
            m_f->otherLink.url = m_f->rig.env.volumesFolder() + "/Away/Other.fcpbundle/Day/Original Media/a.mov";
        else if (onDisk == "{copy}")
            Page3EmbedFixture::write(m_f->otherLink.url, "its own copy");
        else
            QVERIFY(platform::createSymbolicLink(m_f->otherLink.url, onDisk));
        m_f->otherLink.symlinkTarget = recorded;
        m_f->storeOther();
        m_f->drop({m_f->links[0]});
        m_f->setMode(LibraryEmbedMode::moveAndDelete);
        QSignalSpy finished(&model.embedRun(), &Page3EmbedRun::embedRunFinished);
        model.embedRun().startLibraryEmbedRun(*model.embedQueue().libraryEmbedState());
        QVERIFY(reached(finished, 1));
        QVERIFY(!QFileInfo(m_f->links[0].url).isSymLink()); // embedded either way
        QCOMPARE(QFile::exists(m_f->source("a.mov")), kept);
        QCOMPARE(model.embedRun().lastEmbedSummary()->keptInUseCount, kept ? 1 : 0);
        QCOMPARE(model.embedRun().lastEmbedSummary()->deletedCount, kept ? 0 : 1);
        if (!onDisk.startsWith('{'))
            QVERIFY(platform::existsFollowingLinks(m_f->otherLink.url));
        const StoredLibraryData record = *m_f->rig.store.libraryData(m_f->other);
        QVERIFY(!record.brokenSymlinkIds.value_or(QSet<QString>()).contains(json::uuidText(m_f->otherLink.id)));
        QCOMPARE(record.validSymlinkCount, 1);
    }

    // A library whose link to a source appeared after the run's check (its
    // analysis saved it while the question was open) is marked broken when
    // the source goes, found in the index before the deletion is synced.
    void anotherLibraryIsMarkedWhereItsSourceWent()
    {
        Page3ViewModel &model = *m_f->rig.model;
        m_f->rig.preferences.setNasDeletePolicy(NASDeletePolicy::askEachTime);
        m_f->rig.volumeInfo.setVolumeIsLocal(m_f->rig.media, false);
        clearPathCachesNow();
        m_f->drop({m_f->links[0]});
        m_f->setMode(LibraryEmbedMode::moveAndDelete);
        model.embedRun().setPermanentDeletionQuestion([&](QStringList) {
            m_f->storeOther();
            return []() -> QCoro::Task<bool> { co_return true; }();
        });
        QStringList order;
        connect(&m_f->rig.bus, &LibraryEventBus::storageUpdated, this, [&](const StorageUpdateEvent &event) {
            if (event.key == m_f->other)
                order.append("marked");
        });
        model.embedRun().setSyncDeletedFiles([&](QStringList deleted) -> QCoro::Task<> {
            order.append("synced");
            // What the sync does to the index: the deleted files leave it.
            for (const QString &path : deleted)
                if (!m_f->rig.crossAnalysis.references(path))
                    order.append("not indexed");
            await(m_f->rig.crossAnalysis.removeLibrary(m_f->other));
            co_return;
        });
        QVERIFY(m_f->run());
        QVERIFY(!QFile::exists(m_f->source("a.mov")));
        QCOMPARE(order, (QStringList{"marked", "synced"}));
        const StoredLibraryData record = *m_f->rig.store.libraryData(m_f->other);
        QVERIFY(record.brokenSymlinkIds->contains(json::uuidText(m_f->otherLink.id)));
        QCOMPARE(record.validSymlinkCount, 0);
    }

    // The final exchange failing with the link gone: the file is named in
    // the integrity alert.
    void aLinkLostWithItsFileRaisesTheIntegrityAlert()
    {
        Page3ViewModel &model = *m_f->rig.model;
        m_f->drop({m_f->links[2]});
        {
            FaultPlan plan;
            bool removed = false;
            // The exchange of the complete copy with the link fails, and the
            // link has gone meanwhile: nothing can be put back.
            const QString link = m_f->links[2].url;
            plan.setHook([&removed, link](const platform::FaultPoint &point) {
                if (point.operation != platform::FileOperation::rename || removed ||
                    !QFileInfo::exists(link + ".embed_tmp"))
                    return 0;
                removed = true;
                QFile::remove(link);
                return 5;
            });
            QVERIFY(m_f->run());
        }
        QVERIFY(model.embedRun().libraryEmbedIntegrityAlert());
        QCOMPARE(model.embedRun().libraryEmbedIntegrityAlert()->affectedFiles.size(), 1);
        QCOMPARE(model.embedRun().libraryEmbedIntegrityAlert()->affectedFiles[0].id, m_f->links[2].id);
    }

    // The run's journal stays on the disk until the library's record, read
    // again from the bundle, is there too: a kill before leaves the next
    // start to read the library again. A re-analysis that yields no record
    // leaves the journal for that start.
    void theJournalGoesOnlyOnceTheNewRecordIsOnTheDisk_data()
    {
        QTest::addColumn<bool>("analysed");
        QTest::newRow("the library read again") << true;
        QTest::newRow("the library could not be read") << false;
    }
    void theJournalGoesOnlyOnceTheNewRecordIsOnTheDisk()
    {
        QFETCH(bool, analysed);
        // The analysis takes as long as the stores' own writes: a journal
        // closed before it ends would see the old record.
        Page3Rig &rig = m_f->rig;
        rig.adjustServices = [&rig](Page3ViewModel::Services &services) {
            services.analyzeLibrary = [&rig](QString url) -> QCoro::Task<std::optional<StoredLibraryData>> {
                co_await rig.model->relinkFollowUp().recordsDurable();
                if (!rig.analyses.contains(url))
                    co_return std::nullopt;
                rig.store.saveLibraryData(url, rig.analyses.value(url));
                co_return rig.analyses.value(url);
            };
        };
        rig.make();
        QVERIFY(m_f->select());
        Page3ViewModel &model = *rig.model;
        QList<FCPMediaFile> embedded;
        for (FCPMediaFile file : m_f->links) {
            file.isSymlink = false;
            file.symlinkTarget.reset();
            embedded.append(file);
        }
        if (analysed)
            m_f->rig.analyses.insert(m_f->library, libraryRecord(m_f->library, embedded, {m_f->homeLink}));
        // What the store's file names for the library as the journal goes.
        std::optional<qsizetype> originalsOnDiskAtClose;
        FileOperationJournal::setStepHookForTesting([&](FileOperationJournal::Step step, qsizetype) {
            if (step != FileOperationJournal::Step::closing)
                return;
            const auto record = libraryRecordOnDisk(m_f->library);
            originalsOnDiskAtClose = record ? record->originalFiles.value_or(QList<FCPMediaFile>()).size() : -1;
        });
        const auto unhook = qScopeGuard([] { FileOperationJournal::setStepHookForTesting({}); });
        m_f->drop(m_f->links);
        QSignalSpy reanalysed(&model.reanalysis(), &Page3Reanalysis::reanalysisFinished);
        QVERIFY(m_f->run());
        QVERIFY(reached(reanalysed, 1));
        QTRY_VERIFY(RunningOperations::shared().isEmpty());
        const QStringList journals = QDir(FileOperationJournal::folderPath()).entryList({QStringLiteral("*.json")}, QDir::Files);
        if (analysed) {
            QCOMPARE(originalsOnDiskAtClose, std::optional<qsizetype>(embedded.size()));
            QCOMPARE(journals, QStringList());
        } else {
            QCOMPARE(originalsOnDiskAtClose, std::nullopt);
            QCOMPARE(journals.size(), 1);
        }
    }

private:
    std::unique_ptr<Page3EmbedFixture> m_f;
};

QTEST_GUILESS_MAIN(TestPage3EmbedRun)
#include "tst_page3embedrun.moc"
