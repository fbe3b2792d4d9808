// Page 3's operations on one of three libraries that share a clip, the
// second library spelling the clip another way in each row: afterwards every
// library's stored record, the cross-library index, the usage answer of the
// deletion and the links on disk agree, and the file every link leads to is
// still there (none went to the trash).

#include "core/PathNormalizer.h"
#include "core/UsageKeys.h"
#include "fileops/ExternalFileRenameService.h"
#include "fileops/MediaDeletionService.h"
#include "fileops/SameFileIndex.h"
#include "page3/Page3Testing.h"
#include "pages/management/Page3Assignment.h"
#include "pages/management/Page3DestinationFolders.h"
#include "pages/management/Page3EmbedQueue.h"
#include "pages/management/Page3EmbedRun.h"
#include "pages/management/Page3ExternalAssignment.h"
#include "pages/management/Page3ExternalMoves.h"
#include "pages/management/Page3LoadPipeline.h"
#include "pages/management/Page3Transfer.h"
#include "platform/SymbolicLink.h"
#include "support/SharedMediaLibraries.h"

#include <QTest>

using namespace rc;
using namespace rc::test;

using Spelling = SharedMediaLibraries::Spelling;
Q_DECLARE_METATYPE(SharedMediaLibraries::Spelling)

namespace {

// Where the link at `linkPath` leads as the disk has it, resolved; empty
// when no link stands there.
QString onDisk(const QString &linkPath)
{
    const auto destination = platform::symbolicLinkDestination(linkPath);
    return destination ? resolveSymlinkDestinationPath(*destination, linkPath) : QString();
}

bool leadsTo(const QString &path, const QString &file)
{
    return !path.isEmpty() && (usagePathKey(path) == usagePathKey(file) || SameFileIndex::sameFile(path, file));
}

// A usage state that knows of no use: the stored records alone answer.
struct NoOtherUse final : DeletionUsageCheck {
    bool isUsageReady() const override { return true; }
    bool isInUseNow(const QString &) const override { return false; }
};

// Whether deleting `path` is refused as in use, as the media deletion
// answers from the stored records.
bool deletionRefuses(FCPLibraryStorageManager &store, const QString &path)
{
    NoOtherUse usage;
    MediaDeletionService::Services services;
    services.usage = &usage;
    services.store = &store;
    services.isMainUIReady = [] { return true; };
    MediaDeletionService deletion(services);
    const MediaDeletionService::DeletionResult result = await(deletion.deleteFiles({path}, 0, true, false));
    return result.inUseURLs == QStringList{path} && result.deletedURLs.isEmpty();
}

} // namespace

class TestPage3SharedMedia : public QObject
{
    Q_OBJECT

    std::unique_ptr<Page3Rig> rig;
    std::unique_ptr<SharedMediaLibraries> shared;
    QStringList warned; // the libraries the last deletion warning named

    void setUp(Spelling spelling)
    {
        rig = std::make_unique<Page3Rig>();
        shared = std::make_unique<SharedMediaLibraries>(rig->env.root() + "/Libraries", rig->media, spelling);
        FCPLibraryStorageManager::Records records;
        for (const SharedMediaLibraries::Library &library : shared->libraries)
            records.insert(library.path, library.record);
        rig->store.replaceAllLibraryData(records);
        for (const SharedMediaLibraries::Library &library : shared->libraries)
            await(rig->crossAnalysis.updateIndex(library.path, library.record));
        rig->model->relinkFollowUp().setLibraryFollowUpReadiness([] { return true; });
        rig->model->embedQueue().setDuplicateLocationsLookup([](const QString &, qint64) { return QList<FileLocation>(); });
        QSignalSpy applied(&rig->model->loadPipeline(), &Page3LoadPipeline::loadApplied);
        QSignalSpy refreshed(&rig->model->embedQueue(), &Page3EmbedQueue::libraryEmbedStateRefreshed);
        rig->model->loadPipeline().setSelectedLibraryURL(shared->mover().path);
        QVERIFY(reached(applied, 1));
        rig->clock.advance(Page3LoadPipeline::kPostFirstPaintDelay);
        QVERIFY(reached(refreshed, 1));
    }

    // What the analysis of the moving library finds after its link was
    // turned to `target` (the rig's stand-in for the analysis).
    void analysedAs(const QString &target)
    {
        StoredLibraryData record = shared->mover().record;
        FCPMediaFile link = shared->mover().link;
        link.symlinkTarget = target;
        record.symbolicLinkFiles = QList<FCPMediaFile>{link};
        rig->analyses.insert(shared->mover().path, record);
    }

