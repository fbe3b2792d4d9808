// Moves between external folders on page 3: the tab gate, the destinations
// and their items, the start request's conflict scan and affected-libraries
// question, and the run's cancellation and progress.

#include "core/Localizable.h"
#include "fileops/LinkedLibrariesFixture.h"
#include "page3/Page3Testing.h"
#include "support/StoredLibraryFile.h"
#include "pages/management/Page3Assignment.h"
#include "pages/management/Page3ConflictSheet.h"
#include "pages/management/Page3DestinationFolders.h"
#include "pages/management/Page3ExternalAssignment.h"
#include "pages/management/Page3ExternalMoves.h"
#include "pages/management/Page3LoadPipeline.h"
#include "pages/management/Page3TransferActivity.h"
#include "platform/SymbolicLink.h"

#include <QTest>

using namespace rc;
using namespace rc::test;

namespace {

QString reason(const std::optional<QString> &text) { return text.value_or(QString()); }

} // namespace

Q_DECLARE_METATYPE(rc::TransferFileStatus::Kind)
Q_DECLARE_METATYPE(rc::TransferMode)

class TestPage3ExternalMoves : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        setLocalizationLanguage(QLocale::Korean);
        m_rig = std::make_unique<Page3Rig>();
        m_fixture = std::make_unique<LinkedLibrariesFixture>(m_rig->env);
        // The fixture's two drives are mounted.
        m_rig->volumeInfo.setVolume(m_fixture->volumeA, QStringLiteral("A"));
        m_rig->volumeInfo.setVolume(m_fixture->volumeB, QStringLiteral("B"));
        m_rig->store.replaceAllLibraryData(m_fixture->records());
        m_rig->model->relinkFollowUp().setLibraryFollowUpReadiness([] { return true; });
    }
    void cleanup()
    {
        m_fixture.reset();
        m_rig.reset();
        setLocalizationLanguage(std::nullopt);
    }

    // One rule for the three tabs; a running transfer wins over the others.
    void tabGate_data()
    {
        QTest::addColumn<QString>("library"); // none, empty, media
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no library") << "none" << false << "라이브러리를 먼저 선택하세요";
        QTest::newRow("an empty library URL") << "" << false << "라이브러리를 먼저 선택하세요";
        QTest::newRow("a library without media") << "empty" << false << "라이브러리에 미디어가 없습니다";
        QTest::newRow("busy wins over no library") << "none" << true << "작업이 끝날 때까지 탭을 전환할 수 없습니다";
        QTest::newRow("busy wins over no media") << "empty" << true << "작업이 끝날 때까지 탭을 전환할 수 없습니다";
        QTest::newRow("a library with media") << "media" << false << "";
    }
    void tabGate()
    {
        QFETCH(QString, library);
        QFETCH(bool, busy);
        QFETCH(QString, reason);
        Page3ViewModel &model = *m_rig->model;
        if (library == "empty") {
            const QString path = m_rig->env.root() + "/Empty.fcpbundle";
            m_rig->store.saveLibraryData(path, libraryRecord(path, {}, {}));
            select(path);
        } else if (library == "media") {
            select(m_fixture->library("Lib1").path);
        } else if (library.isEmpty()) {
            model.loadPipeline().setSelectedLibraryURL(QString());
        }
        if (busy)
            model.transferActivity().setActiveTransfer(ActiveTransfer::externalToLibrary());
        QCOMPARE(::reason(model.externalAssignment().destinationTabDisabledReason()), reason);
    }

    void destinations_data()
    {
        QTest::addColumn<QString>("folder"); // below the test root
        QTest::addColumn<bool>("added");
        QTest::newRow("a plain folder") << "Out" << true;
        QTest::newRow("a folder inside a bundle") << "Lib.fcpbundle/Out" << false;
        QTest::newRow("a bundle in another letter case") << "Lib.FCPBUNDLE/Out" << false;
        QTest::newRow("a link into a bundle") << "Shortcut/Out" << false;
        QTest::newRow("dot-dot into a bundle") << "Out/../Lib.fcpbundle/Out" << false;
        QTest::newRow("a sibling sharing the bundle's name") << "Lib.fcpbundle copy/Out" << true;
    }
    void destinations()
    {
        QFETCH(QString, folder);
        QFETCH(bool, added);
        const QString root = m_rig->env.root();
        for (const char *made : {"Out", "Lib.fcpbundle/Out", "Lib.FCPBUNDLE/Out", "Lib.fcpbundle copy/Out"})
            QDir().mkpath(root + "/" + made);
        QVERIFY(QFile::link(root + "/Lib.fcpbundle", root + "/Shortcut"));
        Page3ViewModel &model = *m_rig->model;
        await(model.externalAssignment().addExternalDestination(root + "/" + folder));
        await(model.externalAssignment().addExternalDestination(root + "/" + folder)); // the same folder again
        QCOMPARE(model.destinationFolders().externalDestinations().size(), added ? 1 : 0);
        QCOMPARE(model.transferActivity().transferError().has_value(), !added);
        if (added) {
            QCOMPARE(model.destinationFolders().externalDestinations()[0].name, "Out");
            QVERIFY(model.destinationFolders().externalDestinations()[0].isExpanded);
            QVERIFY(model.destinationFolders().externalDestinations()[0].isAccessible);
        }
    }

    // Only links to existing files qualify; the others are counted in one
    // notice, and a file already on the destination changes nothing.
    void assignment()
    {
        Page3ViewModel &model = *m_rig->model;
        const auto &lib = m_fixture->library("Lib1");
        StoredLibraryData record = lib.record;
        const FCPMediaFile original = mediaFile(lib.path + "/Day/Original Media/own.mov");
        const FCPMediaFile broken = linkFile(lib.path + "/Day/Original Media/gone.mov", m_fixture->media + "/gone.mov");
        record.originalFiles = QList<FCPMediaFile>{original};
        record.symbolicLinkFiles->append(broken);
        m_rig->store.saveLibraryData(lib.path, record);
        select(lib.path);
        const QUuid destination = addDestination(m_fixture->destination);
        QSignalSpy rebuilt(&model.assignment(), &Page3Assignment::externalAssignedIdsChanged);

        await(model.externalAssignment().assignExternalItems({original.id, broken.id}, destination));
        QVERIFY(itemsOf(destination).isEmpty());
        QCOMPARE(model.externalAssignment().externalAssignNotice(), "2개 항목은 외부 이동 대상이 아닙니다 (라이브러리 원본 또는 연결 끊김)");
        QCOMPARE(rebuilt.size(), 0);

        const FCPMediaFile clip1 = m_fixture->link("Lib1", "clip1.mov");
        await(model.externalAssignment().assignExternalItems({original.id, clip1.id, broken.id}, destination));
        QCOMPARE(itemsOf(destination), QList<QUuid>{clip1.id});
        QCOMPARE(model.destinationFolders().externalDestinations()[0].assignedItems[0].source.url, m_fixture->media + "/clip1.mov");
        QVERIFY(model.assignment().externalAssignedIds().contains(clip1.id));

        // Already there: nothing changes, the notice stays as it was.
        await(model.externalAssignment().assignExternalItems({clip1.id}, destination));
        QCOMPARE(itemsOf(destination), QList<QUuid>{clip1.id});
        QVERIFY(model.externalAssignment().externalAssignNotice().has_value());
    }

    void aDestinationHoldingAFileNameOpensTheConflictSheet_data()
    {
        QTest::addColumn<QString>("resident"); // what stands at clip2's name in the destination
        QTest::addColumn<int>("rows");
        QTest::newRow("another file") << "other" << 1;
        QTest::newRow("nothing") << "" << 0;
        QTest::newRow("the source itself, through a linked folder") << "self" << 0;
    }
    void aDestinationHoldingAFileNameOpensTheConflictSheet()
    {
        QFETCH(QString, resident);
        QFETCH(int, rows);
        Page3ViewModel &model = *m_rig->model;
        QString folder = m_fixture->destination;
        if (resident == "other")
            LinkedLibrariesFixture::write(folder + "/clip2.mov", "resident");
        if (resident == "self") {
            folder = m_rig->env.root() + "/MediaLink";
            QVERIFY(QFile::link(m_fixture->media, folder));
        }
        const QUuid destination = destinationWith(folder, {"clip1.mov", "clip2.mov", "clip3.mov"});
        QSignalSpy finished(&model.externalMoves(), &Page3ExternalMoves::externalTransferFinished);
        QSignalSpy sheet(&model.conflictSheet(), &Page3ConflictSheet::showConflictSheetChanged);
        model.externalMoves().setExternalTransferMode(TransferMode::backup);
        model.externalMoves().requestExternalTransfer(destination);
        if (rows == 0) {
            QVERIFY(reached(finished, 1));
            QVERIFY(!model.conflictSheet().showConflictSheet());
            if (resident == "self") {
                // Left where it is, reported as already there; nothing overwritten.
                QCOMPARE(LinkedLibrariesFixture::read(m_fixture->media + "/clip2.mov"),
                         LinkedLibrariesFixture::contentOf("clip2.mov"));
                QCOMPARE(model.externalMoves().lastExternalSummary()->successCount, 3);
            }
            return;
        }
        QVERIFY(reached(sheet, 1));
        QCOMPARE(model.conflictSheet().conflictRows().size(), 1);
        QCOMPARE(model.conflictSheet().conflictRows()[0].fileName, "clip2.mov");
        QCOMPARE(model.conflictSheet().conflictRows()[0].resolution, ConflictResolution::overwrite);
        QCOMPARE(model.conflictSheet().conflictNonConflictCount(), 2);
    }

    // Which other libraries link to the files; the selected one is never
    // asked about, backup asks about none, and a move or relocation that no
    // other library would see starts at once.
    void affectedLibraries_data()
    {
        QTest::addColumn<TransferMode>("mode");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<QStringList>("affected"); // "name:count"
        const QStringList all = LinkedLibrariesFixture::names();
        QTest::newRow("backup asks nothing") << TransferMode::backup << all << false << QStringList();
        QTest::newRow("relocate, two libraries by name")
            << TransferMode::relocate << all << true << QStringList{"Lib2.fcpbundle:2", "Lib3.fcpbundle:1"};
        QTest::newRow("move, a relative link counts")
            << TransferMode::move << QStringList{"clip2.mov"} << true << QStringList{"Lib3.fcpbundle:1"};
        QTest::newRow("relocate, only the selected library links")
            << TransferMode::relocate << QStringList{"solo.mov"} << false << QStringList();
        QTest::newRow("move, only the selected library links")
            << TransferMode::move << QStringList{"solo.mov"} << false << QStringList();
    }
    void affectedLibraries()
    {
        QFETCH(TransferMode, mode);
        QFETCH(QStringList, files);
        QFETCH(bool, asks);
        QFETCH(QStringList, affected);
        Page3ViewModel &model = *m_rig->model;
        select(m_fixture->library("Lib1").path);
        const QUuid destination = destinationWith(m_fixture->destination, files);
        QSignalSpy finished(&model.externalMoves(), &Page3ExternalMoves::externalTransferFinished);
        QSignalSpy asked(&model.externalMoves(), &Page3ExternalMoves::affectedLibrariesConfirmChanged);
        model.externalMoves().prepareExternalTransfer(destination, mode, {});
        if (!asks) {
            QVERIFY(reached(finished, 1));
            QVERIFY(!model.externalMoves().affectedLibrariesConfirm());
            return;
        }
        QVERIFY(reached(asked, 1));
        QStringList shown;
        for (const auto &library : model.externalMoves().affectedLibrariesConfirm()->affected)
            shown.append(QFileInfo(library.libraryURL).fileName() + ":" + QString::number(library.affectedSymlinkCount));
        QCOMPARE(shown, affected);
        QCOMPARE(model.externalMoves().affectedLibrariesConfirm()->totalItemCount, files.size());
        QCOMPARE(finished.size(), 0);
    }

    // The mode read when the sheet is confirmed; skipped files are left out
    // of the count.
    void theSheetRunsTheModeChosenAtItsConfirmation()
    {
        Page3ViewModel &model = *m_rig->model;
        const QUuid destination = destinationWith(m_fixture->destination, {"clip1.mov", "clip3.mov"});
        const QUuid skipped = itemsOf(destination)[1];
        QSignalSpy asked(&model.externalMoves(), &Page3ExternalMoves::affectedLibrariesConfirmChanged);
        model.externalMoves().prepareExternalTransfer(destination, TransferMode::move, {{skipped, ConflictResolution::skip}});
        QVERIFY(reached(asked, 1));
        QCOMPARE(model.externalMoves().affectedLibrariesConfirm()->totalItemCount, 1);
        model.externalMoves().setExternalTransferMode(TransferMode::backup);
        QSignalSpy finished(&model.externalMoves(), &Page3ExternalMoves::externalTransferFinished);
        model.externalMoves().confirmAffectedLibraries();
        QVERIFY(reached(finished, 1));
        QCOMPARE(model.externalMoves().lastExternalSummary()->mode, TransferMode::backup);
        QVERIFY(QFile::exists(m_fixture->media + "/clip1.mov")); // copied, not moved
        QVERIFY(!QFile::exists(m_fixture->destination + "/clip3.mov"));
        QCOMPARE(model.externalMoves().lastExternalSummary()->relinkedSymlinkCount, 0);
    }

    // A move takes the files from where the libraries' links lead, and the
    // links follow by the stored records: while the store's file could not
    // be read whole, a library it lost would keep links leading nowhere, so
    // nothing is moved and the page says why. A copy leaves every link be.
    void aMoveWaitsUntilEveryLibraryIsKnown_data()
    {
        QTest::addColumn<TransferMode>("mode");
        QTest::addColumn<bool>("storeWhole");
        QTest::addColumn<bool>("carried");
        QTest::newRow("move, every record read") << TransferMode::move << true << true;
        QTest::newRow("move, a record lost") << TransferMode::move << false << false;
        QTest::newRow("backup, a record lost") << TransferMode::backup << false << true;
    }
    void aMoveWaitsUntilEveryLibraryIsKnown()
    {
        QFETCH(TransferMode, mode);
        QFETCH(bool, storeWhole);
        QFETCH(bool, carried);
        // A store that reads the file an earlier run left.
        cleanup();
        m_rig = std::make_unique<Page3Rig>();
        m_fixture = std::make_unique<LinkedLibrariesFixture>(m_rig->env);
        m_rig->volumeInfo.setVolume(m_fixture->volumeA, QStringLiteral("A"));
        m_rig->volumeInfo.setVolume(m_fixture->volumeB, QStringLiteral("B"));
        const QStringList lost = storeWhole ? QStringList() : QStringList{m_rig->env.root() + "/Libraries/Lost.fcpbundle"};
        QVERIFY(writeLibraryStoreFile(m_fixture->records(), lost));
        m_rig->model->relinkFollowUp().setLibraryFollowUpReadiness([] { return true; });
        Page3ViewModel &model = *m_rig->model;

        const QUuid destination = destinationWith(m_fixture->destination, {"clip1.mov"});
        QSignalSpy finished(&model.externalMoves(), &Page3ExternalMoves::externalTransferFinished);
        model.externalMoves().startExternalTransfer(destination, mode, {});
        QVERIFY(reached(finished, 1));
        QCOMPARE(QFile::exists(m_fixture->destination + "/clip1.mov"), carried);
        QCOMPARE(QFile::exists(m_fixture->media + "/clip1.mov"), !(carried && mode == TransferMode::move));
        QCOMPARE(QFileInfo(m_fixture->link("Lib1", "clip1.mov").url).symLinkTarget(),
                 carried && mode == TransferMode::move ? m_fixture->destination + "/clip1.mov"
                                                       : m_fixture->media + "/clip1.mov");
        QCOMPARE(model.transferActivity().transferError().has_value(), !carried);
    }

    // Cancelled from the status of the second of five files: that file is
    // done, the other three stay assigned, and the two moved files are
    // relinked all the same.
    void cancellingAfterTheSecondOfFiveFiles()
    {
        Page3ViewModel &model = *m_rig->model;
        QStringList names = LinkedLibrariesFixture::names();
        LinkedLibrariesFixture::write(m_fixture->media + "/extra.mov", "extra");
        names.append("extra.mov");
        const QUuid destination = destinationWith(m_fixture->destination, names);
        const QUuid second = itemsOf(destination)[1];
        connect(&model.destinationFolders(), &Page3DestinationFolders::externalDestinationsChanged, this, [&] {
            for (const ExternalTransferItem &item : model.destinationFolders().externalDestinations()[0].assignedItems)
                if (item.id == second && item.status.kind == TransferFileStatus::Kind::completed)
                    model.externalMoves().cancelExternalTransfer();
        });
        QSignalSpy finished(&model.externalMoves(), &Page3ExternalMoves::externalTransferFinished);
        model.externalMoves().startExternalTransfer(destination, TransferMode::move, {});
        QVERIFY(reached(finished, 1));
        const ExternalCopySummary summary = *model.externalMoves().lastExternalSummary();
        QVERIFY(summary.wasCancelled);
        QCOMPARE(summary.results.size(), 2);
        QCOMPARE(summary.successCount, 2);
        QCOMPARE(itemsOf(destination).size(), 3);
        QCOMPARE(model.destinationFolders().externalDestinations()[0].transferState.kind, FolderTransferState::Kind::completed);
        // clip1 (Lib1, Lib2) and clip2 (Lib1, Lib3) moved and followed.
        QCOMPARE(summary.relinkedSymlinkCount, 4);
        QCOMPARE(platform::symbolicLinkDestination(m_fixture->link("Lib3", "clip2.mov").url),
                 m_fixture->destination + "/clip2.mov");
        QCOMPARE(model.transferActivity().transferResult()->title.key, "page3_external_cancelled");
        QCOMPARE(model.transferActivity().activeTransfer(), ActiveTransfer::none());
    }

    // A cancel during a file or between two: what was copied reads as done,
    // the rest (the interrupted file too) as left undone, none as failed;
    // the size is what was copied, and no half copy stays behind.
    void aCancelLeavesTheRestUndone_data()
    {
        QTest::addColumn<TransferFileStatus::Kind>("stage"); // the second file's status the cancel comes at
        QTest::addColumn<int>("done");
        QTest::newRow("while the second file is copied") << TransferFileStatus::Kind::transferring << 1;
        QTest::newRow("once the second file is copied") << TransferFileStatus::Kind::completed << 2;
    }
    void aCancelLeavesTheRestUndone()
    {
        QFETCH(TransferFileStatus::Kind, stage);
        QFETCH(int, done);
        Page3ViewModel &model = *m_rig->model;
        const QStringList names = LinkedLibrariesFixture::names();
        const QUuid destination = destinationWith(m_fixture->destination, names);
        const QUuid second = itemsOf(destination)[1];
        connect(&model.destinationFolders(), &Page3DestinationFolders::externalDestinationsChanged, this, [&] {
            for (const ExternalTransferItem &item : model.destinationFolders().externalDestinations()[0].assignedItems)
                if (item.id == second && item.status.kind == stage)
                    model.externalMoves().cancelExternalTransfer();
        });
        QSignalSpy finished(&model.externalMoves(), &Page3ExternalMoves::externalTransferFinished);
        model.externalMoves().startExternalTransfer(destination, TransferMode::backup, {});
        QVERIFY(reached(finished, 1));
        const TransferResultData result = *model.transferActivity().transferResult();
        QCOMPARE(result.status, TransferResultData::Status::cancelled);
        QCOMPARE(result.successCount, done);
        QCOMPARE(result.failedCount, 0);
        QVERIFY(result.failedItems.isEmpty());
        QStringList undone;
        for (const TransferResultData::FileRow &row : result.cancelledItems)
            undone.append(row.name);
        QCOMPARE(undone, names.mid(done));
        qint64 copiedBytes = 0;
        for (const QString &name : names.mid(0, done))
            copiedBytes += QFileInfo(m_fixture->media + "/" + name).size();
        QCOMPARE(result.totalBytes, copiedBytes);
        // The card keeps the undone files, waiting again.
        QStringList waiting;
        for (const ExternalTransferItem &item : model.destinationFolders().externalDestinations()[0].assignedItems) {
            QCOMPARE(item.status.kind, TransferFileStatus::Kind::pending);
            waiting.append(item.source.name);
        }
        QCOMPARE(waiting, names.mid(done));
        QCOMPARE(QDir(m_fixture->destination).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 names.mid(0, done));
    }

    // The run's copies and its moved sources are handed on once, whether or
    // not a library links to them (the copy of "clip3.mov" no library
    // links), so that the registered folders' trees follow.
    void theRunsFilesReachTheFolders_data()
    {
        QTest::addColumn<TransferMode>("mode");
        QTest::newRow("copy") << TransferMode::backup;
        QTest::newRow("move") << TransferMode::move;
    }
    void theRunsFilesReachTheFolders()
    {
        QFETCH(TransferMode, mode);
        QList<QPair<QStringList, QStringList>> handed;
        m_rig->adjustServices = [&](Page3ViewModel::Services &services) {
            services.syncMovedFiles = [&](QStringList added, QStringList removed) -> QCoro::Task<QStringList> {
                handed.append({added, removed});
                co_return QStringList{};
            };
        };
        Page3ViewModel &model = m_rig->make();
        model.relinkFollowUp().setLibraryFollowUpReadiness([] { return true; });
        const QUuid destination = destinationWith(m_fixture->destination, {"clip1.mov", "clip3.mov"});
        QSignalSpy finished(&model.externalMoves(), &Page3ExternalMoves::externalTransferFinished);
        model.externalMoves().startExternalTransfer(destination, mode, {});
        QVERIFY(reached(finished, 1));
        QCOMPARE(handed.size(), 1);
        QCOMPARE(handed[0].first,
                 QStringList({m_fixture->destination + "/clip1.mov", m_fixture->destination + "/clip3.mov"}));
        QCOMPARE(handed[0].second, mode == TransferMode::move ? QStringList({m_fixture->media + "/clip1.mov",
                                                                              m_fixture->media + "/clip3.mov"})
                                                               : QStringList());
    }

    void aReportOfARunNoLongerActiveIsIgnored()
    {
        Page3ViewModel &model = *m_rig->model;
        const QUuid running = QUuid::createUuid(), gone = QUuid::createUuid();
        model.transferActivity().setActiveTransfer(ActiveTransfer::externalToExternal(running));
        model.transferActivity().beginTransferActivity(running, "Dest", 100);
        model.externalMoves().handleExternalTransferProgress(gone, 60, 100, "late.mov");
        QCOMPARE(model.transferActivity().activityState().activeTransferState()->completedBytes, 0);
        model.externalMoves().handleExternalTransferProgress(running, 60, 100, "now.mov");
        QCOMPARE(model.transferActivity().activityState().activeTransferState()->completedBytes, 60);
        // An item of a destination that is not running, or unknown: nothing.
        const QUuid destination = destinationWith(m_fixture->destination, {"clip1.mov"});
        model.externalMoves().handleExternalItemStatus(destination, itemsOf(destination)[0], TransferFileStatus::completed());
        QCOMPARE(model.destinationFolders().externalDestinations()[0].assignedItems[0].status.kind, TransferFileStatus::Kind::pending);
    }

