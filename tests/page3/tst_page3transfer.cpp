#include "Page3Testing.h"

#include "core/Localizable.h"
#include "core/PathNormalizer.h"
#include "pages/management/Page3Assignment.h"
#include "pages/management/Page3ConflictSheet.h"
#include "pages/management/Page3DestinationFolders.h"
#include "pages/management/Page3DestinationProbe.h"
#include "pages/management/Page3Library.h"
#include "pages/management/Page3LoadPipeline.h"
#include "pages/management/Page3RelinkFollowUp.h"
#include "pages/management/Page3Transfer.h"
#include "pages/management/Page3TransferActivity.h"
#include "platform/SymbolicLink.h"
#include "support/FaultPlan.h"
#include "support/SharedMediaLibraries.h"

#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>

using namespace rc;
using namespace rc::test;
using namespace std::chrono_literals;

class TestPage3Transfer : public QObject
{
    Q_OBJECT

    std::unique_ptr<Page3Rig> rig;
    QString library;
    QString destinationFolder;

    // A library on Media with the named clips (real files), shown, and a
    // destination folder on Backup (or `volume`) that already holds `existing`.
    QUuid setUp(const QStringList &clips, const QStringList &existing = {}, const QString &volume = {})
    {
        library = rig->env.root() + "/L.fcpbundle";
        QList<FCPMediaFile> originals;
        for (const QString &name : clips) {
            const QString path = TestEnvironment::writeFile(rig->media + "/Shoot/" + name, 4096);
            originals.append(mediaFile(path, MediaKind::video, 4096));
        }
        rig->store.saveLibraryData(library, libraryRecord(library, originals, {}));
        destinationFolder = (volume.isEmpty() ? rig->backup : volume) + "/Out";
        QDir().mkpath(destinationFolder);
        for (const QString &name : existing)
            TestEnvironment::writeFile(destinationFolder + u'/' + name, 10, 'e');
        QSignalSpy applied(&rig->model->loadPipeline(), &Page3LoadPipeline::loadApplied);
        rig->model->loadPipeline().setSelectedLibraryURL(library);
        reached(applied, 1);
        await(rig->model->assignment().addTransferDestination(destinationFolder));
        const QUuid id = rig->model->destinationFolders().destinations().first().id;
        QList<QUuid> ids;
        for (const FCPMediaFile &file : rig->model->library().flatFiles())
            ids.append(file.id);
        await(rig->model->assignment().assignFiles(ids, id));
        return id;
    }

    QStringList destinationNames() const
    {
        QStringList names = QDir(destinationFolder).entryList(QDir::Files);
        names.sort();
        return names;
    }

private slots:
    void init()
    {
        rig = std::make_unique<Page3Rig>();
        await(rig->store.loadAsync());
    }
    void cleanup() { rig.reset(); }