    void pageTransfer(TransferMode mode, const QString &folder)
    {
        Page3ViewModel &model = *rig->model;
        QDir().mkpath(folder);
        await(model.assignment().addTransferDestination(folder));
        const QUuid id = model.destinationFolders().destinations().first().id;
        await(model.assignment().assignFiles({shared->mover().link.id}, id));
        QVERIFY(model.assignment().transferAssignedIds().contains(shared->mover().link.id));
        model.transfer().setTransferMode(mode);
        QSignalSpy finished(&model.transfer(), &Page3Transfer::transferFinished);
        model.transfer().startTransfer(id);
        QVERIFY(reached(finished, 1));
        model.assignment().clearAssignedFiles(id); // as the user would, to queue the file for an embed
    }

    void externalMove(const QString &folder)
    {
        Page3ViewModel &model = *rig->model;
        QDir().mkpath(folder);
        Page3ExternalDestination destination;
        destination.id = QUuid::createUuid();
        destination.name = QFileInfo(folder).fileName();
        destination.url = folder;
        destination.isAccessible = true;
        destination.assignedItems.append(
            ExternalTransferItem::queued(*Page3ExternalAssignment::makeExternalSourceFile(shared->mover().link)));
        model.destinationFolders().setExternalDestinations({destination});
        model.externalMoves().setExternalTransferMode(TransferMode::move);
        QSignalSpy asked(&model.externalMoves(), &Page3ExternalMoves::affectedLibrariesConfirmChanged);
        QSignalSpy finished(&model.externalMoves(), &Page3ExternalMoves::externalTransferFinished);
        model.externalMoves().prepareExternalTransfer(destination.id, TransferMode::move, {});
        QVERIFY(reached(asked, 1));
        model.externalMoves().confirmAffectedLibraries();
        QVERIFY(reached(finished, 1));
    }

    void embed(LibraryEmbedMode mode)
    {
        Page3ViewModel &model = *rig->model;
        await(model.embedQueue().checkEmbedDrop({shared->mover().link.id}));
        QVERIFY2(model.embedQueue().libraryEmbedState()->queue.size() == 1, qPrintable(model.embedQueue().libraryEmbedNotice().value_or("?")));
        LibraryEmbedQueueState state = *model.embedQueue().libraryEmbedState();
        state.embedMode = mode;
        model.embedQueue().setLibraryEmbedState(state);
        QSignalSpy checked(&model.embedQueue(), &Page3EmbedQueue::embedDeletionChecked);
        QSignalSpy finished(&model.embedRun(), &Page3EmbedRun::embedRunFinished);
        model.embedQueue().executeLibraryEmbed();
        if (mode == LibraryEmbedMode::moveAndDelete) {
            QVERIFY(reached(checked, 1));
            if (model.embedQueue().embedDeletionWarning()) {
                for (const auto &item : model.embedQueue().embedDeletionWarning()->red)
                    warned += item.referencingLibraries;
                model.embedQueue().confirmEmbedDeletionWarning();
            }
        }
        QVERIFY(reached(finished, 1));
    }

    // The other libraries lead to `place` on disk, in their records and in
    // the index, and no longer to `left` (the place a file moved away from);
    // `place` holds the clip's bytes.
    void everyoneAgrees(const QString &place, const std::optional<QString> &left)
    {
        QCOMPARE(SharedMediaLibraries::read(place), SharedMediaLibraries::content());
        // The usage answer the deletion trusts: the file is in use.
        QVERIFY(deletionRefuses(rig->store, place));
        QCOMPARE(SharedMediaLibraries::read(place), SharedMediaLibraries::content());
        for (const SharedMediaLibraries::Library &library : shared->others()) {
            const QString disk = onDisk(library.link.url);
            QVERIFY2(leadsTo(disk, place), qPrintable(library.name + ": " + disk));
            const std::optional<StoredLibraryData> record = rig->store.libraryData(library.path);
            QVERIFY(record && record->symbolicLinkFiles && record->symbolicLinkFiles->size() == 1);
            const FCPMediaFile &stored = record->symbolicLinkFiles->first();
            QCOMPARE(stored.id, library.link.id);
            const QString recorded = resolveSymlinkDestinationPath(*stored.symlinkTarget, stored.url);
            QVERIFY2(usagePathKey(recorded) == usagePathKey(disk), qPrintable(library.name + ": " + recorded));
            QVERIFY(!record->brokenSymlinkIds.value_or(QSet<QString>()).contains(json::uuidText(library.link.id)));
            QCOMPARE(record->validSymlinkCount.value_or(-1), 1);
            const auto isThisLibrary = [&](const MediaSourceReference &reference) {
                return reference.libraryPath == library.path && reference.matchType == MatchType::symlink;
            };
            const QList<MediaSourceReference> now = rig->crossAnalysis.references(recorded).value_or(QList<MediaSourceReference>());
            QVERIFY2(std::any_of(now.begin(), now.end(), isThisLibrary), qPrintable(library.name + " not indexed"));
            if (left) {
                const QList<MediaSourceReference> before = rig->crossAnalysis.references(*left).value_or(QList<MediaSourceReference>());
                QVERIFY2(std::none_of(before.begin(), before.end(), isThisLibrary), qPrintable(library.name + " stale"));
            }
        }
    }

private slots:
    void cleanup()
    {
        shared.reset();
        rig.reset();
        warned.clear();
    }