private:
    void select(const QString &path)
    {
        QSignalSpy applied(&m_rig->model->loadPipeline(), &Page3LoadPipeline::loadApplied);
        m_rig->model->loadPipeline().setSelectedLibraryURL(path);
        QVERIFY(reached(applied, 1));
    }
    QUuid addDestination(const QString &folder)
    {
        await(m_rig->model->externalAssignment().addExternalDestination(folder));
        return m_rig->model->destinationFolders().externalDestinations().last().id;
    }
    // A destination holding the given files of the media folder as items.
    QUuid destinationWith(const QString &folder, const QStringList &names)
    {
        Page3ExternalDestination destination;
        destination.id = QUuid::createUuid();
        destination.name = QFileInfo(folder).fileName();
        destination.url = folder;
        destination.isAccessible = true;
        for (const QString &name : names) {
            FCPMediaFile link = linkFile(m_rig->env.root() + "/x/" + name, m_fixture->media + "/" + name);
            destination.assignedItems.append(ExternalTransferItem::queued(*Page3ExternalAssignment::makeExternalSourceFile(link)));
        }
        QList<Page3ExternalDestination> all = m_rig->model->destinationFolders().externalDestinations();
        all.append(destination);
        m_rig->model->destinationFolders().setExternalDestinations(all);
        return destination.id;
    }
    QList<QUuid> itemsOf(const QUuid &destination) const
    {
        QList<QUuid> ids;
        for (const Page3ExternalDestination &d : m_rig->model->destinationFolders().externalDestinations())
            if (d.id == destination)
                for (const ExternalTransferItem &item : d.assignedItems)
                    ids.append(item.id);
        return ids;
    }

    std::unique_ptr<Page3Rig> m_rig;
    std::unique_ptr<LinkedLibrariesFixture> m_fixture;
};

QTEST_GUILESS_MAIN(TestPage3ExternalMoves)
#include "tst_page3externalmoves.moc"