    void oneConflictSkipped()
    {
        const QUuid id = setUp({"a.mov", "b.mov", "c.mov"}, {"b.mov"});
        QCOMPARE(rig->model->assignment().transferAssignedIds().size(), 3);
        QSignalSpy sheet(&rig->model->conflictSheet(), &Page3ConflictSheet::showConflictSheetChanged);
        rig->model->transfer().startTransfer(id);
        QVERIFY(reached(sheet, 1));
        QVERIFY(rig->model->conflictSheet().showConflictSheet());
        QCOMPARE(rig->model->conflictSheet().conflictRows().size(), 1);
        QCOMPARE(rig->model->conflictSheet().conflictRows().first().fileName, QStringLiteral("b.mov"));
        QCOMPARE(rig->model->conflictSheet().conflictRows().first().existingSizeBytes, 10);
        QCOMPARE(rig->model->conflictSheet().conflictRows().first().resolution, ConflictResolution::overwrite);
        QCOMPARE(rig->model->conflictSheet().conflictNonConflictCount(), 2);
        QCOMPARE(rig->model->transferActivity().activeTransfer().kind, ActiveTransfer::Kind::none);

        QList<ConflictRow> rows = rig->model->conflictSheet().conflictRows();
        rows.first().resolution = ConflictResolution::skip;
        rig->model->conflictSheet().setConflictRows(rows);
        QSignalSpy finished(&rig->model->transfer(), &Page3Transfer::transferFinished);
        QList<ActiveTransfer> seen;
        connect(&rig->model->transferActivity(), &Page3TransferActivity::activeTransferChanged, this,
                [&] { seen.append(rig->model->transferActivity().activeTransfer()); });
        rig->model->conflictSheet().confirmConflictResolution();
        QVERIFY(!rig->model->conflictSheet().showConflictSheet());
        QVERIFY(reached(finished, 1));
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.first(), ActiveTransfer::libraryToExternal(id));
        QCOMPARE(destinationNames(), QStringList({"a.mov", "b.mov", "c.mov"}));
        QCOMPARE(QFileInfo(destinationFolder + "/b.mov").size(), 10); // skipped, not overwritten
        QCOMPARE(rig->model->transferActivity().activeTransfer().kind, ActiveTransfer::Kind::none);
        QVERIFY(!rig->model->transferActivity().activityState().activeTransferState());
        QVERIFY(rig->model->transferActivity().transferResult());
        QCOMPARE(rig->model->transferActivity().transferResult()->status, TransferResultData::Status::success);
        QCOMPARE(rig->model->transferActivity().transferResult()->destinationName, QStringLiteral("Out"));
        // The skipped file is no failure, and its bytes are not counted.
        QCOMPARE(rig->model->transferActivity().transferResult()->successCount, 2);
        QCOMPARE(rig->model->transferActivity().transferResult()->failedCount, 0);
        QVERIFY(rig->model->transferActivity().transferResult()->failedItems.isEmpty());
        QCOMPARE(rig->model->transferActivity().transferResult()->totalBytes, 2 * 4096);
        QCOMPARE(rig->events.at(1).first, AnalyticsEvent::p3TransferStarted);
        QCOMPARE(rig->events.at(1).second.value("file_count").toInt(), 3);
        QCOMPARE(rig->events.last().first, AnalyticsEvent::p3TransferCompleted);
    }

    // The folder goes while the conflict sheet is open: the confirmation
    // looks for it again, finds it gone and starts nothing.
    void aDestinationGoneWhileTheSheetIsOpenStartsNothing()
    {
        const QUuid id = setUp({"a.mov", "b.mov"}, {"b.mov"});
        QSignalSpy sheet(&rig->model->conflictSheet(), &Page3ConflictSheet::showConflictSheetChanged);
        rig->model->transfer().startTransfer(id);
        QVERIFY(reached(sheet, 1));
        QVERIFY(rig->model->conflictSheet().showConflictSheet());
        QVERIFY(QDir(destinationFolder).removeRecursively());

        QSignalSpy changed(&rig->model->destinationFolders(), &Page3DestinationFolders::destinationsChanged);
        QSignalSpy active(&rig->model->transferActivity(), &Page3TransferActivity::activeTransferChanged);
        QSignalSpy finished(&rig->model->transfer(), &Page3Transfer::transferFinished);
        const qsizetype eventsBefore = rig->events.size();
        rig->model->conflictSheet().confirmConflictResolution();
        QVERIFY(!rig->model->conflictSheet().showConflictSheet());
        while (!rig->model->destinationFolders().destinations().first().isDeleted)
            QVERIFY(changed.wait(5000));
        QThreadPool::globalInstance()->waitForDone();
        drainEvents();
        const TransferDestination &card = rig->model->destinationFolders().destinations().first();
        QVERIFY(!card.isAccessible);
        QCOMPARE(card.transferState.kind, FolderTransferState::Kind::idle);
        QCOMPARE(active.size(), 0);
        QCOMPARE(finished.size(), 0);
        QVERIFY(!rig->model->transferActivity().activityState().activeTransferState());
        QVERIFY(!rig->model->transferActivity().transferResult());
        QCOMPARE(rig->events.size(), eventsBefore);
        QVERIFY(!QFileInfo::exists(destinationFolder)); // nothing made it again
        QVERIFY(!rig->model->conflictSheet().pendingConflictTransfer());
    }

    // The drive of the card's folder left, and the page has not heard of it
    // yet: its mount folder stays behind on the internal disk, and nothing
    // may be copied or moved into it (a drive mounting there later would
    // hide it, and the links made to it would lead nowhere).
    void aDriveThatLeftTakesNothingIntoItsMountFolder_data()
    {
        QTest::addColumn<QString>("away"); // the drive that left
        QTest::addColumn<bool>("written");
        QTest::newRow("the drive is there") << "" << true;
        QTest::newRow("the drive left, one sharing its name stays") << "Gone" << false;
        QTest::newRow("a drive sharing its name left") << "Gone 2" << true;
    }
    void aDriveThatLeftTakesNothingIntoItsMountFolder()
    {
        QFETCH(QString, away);
        QFETCH(bool, written);
        const QString gone = rig->mount("Gone");
        rig->mount("Gone 2");
        const QUuid id = setUp({"a.mov"}, {}, gone);
        const QString original = rig->model->library().flatFiles().first().url;
        rig->model->transfer().setTransferMode(TransferMode::move);
        if (!away.isEmpty()) {
            // Off the mount table, before the monitor's next look.
            const QString root = rig->env.volumesFolder() + u'/' + away;
            rig->volumeInfo.setMounted(root, false);
            rig->mountTable.removeMount(root);
            clearPathCachesNow();
        }
        QSignalSpy finished(&rig->model->transfer(), &Page3Transfer::transferFinished);
        rig->model->transfer().startTransfer(id);
        QVERIFY(reached(finished, 1));
        QCOMPARE(destinationNames(), written ? QStringList{"a.mov"} : QStringList());
        QCOMPARE(QFileInfo(original).isSymLink(), written);
        QCOMPARE(QFileInfo(written ? destinationFolder + "/a.mov" : original).size(), 4096);
        QCOMPARE(rig->model->transferActivity().transferError().has_value(), !written);
    }

    void everyFileSkippedTransfersNothing()
    {
        const QUuid id = setUp({"b.mov"}, {"b.mov"});
        QSignalSpy sheet(&rig->model->conflictSheet(), &Page3ConflictSheet::showConflictSheetChanged);
        rig->model->transfer().startTransfer(id);
        QVERIFY(reached(sheet, 1));
        QList<ConflictRow> rows = rig->model->conflictSheet().conflictRows();
        rows.first().resolution = ConflictResolution::skip;
        rig->model->conflictSheet().setConflictRows(rows);
        QSignalSpy error(&rig->model->transferActivity(), &Page3TransferActivity::transferErrorChanged);
        rig->model->conflictSheet().confirmConflictResolution();
        QVERIFY(!rig->model->conflictSheet().showConflictSheet());
        QVERIFY(reached(error, 1));
        QCOMPARE(rig->model->transferActivity().transferError(), localized(QStringLiteral("no_files_to_transfer")));
        QCOMPARE(rig->model->transferActivity().activeTransfer().kind, ActiveTransfer::Kind::none);
        QVERIFY(!rig->model->conflictSheet().pendingConflictTransfer());
        QVERIFY(rig->model->conflictSheet().conflictRows().isEmpty());
    }

    void cancelAfterTheSecondFile()
    {
        const QUuid id = setUp({"a.mov", "b.mov", "c.mov", "d.mov"});
        QSignalSpy finished(&rig->model->transfer(), &Page3Transfer::transferFinished);
        // The third copy waits for the click, so that a loaded machine cannot
        // finish it between the second file's end and the queued cancel.
        QSemaphore clicked;
        test::FaultPlan plan;
        plan.setHook([&](const platform::FaultPoint &point) {
            if (point.operation == platform::FileOperation::copy && point.path.contains(QStringLiteral("c.mov")))
                if (clicked.tryAcquire(1, 60000))
                    clicked.release();
            return 0;
        });
        connect(&rig->model->transferActivity().activityState(), &TransferActivityState::fileStatusUpdatesChanged, this, [this, &clicked] {
            qsizetype done = 0;
            for (const TransferFileStatus &status : rig->model->transferActivity().activityState().fileStatusUpdates())
                done += status.kind == TransferFileStatus::Kind::completed;
            // As the user's click: from the event loop, not inside the run's callback.
            if (done == 2 && rig->model->transferActivity().activeTransfer().kind != ActiveTransfer::Kind::none)
                QMetaObject::invokeMethod(rig->model.get(), [this, &clicked] {
                    rig->model->transfer().cancelTransfer();
                    clicked.release();
                }, Qt::QueuedConnection);
        });
        rig->model->transfer().startTransfer(id);
        QVERIFY(reached(finished, 1));
        QCOMPARE(destinationNames(), QStringList({"a.mov", "b.mov"}));
        const TransferResultData result = *rig->model->transferActivity().transferResult();
        QCOMPARE(result.status, TransferResultData::Status::cancelled);
        // What was done, and what the cancel left undone: none of it failed,
        // and the size is the two copied files', not the planned four.
        QCOMPARE(result.successCount, 2);
        QCOMPARE(result.totalBytes, 2 * 4096);
        QCOMPARE(result.failedCount, 0);
        QVERIFY(result.failedItems.isEmpty());
        QStringList undone;
        for (const TransferResultData::FileRow &row : result.cancelledItems)
            undone.append(row.name);
        QCOMPARE(undone, QStringList({"c.mov", "d.mov"}));
        // The card shows them waiting, not failed.
        for (const TransferFileItem &item : rig->model->destinationFolders().destinations().first().assignedFiles)
            QCOMPARE(item.status.kind, undone.contains(item.sourceFile.name) ? TransferFileStatus::Kind::pending
                                                                            : TransferFileStatus::Kind::completed);
        // Nothing half-copied stays beside the copies.
        QCOMPARE(QDir(destinationFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({"a.mov", "b.mov"}));
        QCOMPARE(rig->model->transferActivity().activeTransfer().kind, ActiveTransfer::Kind::none);
        QCOMPARE(rig->model->destinationFolders().destinations().first().transferState.kind, FolderTransferState::Kind::cancelled);
        QCOMPARE(rig->events.last().first, AnalyticsEvent::p3TransferCancelled);
    }

    // A card's marks tell of its own folder; its files are the library's shown.
    void assignmentsFollowTheirContext()
    {
        const QUuid id = setUp({"a.mov", "b.mov"});
        QSignalSpy finished(&rig->model->transfer(), &Page3Transfer::transferFinished);
        rig->model->transfer().startTransfer(id);
        QVERIFY(reached(finished, 1));
        const QList<TransferFileItem> done = rig->model->destinationFolders().destinations().first().assignedFiles;
        QCOMPARE(done.size(), 2);
        QCOMPARE(done.first().status.kind, TransferFileStatus::Kind::completed);

        // Dragged to another card: nothing was copied there yet.
        QDir().mkpath(rig->backup + "/Other");
        await(rig->model->assignment().addTransferDestination(rig->backup + "/Other"));
        const QUuid other = rig->model->destinationFolders().destinations().at(1).id;
        await(rig->model->assignment().moveAssignedFiles({done.first().id}, other));
        QCOMPARE(rig->model->destinationFolders().destinations().at(1).assignedFiles.size(), 1);
        QCOMPARE(rig->model->destinationFolders().destinations().at(1).assignedFiles.first().status.kind, TransferFileStatus::Kind::pending);
        // Moved within its own card it keeps its mark.
        await(rig->model->assignment().moveAssignedFiles({done.last().id}, id));
        QCOMPARE(rig->model->destinationFolders().destinations().at(0).assignedFiles.first().status.kind,
                 TransferFileStatus::Kind::completed);

        // Another library shown: the cards let go of this one's files.
        const QString second = rig->env.root() + "/M.fcpbundle";
        const QString clip = TestEnvironment::writeFile(rig->media + "/Other/c.mov", 4096);
        rig->store.saveLibraryData(second, libraryRecord(second, {mediaFile(clip, MediaKind::video, 4096)}, {}));
        QSignalSpy applied(&rig->model->loadPipeline(), &Page3LoadPipeline::loadApplied);
        rig->model->loadPipeline().setSelectedLibraryURL(second);
        QVERIFY(reached(applied, 1));
        for (const TransferDestination &destination : rig->model->destinationFolders().destinations())
            QVERIFY(destination.assignedFiles.isEmpty());
        QVERIFY(rig->model->assignment().transferAssignedIds().isEmpty());
    }

    // A card's folder is looked for on a worker, and what the user did
    // meanwhile follows in the order it was done: the look-up of "Out" hangs
    // (a network drive that does not answer) while the event loop runs; the
    // file dropped on it is dragged back to the media list and its
    // neighbour moved to "Out 2" meanwhile. Once the look-up answers, the
    // drop back undoes the drop before it, and the neighbour is on "Out 2".
    void aHangingFolderCheckLeavesTheWindowFree()
    {
        QSemaphore entered;
        QSemaphore release;
        std::atomic<bool> armed = false;
        std::atomic<bool> onGuiThread = false;
        QThread *gui = QThread::currentThread();
        rig->adjustServices = [&](Page3ViewModel::Services &services) {
            services.locateDestinationFolder = [&, gui](const QString &path, const QByteArray &bookmark,
                                                        DestinationPathTracker &tracker, const QUuid &id) {
                if (QThread::currentThread() == gui)
                    onGuiThread = true;
                else if (armed.exchange(false) && path == destinationFolder) {
                    entered.release();
                    release.acquire();
                }
                return Page3DestinationProbe::locateDestinationFolder(path, bookmark, tracker, id);
            };
        };
        rig->make();
        const QUuid out = setUp({"a.mov", "b.mov"});
        const QString sibling = destinationFolder + " 2";
        QVERIFY(QDir().mkpath(sibling));
        await(rig->model->assignment().addTransferDestination(sibling));
        const QUuid out2 = rig->model->destinationFolders().destinations().at(1).id;
        const QUuid a = rig->model->library().flatFiles().at(0).id;
        const QUuid b = rig->model->library().flatFiles().at(1).id;
        await(rig->model->assignment().unassignFiles({a}));
        QCOMPARE(rig->model->assignment().transferAssignedIds(), QSet<QUuid>{b});

        armed = true;
        QCoro::Task<> assigning = rig->model->assignment().assignFiles({a}, out);
        QVERIFY(entered.tryAcquire(1, 5000)); // the look-up runs, and hangs
        QCoro::Task<> droppingBack = rig->model->assignment().unassignFiles({a});
        QCoro::Task<> moving = rig->model->assignment().moveAssignedFiles({b}, out2);
        bool ticked = false;
        QTimer::singleShot(0, this, [&] { ticked = true; });
        QCoreApplication::processEvents();
        QVERIFY(ticked);
        QCOMPARE(rig->model->assignment().transferAssignedIds(), QSet<QUuid>{b});
        QCOMPARE(rig->model->destinationFolders().destinations().first().assignedFiles.size(), 1);

        release.release();
        await(std::move(assigning));
        await(std::move(droppingBack));
        await(std::move(moving));
        QVERIFY(!onGuiThread);
        QVERIFY(rig->model->destinationFolders().destinations().first().assignedFiles.isEmpty());
        QCOMPARE(rig->model->destinationFolders().destinations().at(1).assignedFiles.size(), 1);
        QCOMPARE(rig->model->destinationFolders().destinations().at(1).assignedFiles.first().id, b);
        QCOMPARE(rig->model->assignment().transferAssignedIds(), QSet<QUuid>{b});
    }

    // A new card's bookmark is made on the worker: while it hangs the window
    // stays free; the cards appear in the order they were added and an
    // assignment asked meanwhile is applied after them. A bookmark that
    // cannot be made adds no card and holds up nothing behind it.
    void aHangingBookmarkLeavesTheWindowFree()
    {
        QSemaphore entered;
        QSemaphore release;
        std::atomic<bool> onGuiThread = false;
        QThread *gui = QThread::currentThread();
        QString hanging;
        QString failing;
        rig->adjustServices = [&](Page3ViewModel::Services &services) {
            services.createDestinationBookmark =
                [&, gui](const QString &path) -> std::expected<QByteArray, platform::BookmarkError> {
                if (QThread::currentThread() == gui)
                    onGuiThread = true;
                if (path == failing)
                    return std::unexpected(platform::BookmarkError{QStringLiteral("refused")});
                if (path == hanging && QThread::currentThread() != gui) {
                    entered.release();
                    release.acquire();
                }
                return platform::createBookmarkData(path);
            };
        };
        rig->make();
        const QUuid out = setUp({"a.mov", "b.mov"});
        const QUuid a = rig->model->library().flatFiles().at(0).id;
        await(rig->model->assignment().unassignFiles({a}));
        hanging = destinationFolder + " 2";
        failing = destinationFolder + " 3";
        const QString third = destinationFolder + " 4";
        for (const QString &folder : {hanging, failing, third})
            QVERIFY(QDir().mkpath(folder));

        QCoro::Task<> addingSlow = rig->model->assignment().addTransferDestination(hanging);
        QVERIFY(entered.tryAcquire(1, 5000)); // the bookmark is being made, and hangs
        QCoro::Task<> addingRefused = rig->model->assignment().addTransferDestination(failing);
        QCoro::Task<> addingThird = rig->model->assignment().addTransferDestination(third);
        QCoro::Task<> assigning = rig->model->assignment().assignFiles({a}, out);
        bool ticked = false;
        QTimer::singleShot(0, this, [&] { ticked = true; });
        QCoreApplication::processEvents();
        QVERIFY(ticked);
        QCOMPARE(rig->model->destinationFolders().destinations().size(), 1);
        QVERIFY(!rig->model->assignment().transferAssignedIds().contains(a));

        release.release();
        await(std::move(addingSlow));
        await(std::move(addingRefused));
        await(std::move(addingThird));
        await(std::move(assigning));
        QVERIFY(!onGuiThread);
        QStringList names;
        for (const TransferDestination &destination : rig->model->destinationFolders().destinations())
            names.append(destination.name);
        QCOMPARE(names, (QStringList{"Out", "Out 2", "Out 4"}));
        QVERIFY(!rig->model->destinationFolders().destinations().at(1).bookmarkData.isEmpty());
        QVERIFY(rig->model->assignment().transferAssignedIds().contains(a));
    }

    // What the look-up finds, for an assignment: the folder where it was,
    // renamed beside a neighbour sharing its name's start, or gone; and a
    // card removed while its folder is looked for.
    void folderCheckOutcomes_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("assigned");
        QTest::addColumn<QString>("folderName");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("there") << "" << true << "Out" << false;
        QTest::newRow("renamed") << "rename" << true << "Out renamed" << false;
        QTest::newRow("gone") << "delete" << false << "Out" << true;
        QTest::newRow("card removed meanwhile") << "remove" << false << "" << false;
    }
    void folderCheckOutcomes()
    {
        QFETCH(QString, change);
        QFETCH(bool, assigned);
        QFETCH(QString, folderName);
        QFETCH(bool, deleted);
        QSemaphore entered;
        QSemaphore release;
        std::atomic<bool> armed = false;
        rig->adjustServices = [&](Page3ViewModel::Services &services) {
            services.locateDestinationFolder = [&](const QString &path, const QByteArray &bookmark,
                                                   DestinationPathTracker &tracker, const QUuid &id) {
                if (armed) {
                    entered.release();
                    release.acquire();
                }
                return Page3DestinationProbe::locateDestinationFolder(path, bookmark, tracker, id);
            };
        };
        rig->make();
        const QUuid out = setUp({"a.mov"});
        QVERIFY(QDir().mkpath(destinationFolder + " 2")); // the neighbour
        const QUuid a = rig->model->library().flatFiles().at(0).id;
        await(rig->model->assignment().unassignFiles({a}));
        if (change == "rename")
            QVERIFY(QDir().rename(destinationFolder, destinationFolder + " renamed"));
        else if (change == "delete")
            QVERIFY(QDir(destinationFolder).removeRecursively());

        armed = true;
        QCoro::Task<> assigning = rig->model->assignment().assignFiles({a}, out);
        QVERIFY(entered.tryAcquire(1, 5000));
        if (change == "remove")
            rig->model->assignment().removeTransferDestination(out);
        release.release();
        await(std::move(assigning));

        QCOMPARE(rig->model->assignment().transferAssignedIds().contains(a), assigned);
        if (change == "remove") {
            QVERIFY(rig->model->destinationFolders().destinations().isEmpty());
            return;
        }
        const TransferDestination &card = rig->model->destinationFolders().destinations().first();
        QCOMPARE(card.isDeleted, deleted);
        QCOMPARE(card.isAccessible, !deleted);
        QCOMPARE(QFileInfo(card.url).fileName(), folderName);
    }

    // A library's link whose target a second library links to as well: a
    // move takes the file away, and the second library's link, its record
    // and its index row follow to the new place; a relocate leaves the file,
    // and the second library keeps leading to it.
    void aSecondLibrarysLink_data()
    {
        QTest::addColumn<TransferMode>("mode");
        QTest::addColumn<bool>("follows");
        QTest::newRow("move") << TransferMode::move << true;
        QTest::newRow("relocate") << TransferMode::relocate << false;
    }
    void aSecondLibrarysLink()
    {
        QFETCH(TransferMode, mode);
        QFETCH(bool, follows);
        const SharedMediaLibraries shared(rig->env.root() + "/Libraries", rig->media,
                                          SharedMediaLibraries::Spelling::relative);
        for (const SharedMediaLibraries::Library &library : shared.libraries) {
            rig->store.saveLibraryData(library.path, library.record);
            await(rig->crossAnalysis.updateIndex(library.path, library.record));
        }
        rig->model->relinkFollowUp().setLibraryFollowUpReadiness([] { return true; });
        QSignalSpy applied(&rig->model->loadPipeline(), &Page3LoadPipeline::loadApplied);
        rig->model->loadPipeline().setSelectedLibraryURL(shared.mover().path);
        QVERIFY(reached(applied, 1));
        destinationFolder = rig->backup + "/Out";
        QDir().mkpath(destinationFolder);
        await(rig->model->assignment().addTransferDestination(destinationFolder));
        const QUuid id = rig->model->destinationFolders().destinations().first().id;
        await(rig->model->assignment().assignFiles({shared.mover().link.id}, id));
        rig->model->transfer().setTransferMode(mode);
        QSignalSpy finished(&rig->model->transfer(), &Page3Transfer::transferFinished);
        rig->model->transfer().startTransfer(id);
        QVERIFY(reached(finished, 1));

        const QString place = follows ? destinationFolder + u'/' + shared.name : shared.clip;
        QCOMPARE(QFile::exists(shared.clip), !follows);
        const FCPMediaFile &second = shared.second().link;
        const auto onDisk = platform::symbolicLinkDestination(second.url);
        QVERIFY(onDisk);
        QCOMPARE(resolveSymlinkDestinationPath(*onDisk, second.url), place);
        const StoredLibraryData record = *rig->store.libraryData(shared.second().path);
        const FCPMediaFile &stored = record.symbolicLinkFiles->first();
        QCOMPARE(resolveSymlinkDestinationPath(*stored.symlinkTarget, stored.url), place);
        const QList<MediaSourceReference> indexed = rig->crossAnalysis.references(place).value_or(QList<MediaSourceReference>());
        QVERIFY(std::any_of(indexed.begin(), indexed.end(), [&](const MediaSourceReference &reference) {
            return reference.libraryPath == shared.second().path;
        }));
    }

    // A link's file sent to the folder that already holds it, named another
    // way, with "Overwrite" answered: nothing is copied or moved, the file
    // keeps every byte, and the result has the file's row and says it was
    // there already. A neighbour sharing the folder's prefix gets a copy.
    void aFileSentToItsOwnFolderByAnotherNameIsAlreadyThere_data()
    {
        QTest::addColumn<TransferMode>("mode");
        QTest::addColumn<QString>("destination"); // "{media}" the clip's volume, "{volumes}" the volumes folder
        QTest::addColumn<bool>("alreadyThere");
        for (const auto &[modeName, mode] :
             {std::pair{"backup", TransferMode::backup}, std::pair{"move", TransferMode::move}}) {
            QTest::addRow("%s, its own folder", modeName) << mode << "{media}/Clips" << true;
            QTest::addRow("%s, through a linked folder", modeName) << mode << "{root}/ClipsLink" << true;
            QTest::addRow("%s, through a second mount point of its drive", modeName)
                << mode << "{volumes}/Media-1/Clips" << true;
            QTest::addRow("%s, a neighbour sharing its prefix", modeName) << mode << "{media}/Clips 2" << false;
        }
    }
    void aFileSentToItsOwnFolderByAnotherNameIsAlreadyThere()
    {
        QFETCH(TransferMode, mode);
        QFETCH(QString, destination);
        QFETCH(bool, alreadyThere);
        const SharedMediaLibraries shared(rig->env.root() + "/Libraries", rig->media,
                                          SharedMediaLibraries::Spelling::absolute);
        for (const SharedMediaLibraries::Library &library : shared.libraries)
            rig->store.saveLibraryData(library.path, library.record);
        QVERIFY(QFile::link(rig->media + "/Clips", rig->env.root() + "/ClipsLink"));
        QVERIFY(QFile::link(rig->media, rig->env.volumesFolder() + "/Media-1"));
        rig->volumeInfo.setVolume(rig->env.volumesFolder() + "/Media-1", "Media"); // mounted there as well
        QDir().mkpath(rig->media + "/Clips 2");
        destination.replace("{media}", rig->media)
            .replace("{root}", rig->env.root())
            .replace("{volumes}", rig->env.volumesFolder());
        destinationFolder = destination;
        QSignalSpy applied(&rig->model->loadPipeline(), &Page3LoadPipeline::loadApplied);
        rig->model->loadPipeline().setSelectedLibraryURL(shared.mover().path);
        QVERIFY(reached(applied, 1));
        await(rig->model->assignment().addTransferDestination(destination));
        QCOMPARE(rig->model->destinationFolders().destinations().size(), 1);
        const QUuid id = rig->model->destinationFolders().destinations().first().id;
        await(rig->model->assignment().assignFiles({shared.mover().link.id}, id));
        rig->model->transfer().setTransferMode(mode);
        QSignalSpy sheet(&rig->model->conflictSheet(), &Page3ConflictSheet::showConflictSheetChanged);
        QSignalSpy finished(&rig->model->transfer(), &Page3Transfer::transferFinished);
        rig->model->transfer().startTransfer(id);
        if (alreadyThere) {
            // The file itself stands at the destination under its name.
            QVERIFY(reached(sheet, 1));
            QList<ConflictRow> rows = rig->model->conflictSheet().conflictRows();
            QCOMPARE(rows.size(), 1);
            rows.first().resolution = ConflictResolution::overwrite;
            rig->model->conflictSheet().setConflictRows(rows);
            rig->model->conflictSheet().confirmConflictResolution();
        }
        QVERIFY(reached(finished, 1));

        const std::optional<TransferResultData> &result = rig->model->transferActivity().transferResult();
        QVERIFY(result);
        QCOMPARE(result->status, TransferResultData::Status::success);
        QCOMPARE(result->failedCount, 0);
        QCOMPARE(result->successItems.size(), 1);
        QCOMPARE(result->successCount, 1);
        const bool saysSo = std::any_of(result->extraRows.cbegin(), result->extraRows.cend(), [](const auto &row) {
            return row.text.key == QStringLiteral("transfer_result_already_there %lld");
        });
        QCOMPARE(saysSo, alreadyThere);
        if (alreadyThere) {
            QCOMPARE(SharedMediaLibraries::read(shared.clip), SharedMediaLibraries::content());
            QCOMPARE(result->successItems.first().path, shared.clip);
            QCOMPARE(result->totalBytes, 0);
            QCOMPARE(QDir(rig->media + "/Clips").entryList(QDir::Files), QStringList{shared.name});
            const auto link = platform::symbolicLinkDestination(shared.mover().link.url);
            QCOMPARE(link.value_or(QStringLiteral("(none)")), shared.clip);
        } else {
            QCOMPARE(result->successItems.first().path, destination + u'/' + shared.name);
            QCOMPARE(SharedMediaLibraries::read(destination + u'/' + shared.name), SharedMediaLibraries::content());
            QCOMPARE(QFile::exists(shared.clip), mode == TransferMode::backup);
        }
    }

    void assignmentRules()
    {
        const QUuid id = setUp({"a.mov", "b.mov"});
        const QList<QUuid> ids{rig->model->library().flatFiles().at(0).id, rig->model->library().flatFiles().at(1).id};
        await(rig->model->assignment().addTransferDestination(rig->backup));
        const QUuid other = rig->model->destinationFolders().destinations().at(1).id;
        // Already in this destination: not added twice.
        await(rig->model->assignment().assignFiles(ids, id));
        QCOMPARE(rig->model->destinationFolders().destinations().first().assignedFiles.size(), 2);
        await(rig->model->assignment().moveAssignedFiles({ids.at(1)}, other));
        QCOMPARE(rig->model->destinationFolders().destinations().first().assignedFiles.size(), 1);
        QCOMPARE(rig->model->destinationFolders().destinations().at(1).assignedFiles.first().id, ids.at(1));
        await(rig->model->assignment().unassignFiles({ids.at(0), QUuid::createUuid()}));
        QVERIFY(rig->model->destinationFolders().destinations().first().assignedFiles.isEmpty());
        QCOMPARE(rig->model->assignment().transferAssignedIds(), QSet<QUuid>{ids.at(1)});
        rig->model->assignment().clearAssignedFiles(other);
        QVERIFY(rig->model->assignment().transferAssignedIds().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPage3Transfer)
#include "tst_page3transfer.moc"