    void everyLibraryFollows_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<Spelling>("spelling");
        const QList<std::pair<const char *, Spelling>> spellings{{"absolute", Spelling::absolute},
                                                                 {"relative", Spelling::relative},
                                                                 {"linked folder", Spelling::linkedFolder},
                                                                 {"decomposed", Spelling::decomposed}};
        for (const char *operation : {"move", "relocate", "backup", "external move", "rename", "embed copy",
                                      "embed move and delete", "move then embed move and delete",
                                      "relocate then embed move and delete"})
            for (const auto &[name, spelling] : spellings)
                QTest::addRow("%s, %s", operation, name) << QString(operation) << spelling;
    }
    void everyLibraryFollows()
    {
        QFETCH(QString, operation);
        QFETCH(Spelling, spelling);
        setUp(spelling);
        const QString out = rig->backup + "/Out";
        const QString moved = out + u'/' + shared->name;
        if (operation == "move") {
            analysedAs(moved);
            pageTransfer(TransferMode::move, out);
            QVERIFY(leadsTo(onDisk(shared->mover().link.url), moved));
            QVERIFY(!QFile::exists(shared->clip));
            everyoneAgrees(moved, shared->clip);
        } else if (operation == "relocate") {
            analysedAs(moved);
            pageTransfer(TransferMode::relocate, out);
            // Only the relocating library's own entry turns to the copy.
            QVERIFY(leadsTo(onDisk(shared->mover().link.url), moved));
            everyoneAgrees(shared->clip, std::nullopt);
        } else if (operation == "backup") {
            pageTransfer(TransferMode::backup, out);
            QCOMPARE(SharedMediaLibraries::read(moved), SharedMediaLibraries::content());
            everyoneAgrees(shared->clip, std::nullopt);
        } else if (operation == "external move") {
            externalMove(out);
            everyoneAgrees(moved, shared->clip);
        } else if (operation == "rename") {
            const QString renamed = shared->clips + "/renamed.mov";
            const ExternalRenameResult result = await(ExternalFileRenameService::renameExternalFile(
                shared->clip, "renamed.mov", SharedMediaLibraries::content().size(),
                {rig->store, rig->bus, {}, &rig->crossAnalysis}));
            QVERIFY(result.success);
            everyoneAgrees(renamed, shared->clip);
        } else if (operation == "embed copy") {
            embed(LibraryEmbedMode::copy);
            QVERIFY(QFileInfo(shared->mover().link.url).isFile() && !QFileInfo(shared->mover().link.url).isSymLink());
            everyoneAgrees(shared->clip, std::nullopt);
        } else if (operation == "embed move and delete") {
            embed(LibraryEmbedMode::moveAndDelete);
            QCOMPARE(SharedMediaLibraries::read(shared->mover().link.url), SharedMediaLibraries::content());
            warned.sort();
            QCOMPARE(warned, (QStringList{"Second", "Third"}));
            everyoneAgrees(shared->clip, std::nullopt);
        } else if (operation == "move then embed move and delete") {
            analysedAs(moved);
            QSignalSpy applied(&rig->model->loadPipeline(), &Page3LoadPipeline::loadApplied);
            pageTransfer(TransferMode::move, out);
            QVERIFY(reached(applied, 1)); // the library as analysed after its move
            embed(LibraryEmbedMode::moveAndDelete);
            QCOMPARE(SharedMediaLibraries::read(shared->mover().link.url), SharedMediaLibraries::content());
            everyoneAgrees(moved, shared->clip);
        } else if (operation == "relocate then embed move and delete") {
            analysedAs(moved);
            QSignalSpy applied(&rig->model->loadPipeline(), &Page3LoadPipeline::loadApplied);
            pageTransfer(TransferMode::relocate, out);
            QVERIFY(reached(applied, 1));
            embed(LibraryEmbedMode::moveAndDelete);
            QCOMPARE(SharedMediaLibraries::read(shared->mover().link.url), SharedMediaLibraries::content());
            // The copy only the relocating library reached may go; the
            // original the others link to stays.
            everyoneAgrees(shared->clip, std::nullopt);
        }
    }
};

QTEST_GUILESS_MAIN(TestPage3SharedMedia)
#include "tst_page3sharedmedia.moc"
