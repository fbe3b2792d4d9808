// After an external move: every stored library's links follow the moved
// files, the records are patched as they are at the end (a save made during
// the scan stays), a link that could not follow is marked and listed, and a
// library's follow-up waits for the stores instead of being skipped.

#include "core/JsonCoding.h"
#include "fileops/FileOperationJournal.h"
#include "fileops/LinkedLibrariesFixture.h"
#include "page3/Page3Testing.h"
#include "pages/management/Page3DestinationFolders.h"
#include "pages/management/Page3ExternalAssignment.h"
#include "pages/management/Page3ExternalMoves.h"
#include "pages/management/Page3TransferActivity.h"
#include "platform/SymbolicLink.h"
#include "support/FaultPlan.h"

#include <QTest>

using namespace rc;
using namespace rc::test;
using namespace std::chrono_literals;

class TestPage3RelinkFollowUp : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_rig = std::make_unique<Page3Rig>();
        m_fixture = std::make_unique<LinkedLibrariesFixture>(m_rig->env);
        // The fixture's two drives are mounted.
        m_rig->volumeInfo.setVolume(m_fixture->volumeA, QStringLiteral("A"));
        m_rig->volumeInfo.setVolume(m_fixture->volumeB, QStringLiteral("B"));
        m_rig->store.replaceAllLibraryData(m_fixture->records());
        m_rig->model->relinkFollowUp().setLibraryFollowUpReadiness([this] { return m_ready; });
        m_ready = true;
    }
    void cleanup()
    {
        m_fixture.reset();
        m_rig.reset();
    }

    // The media moved to the other volume: every library's links, absolute
    // and relative, point at the moved files, on disk and in the records.
    void movingToTheOtherVolumeRepointsEveryLibrary()
    {
        Page3ViewModel &model = *m_rig->model;
        QList<StorageUpdateEvent> events;
        connect(&m_rig->bus, &LibraryEventBus::storageUpdated, this,
                [&](const StorageUpdateEvent &event) { events.append(event); });
        QStringList indexed;
        connect(&m_rig->bus, &LibraryEventBus::indexChanged, this, [&](const QString &path) { indexed.append(path); });
        FaultPlan volumes;
        volumes.setRenamesCrossVolumes(true);
        run(LinkedLibrariesFixture::names(), TransferMode::move);

        const ExternalCopySummary summary = *model.externalMoves().lastExternalSummary();
        QCOMPARE(summary.successCount, 4);
        QCOMPARE(summary.relinkedSymlinkCount, 6);
        QCOMPARE(summary.affectedLibraryCount, 3);
        QVERIFY(summary.relinkFailures.isEmpty());
        for (const auto &library : m_fixture->libraries) {
            const StoredLibraryData record = *m_rig->store.libraryData(library.path);
            QCOMPARE(record.version, 9);
            QCOMPARE(record.storedAt, library.record.storedAt);
            for (const FCPMediaFile &link : *record.symbolicLinkFiles) {
                const QString moved = m_fixture->destination + "/" + link.name;
                QCOMPARE(link.symlinkTarget, moved);
                QCOMPARE(platform::symbolicLinkDestination(link.url), moved);
                QCOMPARE(LinkedLibrariesFixture::read(link.url), LinkedLibrariesFixture::contentOf(link.name));
            }
        }
        QCOMPARE(events.size(), 3);
        for (const StorageUpdateEvent &event : events)
            QCOMPARE(event.source, StorageUpdateSource::page1Auto);
        indexed.sort();
        QStringList libraries;
        for (const auto &library : m_fixture->libraries)
            libraries.append(library.path);
        QCOMPARE(indexed, libraries);
        QVERIFY(model.destinationFolders().externalDestinations()[0].assignedItems.isEmpty());
    }

    // Each moved file's links lead to its new place by the time the file is
    // reported completed, before the next file moves (a run cut off later
    // leaves them whole), and the run leaves no journal behind once the
    // records are on the disk.
    void eachFilesLinksFollowItAsItCompletes()
    {
        QStringList leadingAtCompletion;
        connect(&m_rig->model->destinationFolders(), &Page3DestinationFolders::externalDestinationsChanged, this, [&] {
            for (const ExternalTransferItem &item : m_rig->model->destinationFolders().externalDestinations().value(0).assignedItems) {
                if (item.status.kind != TransferFileStatus::Kind::completed || leadingAtCompletion.contains(item.source.name))
                    continue;
                const QString moved = m_fixture->destination + "/" + item.source.name;
                const bool lib1 = platform::symbolicLinkDestination(m_fixture->link("Lib1", item.source.name).url) == moved;
                const bool other = platform::symbolicLinkDestination(
                                       m_fixture->link(item.source.name == "clip1.mov" ? "Lib2" : "Lib3", item.source.name).url) ==
                                   moved;
                if (lib1 && other)
                    leadingAtCompletion.append(item.source.name);
            }
        });
        FaultPlan volumes;
        volumes.setRenamesCrossVolumes(true);
        run({"clip1.mov", "clip2.mov"}, TransferMode::move);
        QCOMPARE(leadingAtCompletion, QStringList({"clip1.mov", "clip2.mov"}));
        QTRY_COMPARE(QDir(FileOperationJournal::folderPath()).entryList(QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(m_rig->model->externalMoves().lastExternalSummary()->relinkedSymlinkCount, 4);
    }

    void backupNeverRelinks()
    {
        run({"clip1.mov"}, TransferMode::backup);
        QCOMPARE(m_rig->model->externalMoves().lastExternalSummary()->relinkedSymlinkCount, 0);
        QCOMPARE(platform::symbolicLinkDestination(m_fixture->link("Lib2", "clip1.mov").url),
                 m_fixture->link("Lib2", "clip1.mov").symlinkTarget);
        QVERIFY(m_rig->model->destinationFolders().externalDestinations()[0].assignedItems.isEmpty()); // copied items leave the list
    }

    // A record saved while the links were swapped keeps what that save
    // brought; only the swapped links change in it.
    void aRecordSavedDuringTheScanKeepsItsChange()
    {
        const QString lib3 = m_fixture->library("Lib3").path;
        QObject mainThread;
        bool saved = false;
        FaultPlan plan;
        plan.setHook([&](const platform::FaultPoint &point) {
            if (point.operation == platform::FileOperation::link && !saved) {
                saved = true;
                QMetaObject::invokeMethod(
                    &mainThread,
                    [&] {
                        StoredLibraryData record = *m_rig->store.libraryData(lib3);
                        record.info.totalSize = "saved meanwhile";
                        m_rig->store.saveLibraryData(lib3, record);
                    },
                    Qt::BlockingQueuedConnection);
            }
            return 0;
        });
        run({"clip2.mov"}, TransferMode::relocate);
        QVERIFY(saved);
        const StoredLibraryData record = *m_rig->store.libraryData(lib3);
        QCOMPARE(record.info.totalSize, "saved meanwhile");
        QCOMPARE(record.symbolicLinkFiles->first().symlinkTarget, m_fixture->destination + "/clip2.mov");
    }

    // A link that could not be turned keeps its old target: after a move it
    // leads nowhere, so its record marks it broken and the sheet lists it.
    void aFailedSwapIsMarkedAndListed_data()
    {
        QTest::addColumn<TransferMode>("mode");
        QTest::addColumn<bool>("broken");
        QTest::newRow("move: the old place is empty") << TransferMode::move << true;
        QTest::newRow("relocate: the old file still stands") << TransferMode::relocate << false;
    }
    void aFailedSwapIsMarkedAndListed()
    {
        QFETCH(TransferMode, mode);
        QFETCH(bool, broken);
        const FCPMediaFile lib3Link = m_fixture->link("Lib3", "clip2.mov");
        const QString lib3 = m_fixture->library("Lib3").path;
        {
            // Every new link fails (Lib1's and Lib3's to clip2); the move does not need one.
            FaultPlan plan(platform::FileOperation::link, 1);
            plan.setHook([](const platform::FaultPoint &point) {
                return point.operation == platform::FileOperation::link ? 5 : 0;
            });
            run({"clip2.mov"}, mode);
        }
        const ExternalCopySummary summary = *m_rig->model->externalMoves().lastExternalSummary();
        QCOMPARE(summary.successCount, 1);
        QCOMPARE(summary.relinkedSymlinkCount, 0);
        QCOMPARE(summary.relinkFailures.size(), 2);
        const auto failure = std::find_if(summary.relinkFailures.begin(), summary.relinkFailures.end(),
                                          [&](const ExternalRelinkFailure &f) { return f.libraryPath == lib3; });
        QVERIFY(failure != summary.relinkFailures.end());
        QCOMPARE(failure->linkPath, lib3Link.url);
        QCOMPARE(failure->newTarget, m_fixture->destination + "/clip2.mov");
        QCOMPARE(failure->markedBroken, broken);
        const StoredLibraryData record = *m_rig->store.libraryData(lib3);
        QCOMPARE(record.brokenSymlinkIds.value_or(QSet<QString>()).contains(json::uuidText(lib3Link.id)), broken);
        QCOMPARE(record.validSymlinkCount, broken ? 0 : 1);
        QCOMPARE(platform::symbolicLinkDestination(lib3Link.url), lib3Link.symlinkTarget);
        QCOMPARE(m_rig->model->transferActivity().transferResult()->status, TransferResultData::Status::partial);
        QStringList listed;
        for (const auto &row : m_rig->model->transferActivity().transferResult()->failedItems)
            listed.append(row.path);
        QVERIFY(listed.contains(lib3Link.url));
    }

    // Before the stores are ready a library's follow-up waits (its snapshots
    // go at once, on disk too: they list the old places) and runs when they
    // are. A library the move did not touch keeps its snapshots.
    void aFollowUpWaitsForTheStores()
    {
        const QString relinked = m_fixture->library("Lib2").path;
        const QString untouched = m_fixture->library("Lib3").path;
        for (const QString &library : {relinked, untouched}) {
            Page3PreprocessSnapshot lists;
            lists.flatFiles = *m_fixture->records().value(library).symbolicLinkFiles;
            m_rig->page3Snapshots.saveSnapshot(library, lists);
            AutoRelinkPreprocessSnapshot relinkLists;
            relinkLists.createdAt = m_rig->clock.now();
            m_rig->relinkSnapshots.saveSnapshot(library, relinkLists);
        }
        m_rig->clock.advance(2s); // written to their files
        m_rig->page3Snapshots.waitForFileWork();
        m_rig->relinkSnapshots.waitForFileWork();
        QVERIFY(QFile::exists(Page3SnapshotStorageManager::filePath(relinked)));
        m_ready = false;
        QStringList indexed;
        connect(&m_rig->bus, &LibraryEventBus::indexChanged, this, [&](const QString &path) { indexed.append(path); });
        run({"clip3.mov"}, TransferMode::move);
        QCOMPARE(m_rig->model->externalMoves().lastExternalSummary()->affectedLibraryCount, 1);
        QCOMPARE(m_rig->model->relinkFollowUp().deferredFollowUpCount(), 1);
        QVERIFY(indexed.isEmpty());
        m_rig->page3Snapshots.waitForFileWork();
        m_rig->relinkSnapshots.waitForFileWork();
        QVERIFY(!await(m_rig->page3Snapshots.loadSnapshot(relinked)));
        QVERIFY(!await(m_rig->relinkSnapshots.loadSnapshot(relinked)));
        QVERIFY(!QFile::exists(Page3SnapshotStorageManager::filePath(relinked)));
        QVERIFY(await(m_rig->page3Snapshots.loadSnapshot(untouched)));
        QVERIFY(await(m_rig->relinkSnapshots.loadSnapshot(untouched)));
        await(m_rig->model->relinkFollowUp().retryDeferredFollowUps());
        QCOMPARE(m_rig->model->relinkFollowUp().deferredFollowUpCount(), 1);
        m_ready = true;
        await(m_rig->model->relinkFollowUp().retryDeferredFollowUps());
        QCOMPARE(m_rig->model->relinkFollowUp().deferredFollowUpCount(), 0);
        QCOMPARE(indexed, QStringList{m_fixture->library("Lib2").path});
    }

    // One mapping can move one old path twice (a file copied, then moved on
    // in the same run): the later move wins, for the links on disk and in
    // the records. A neighbour path sharing the name's start is another file.
    void aLaterMoveOfTheSameOldPathWins_data()
    {
        QTest::addColumn<QStringList>("moves"); // "old>new", old and new as letters
        QTest::addColumn<QString>("endsAt");
        QTest::newRow("one move") << QStringList{"A>B"} << "B";
        QTest::newRow("A to B, then A to C") << QStringList{"A>B", "A>C"} << "C";
        QTest::newRow("A to C, then A to B") << QStringList{"A>C", "A>B"} << "B";
        QTest::newRow("A to B, then A's neighbour to C") << QStringList{"A>B", "N>C"} << "B";
        QTest::newRow("A to B, then A spelled with a ./ step to C") << QStringList{"A>B", "D>C"} << "C";
    }
    void aLaterMoveOfTheSameOldPathWins()
    {
        QFETCH(QStringList, moves);
        QFETCH(QString, endsAt);
        const QString a = *m_fixture->link("Lib1", "clip1.mov").symlinkTarget;
        const QString folder = QFileInfo(a).path();
        const QHash<QString, QString> places{
            {"A", a},
            {"N", a + " 2"},
            {"D", folder + "/./clip1.mov"},
            {"B", m_fixture->destination + "/B/clip1.mov"},
            {"C", m_fixture->destination + "/C/clip1.mov"},
        };
        for (const QString &copy : {places["B"], places["C"]}) {
            QVERIFY(QDir().mkpath(QFileInfo(copy).path()));
            QVERIFY(QFile::copy(a, copy));
        }
        QVERIFY(QFile::remove(a));
        QList<QPair<QString, QString>> mapping;
        for (const QString &move : moves)
            mapping.append({places[move.section('>', 0, 0)], places[move.section('>', 1, 1)]});

        await(m_rig->model->relinkFollowUp().relinkOtherLibraries(mapping, QString(), {a}));

        const QString expected = places[endsAt];
        for (const char *library : {"Lib1", "Lib2"}) {
            const FCPMediaFile link = m_fixture->link(library, "clip1.mov");
            QCOMPARE(platform::symbolicLinkDestination(link.url), expected);
            const StoredLibraryData record = *m_rig->store.libraryData(m_fixture->library(library).path);
            for (const FCPMediaFile &stored : *record.symbolicLinkFiles)
                if (stored.id == link.id)
                    QCOMPARE(stored.symlinkTarget, expected);
        }
    }

private:
    void run(const QStringList &names, TransferMode mode)
    {
        Page3ExternalDestination destination;
        destination.id = QUuid::createUuid();
        destination.name = "Dest";
        destination.url = m_fixture->destination;
        destination.isAccessible = true;
        for (const QString &name : names) {
            FCPMediaFile link = linkFile(m_rig->env.root() + "/x/" + name, m_fixture->media + "/" + name);
            destination.assignedItems.append(ExternalTransferItem::queued(*Page3ExternalAssignment::makeExternalSourceFile(link)));
        }
        m_rig->model->destinationFolders().setExternalDestinations({destination});
        QSignalSpy finished(&m_rig->model->externalMoves(), &Page3ExternalMoves::externalTransferFinished);
        m_rig->model->externalMoves().startExternalTransfer(destination.id, mode, {});
        QVERIFY(reached(finished, 1));
    }

    std::unique_ptr<Page3Rig> m_rig;
    std::unique_ptr<LinkedLibrariesFixture> m_fixture;
    bool m_ready = true;
};

QTEST_GUILESS_MAIN(TestPage3RelinkFollowUp)
#include "tst_page3relinkfollowup.moc"
