// Multi-step file operations cut off half way: a child process runs the
// operation and ends itself (_exit) at one step, or is sent SIGTERM while a
// file copies; the next start, run here on the same storage folder, must
// leave every library link leading to whole bytes, no partial copy anywhere
// and no journal.

#include "fileops/ExternalFileRenameService.h"
#include "fileops/ExternalToExternalTransferService.h"
#include "fileops/FileOperationJournal.h"
#include "fileops/FileTransferService.h"
#include "fileops/JournaledExternalize.h"
#include "fileops/JournalRecovery.h"
#include "fileops/LibrarySymlinkEmbedService.h"
#include "fileops/LinkedLibrariesFixture.h"
#include "library/FCPLibraryAnalyzer.h"
#include "core/PathComponents.h"
#include "core/RunningOperations.h"
#include "core/PathNormalizer.h"
#include "platform/SymbolicLink.h"
#include "platform/SymbolicLinkWriting.h"
#include "storage/P2RestartProfiler.h"
#include "storage/LibraryEventBus.h"
#include "storage/StorageFacade.h"
#include "storage/TerminationFlush.h"
#include "support/FakeClock.h"
#include "support/FaultPlan.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>

#include <unistd.h>

using namespace rc;
using rc::test::LinkedLibrariesFixture;
namespace E2E = rc::ExternalToExternalTransferService;

namespace {

constexpr auto kChildMode = "RC_JOURNAL_CHILD";
constexpr int kKilled = 77;
constexpr int kNotKilled = 3;

// The three files the operations carry; clip1 and clip2 are linked by two
// libraries each, one of them by a relative link.
const QStringList kNames{QStringLiteral("clip1.mov"), QStringLiteral("clip2.mov"), QStringLiteral("clip3.mov")};

ExternalTransferItem itemFor(const QString &path)
{
    ExternalSourceFile source;
    source.id = QUuid::createUuid();
    source.url = path;
    source.name = QFileInfo(path).fileName();
    source.sizeBytes = QFileInfo(path).size();
    return ExternalTransferItem::queued(source);
}

QString env(const char *name) { return QString::fromLocal8Bit(qgetenv(name)); }

const QString kRenamed = QStringLiteral("clip1 renamed.mov");

// An original of Lib1 and an identical copy outside, for externalizing.
QString originalIn(const QString &libraryPath) { return libraryPath + QStringLiteral("/Day/Original Media/orig.mov"); }
QString copyIn(const QString &destination) { return destination + QStringLiteral("/orig.mov"); }
QByteArray originalBytes() { return QByteArrayLiteral("original frames ").repeated(4000); }
// Where a library transfer relocates that original.
QString relocatedIn(const QString &destination) { return destination + QStringLiteral("/Relocated/orig.mov"); }
// What stands at clip1's place in the destination before an overwrite.
QByteArray olderBytes() { return QByteArrayLiteral("older clip1 ").repeated(3000); }

// The fixture's records as the store holds them before an operation: Lib1's
// also names the original that the externalize and the relocate take.
FCPLibraryStorageManager::Records storedRecords(const LinkedLibrariesFixture &fixture)
{
    FCPLibraryStorageManager::Records records = fixture.records();
    const QString lib1 = fixture.library(QStringLiteral("Lib1")).path;
    FCPMediaFile original;
    original.id = QUuid(QStringLiteral("{6f1b2c3d-0000-4000-8000-00000000a11b}"));
    original.url = originalIn(lib1);
    original.name = QStringLiteral("orig.mov");
    original.sizeBytes = originalBytes().size();
    records[lib1].originalFiles = QList<FCPMediaFile>{original};
    return records;
}

FCPLibraryStorageManager::Records readRecords(const QString &path)
{
    QFile file(path);
    FCPLibraryStorageManager::Records records;
    if (!file.open(QIODevice::ReadOnly))
        return records;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = object.begin(); it != object.end(); ++it)
        if (auto record = StoredLibraryData::fromJson(it.value(), it.key()))
            records.insert(it.key(), *record);
    return records;
}

// ---- the child -------------------------------------------------------------------

std::shared_ptr<FileOperationJournal> g_journal;
std::atomic<bool> g_flushed{false};
// Cancelled, as every running operation is, when the end of the process
// reaches them.
CancellationToken g_ending;
RunningOperations::Id g_endingId = 0;

// What a library's analysis records of the bundle as it stands on disk: its
// originals and its links with what they read, saved and on the disk before
// the journal (when given) goes. `killBeforeSave`: the process ends once the
// bundle is read, before its record is saved.
QCoro::Task<> recordLibraryAgain(FCPLibraryStorageManager &store, QString library,
                                 std::shared_ptr<FileOperationJournal> journal, bool killBeforeSave = false)
{
    const std::optional<FCPLibraryAnalysisResult> analysed = FCPLibraryAnalyzer::analyze(library, false);
    if (killBeforeSave)
        ::_exit(kKilled);
    if (analysed) {
        StoredLibraryData record = store.libraryData(library).value_or(StoredLibraryData{});
        record.info = analysed->info;
        record.originalFiles = analysed->originalFiles;
        record.symbolicLinkFiles = analysed->symbolicLinkFiles;
        store.saveLibraryData(library, record);
    }
    co_await store.flushPendingPersist();
    if (journal)
        journal->close();
}

// What page 3 does once the files have ended: the stored records of every
// library follow the links that were turned, and the journal goes only once
// they are on the disk.
QCoro::Task<> followUpRecords(FCPLibraryStorageManager &store, QList<QPair<QString, QString>> moves,
                              std::shared_ptr<FileOperationJournal> journal)
{
    FileTransferService service(store, Clock::system());
    const FileTransferService::OtherLibrarySymlinkUpdateResult swapped =
        co_await service.updateOtherLibrarySymlinks(moves, QString());
    for (auto it = swapped.updatedByLibrary.cbegin(); it != swapped.updatedByLibrary.cend(); ++it) {
        std::optional<StoredLibraryData> record = store.libraryData(it.key());
        if (!record || !record->symbolicLinkFiles)
            continue;
        QList<FCPMediaFile> links = *record->symbolicLinkFiles;
        for (const auto &[id, target] : it.value())
            for (FCPMediaFile &link : links)
                if (link.id == id)
                    link.symlinkTarget = target;
        record->symbolicLinkFiles = links;
        store.saveLibraryData(it.key(), *record);
    }
    co_await store.flushPendingPersist();
    if (journal)
        journal->close();
}

QCoro::Task<> runExternalMove(FCPLibraryStorageManager &store, QList<ExternalTransferItem> items, QString destination,
                              TransferMode mode)
{
    // Named, not a temporary of the co_await expression: GCC 12 destroys
    // those twice.
    QCoro::Task<E2E::Run> moving = E2E::transfer(items, destination, mode, {}, {}, FileJobControl{}, nullptr, g_journal);
    const E2E::Run run = co_await std::move(moving);
    g_journal->filesEnded();
    QList<QPair<QString, QString>> moves;
    for (const ExternalTransferResult &result : run.results)
        if (result.success && result.newPath && mode != TransferMode::backup)
            moves.append({result.oldPath, *result.newPath});
    co_await followUpRecords(store, moves, g_journal);
}

QCoro::Task<> runTransfer(FCPLibraryStorageManager &store, QList<TransferFileItem> files, QString into,
                          TransferMode mode, QHash<QUuid, ConflictResolution> resolutions)
{
    FileTransferService service(store, Clock::system());
    QCoro::Task<FileTransferService::Run> transferring =
        service.transferFiles(files, into, mode, resolutions, {}, FileJobControl{}); // named: see runExternalMove
    const FileTransferService::Run run = co_await std::move(transferring);
    QList<QPair<QString, QString>> moves;
    for (const TransferResult &result : run.results)
        if (result.destinationURL && mode == TransferMode::move)
            moves.append({result.oldTargetPath.value_or(result.sourceFile.url), *result.destinationURL});
    co_await followUpRecords(store, moves, run.journal);
}

// RC_JOURNAL_CHILD is "operation:step:file": the operation (move, relocate,
// embed), where it ends itself (a journal step, "filesEnded" once every
// file has ended and before the records are saved, "copy" in the middle of a
// file's copy, "removed" right after a move removed its source, "unremoved"
// right before, "exchange" right before an embedded copy takes its link's
// place, "recording" once an embed's or an externalize's library is read
// again and before its record is saved, "sigterm" a SIGTERM in the middle of
// a copy) and the file's index.
int childRun(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList mode = env(kChildMode).split(u':');
    const QString operation = mode.value(0), step = mode.value(1);
    const int index = mode.value(2).toInt();
    const QString media = env("RC_JOURNAL_MEDIA"), destination = env("RC_JOURNAL_DESTINATION");
    const FCPLibraryStorageManager::Records records = readRecords(env("RC_JOURNAL_RECORDS"));
    if (operation == u"hold") {
        // An operation that runs on: its journal open until the parent ends it.
        JournalEntry entry;
        entry.source = media + QStringLiteral("/clip1.mov");
        entry.destination = destination + QStringLiteral("/clip1.mov");
        g_journal = FileOperationJournal::open(QStringLiteral("externalMove"), {entry});
        std::printf("held\n");
        std::fflush(stdout);
        for (;;)
            ::pause();
    }
    const bool embedding = operation == u"embed";
    // "originals": Lib1's original relocated by a library transfer;
    // "overwrite": the transfer of Lib1's links, clip1 overwriting a file
    // already at the destination.
    const bool relocatingOriginal = operation == u"originals";
    const bool transferring = operation == u"transfer" || operation == u"overwrite" || relocatingOriginal;
    const bool externalizing = operation == u"externalize";

    QList<FCPMediaFile> links; // the embed's and the transfer's files: Lib1's links, clip1, clip2, solo
    QString lib1;
    for (const StoredLibraryData &record : records)
        if (record.info.name == u"Lib1") {
            links = *record.symbolicLinkFiles;
            lib1 = record.info.url;
        }
    const QString name = relocatingOriginal           ? QStringLiteral("orig.mov")
                         : embedding || transferring ? links.value(index).name
                                                     : kNames.value(index);
    const QString copied = embedding            ? links.value(index).url + QStringLiteral(".embed_tmp")
                           : relocatingOriginal ? relocatedIn(destination)
                                                : destination + u'/' + name;

    test::FaultPlan plan;
    const bool renaming = operation == u"rename";
    // Two volumes: a move copies, then removes. An overwrite's older file
    // steps aside within its own folder first: that rename alone goes.
    const bool overwriting = operation == u"overwrite";
    plan.setRenamesCrossVolumes(!embedding && !externalizing && !renaming && !overwriting);
    std::atomic<int> chunks{0}, removals{0}, renames{0}, swaps{0}, crossRenames{0}, linkings{0};
    plan.setHook([&](const platform::FaultPoint &point) {
        using platform::FileOperation;
        if (renaming) {
            // "swap": the file has its new name, its links are being turned.
            if (step == u"swap" && point.operation == FileOperation::link && swaps++ == index)
                ::_exit(kKilled);
            return 0;
        }
        if (externalizing) {
            // "trashed": the original went to the trash, its link is being
            // made; "beside": the link stands beside its place; "aside": the
            // trash refused, the original is set aside for its removal.
            if (step == u"trashed" && point.operation == FileOperation::link)
                ::_exit(kKilled);
            if (step == u"beside" && point.operation == FileOperation::rename)
                ::_exit(kKilled);
            if (step == u"aside" && point.operation == FileOperation::trash)
                return 5; // EIO
            if (step == u"aside" && point.operation == FileOperation::remove)
                ::_exit(kKilled);
            return 0;
        }
        if (point.operation == FileOperation::copy && point.step == platform::FaultStep::chunk && point.path == copied &&
            ++chunks == 2) { // the first chunk is written
            if (step == u"copy")
                ::_exit(kKilled);
            if (step == u"sigterm") {
                ::kill(::getpid(), SIGTERM);
                // The copy goes on once the end of the process has reached
                // the running operations, or has flushed the stores without.
                while (!g_ending.isCancelled() && !g_flushed)
                    std::this_thread::yield();
                RunningOperations::shared().remove(g_endingId);
            }
        }
        if (point.operation == FileOperation::remove && removals++ == index) {
            if (step == u"removed") {
                QFile::remove(media + u'/' + name);
                ::_exit(kKilled);
            }
            if (step == u"unremoved")
                ::_exit(kKilled);
        }
        if (point.operation == FileOperation::rename && step == u"exchange" && renames++ == index)
            ::_exit(kKilled);
        // "linking": the links made in turn: the destination's probe (0),
        // then, the copy whole, the original's link about to be made (1) and
        // standing beside the original (2).
        if (point.operation == FileOperation::link && step == u"linking" && linkings++ == index)
            ::_exit(kKilled);
        if (overwriting && point.operation == FileOperation::rename && crossRenames++ > 0)
            return 18; // EXDEV
        return 0;
    });
    const QHash<QString, FileOperationJournal::Step> steps{{QStringLiteral("opened"), FileOperationJournal::Step::opened},
                                                           {QStringLiteral("placed"), FileOperationJournal::Step::placed},
                                                           {QStringLiteral("repointed"), FileOperationJournal::Step::repointed},
                                                           {QStringLiteral("done"), FileOperationJournal::Step::done},
                                                           {QStringLiteral("filesEnded"), FileOperationJournal::Step::filesEnded},
                                                           {QStringLiteral("closing"), FileOperationJournal::Step::closing}};
    if (steps.contains(step)) {
        const FileOperationJournal::Step at = steps.value(step);
        FileOperationJournal::setStepHookForTesting([at, index](FileOperationJournal::Step s, qsizetype i) {
            if (s == at && (i == index || i < 0))
                ::_exit(kKilled);
        });
    }
    if (step == u"sigterm") {
        g_endingId = RunningOperations::shared().add(g_ending);
        TerminationFlush::shared().installSignalHandlers();
        TerminationFlush::shared().add(&application, [] { g_flushed = true; });
    }

    if (renaming) {
        // clip1 renamed beside itself; Lib1's and Lib2's links follow it.
        test::FakeClock clock;
        P2RestartProfiler profiler(clock);
        FCPLibraryStorageManager store(clock, profiler);
        LibraryEventBus bus;
        store.replaceAllLibraryData(records);
        QCoro::waitFor(ExternalFileRenameService::renameExternalFile(media + QStringLiteral("/clip1.mov"), kRenamed,
                                                                     QFileInfo(media + QStringLiteral("/clip1.mov")).size(),
                                                                     {store, bus, {}}));
    } else if (externalizing) {
        // As the libraries page follows a link-status run: the library's
        // record names the new link, and only then does the journal go.
        test::FakeClock clock;
        P2RestartProfiler profiler(clock);
        FCPLibraryStorageManager store(clock, profiler);
        store.replaceAllLibraryData(records);
        std::shared_ptr<FileOperationJournal> kept;
        const ExternalizeResult result = rc::externalizeOriginalJournaled(
            originalIn(lib1), copyIn(destination), originalBytes().size(), MediaKind::video, step == u"aside",
            QStringLiteral("[test]"), &kept);
        if (result.outcome() == FileJobOutcome::succeeded)
            QCoro::waitFor(recordLibraryAgain(store, lib1, kept, step == u"recording"));
    } else if (transferring) {
        // Lib1's links moved to the other volume: each target goes, Lib1's
        // link and those of the other libraries follow it.
        test::FakeClock clock;
        P2RestartProfiler profiler(clock);
        FCPLibraryStorageManager store(clock, profiler);
        store.replaceAllLibraryData(records);
        QList<TransferFileItem> files;
        QHash<QUuid, ConflictResolution> resolutions;
        if (relocatingOriginal) {
            FCPMediaFile original;
            original.id = QUuid::createUuid();
            original.url = originalIn(lib1);
            original.name = name;
            original.sizeBytes = originalBytes().size();
            files.append(TransferFileItem::assigned(original));
        } else {
            for (const FCPMediaFile &link : links)
                files.append(TransferFileItem::assigned(link));
            if (operation == u"overwrite")
                resolutions.insert(links.first().id, ConflictResolution::overwrite);
        }
        const QString into = relocatingOriginal ? parentFolderPath(relocatedIn(destination)) : destination;
        QDir().mkpath(into);
        QCoro::waitFor(runTransfer(store, files, into, relocatingOriginal ? TransferMode::relocate : TransferMode::move,
                                   resolutions));
    } else if (embedding) {
        // As page 3 follows an embed: the library is read again, and the
        // journal goes once its record is on the disk.
        test::FakeClock clock;
        P2RestartProfiler profiler(clock);
        FCPLibraryStorageManager store(clock, profiler);
        store.replaceAllLibraryData(records);
        QList<LibrarySymlinkEmbedService::Input> inputs;
        for (const FCPMediaFile &link : links)
            inputs.append({link});
        LibrarySymlinkEmbedService service(store, clock);
        const LibrarySymlinkEmbedService::RunResult run = QCoro::waitFor(service.embed(
            inputs, LibraryEmbedMode::copy, LibrarySymlinkEmbedService::PermanentDeletion::never, {}, {}));
        QCoro::waitFor(recordLibraryAgain(store, lib1, run.journal, step == u"recording"));
    } else {
        QList<ExternalTransferItem> items;
        for (const QString &name : kNames)
            items.append(itemFor(media + u'/' + name));
        const TransferMode transferMode = operation == u"relocate" ? TransferMode::relocate : TransferMode::move;
        g_journal = FileOperationJournal::open(QStringLiteral("externalMove"),
                                               E2E::journalEntries(items, destination, transferMode, {}, records));
        if (!g_journal)
            return 2;
        test::FakeClock clock;
        P2RestartProfiler profiler(clock);
        FCPLibraryStorageManager store(clock, profiler);
        store.replaceAllLibraryData(records);
        QCoro::waitFor(runExternalMove(store, items, destination, transferMode));
    }
    std::printf("finished\n");
    std::fflush(stdout);
    return step == u"sigterm" ? 0 : kNotKilled;
}

// ---- the parent's side -----------------------------------------------------------

QStringList leftoversUnder(const QString &root)
{
    QStringList found;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = it.fileName();
        if (name.contains(u".rc-partial-") || name.contains(u".rc-replaced-") || name.contains(u".rc-link-") ||
            name.contains(u".rc-aside-") || name.endsWith(u".embed_tmp"))
            found.append(path);
    }
    return found;
}

// What each link of each library leads to, when not the bytes of its file.
QStringList linksNotLeadingToWholeBytes(const LinkedLibrariesFixture &fixture)
{
    QStringList wrong;
    for (const LinkedLibrariesFixture::Library &library : fixture.libraries) {
        for (const FCPMediaFile &link : *library.record.symbolicLinkFiles) {
            QString place = link.url;
            if (const auto text = platform::symbolicLinkDestination(link.url))
                place = resolveSymlinkDestinationPath(*text, link.url);
            if (LinkedLibrariesFixture::read(place) != LinkedLibrariesFixture::contentOf(link.name))
                wrong.append(link.url + QStringLiteral(" -> ") + place);
        }
    }
    return wrong;
}

// The media of each library's "Original Media" folder whose stored record
// does not name what the disk has there (a file, or a link and where it
// leads), and the records of media the disk does not have, once the
// recovery's follow-up has run as a live run's does: the records as the
// cut-off process left them in the store's file (or as they were, where it
// saved none), the moved files' links followed, and the libraries whose own
// entries changed kind read again.
QStringList recordsNotNamingTheDisk(const LinkedLibrariesFixture &fixture, const JournalRecovery::Result &recovery)
{
    test::FakeClock clock;
    P2RestartProfiler profiler(clock);
    FCPLibraryStorageManager store(clock, profiler);
    if (QCoro::waitFor(store.allLibraryDataLoaded()).isEmpty())
        store.replaceAllLibraryData(storedRecords(fixture));
    QCoro::waitFor(followUpRecords(store, recovery.moved, nullptr));
    for (const QString &library : recovery.changedLibraries)
        QCoro::waitFor(recordLibraryAgain(store, library, nullptr));
    QStringList wrong;
    for (const LinkedLibrariesFixture::Library &library : fixture.libraries) {
        const StoredLibraryData record = store.libraryData(library.path).value_or(StoredLibraryData{});
        QHash<QString, QString> recorded; // url -> "file", or the place its link leads
        for (const FCPMediaFile &file : record.originalFiles.value_or(QList<FCPMediaFile>()))
            recorded.insert(file.url, QStringLiteral("file"));
        for (const FCPMediaFile &link : record.symbolicLinkFiles.value_or(QList<FCPMediaFile>()))
            recorded.insert(link.url, resolveSymlinkDestinationPath(link.symlinkTarget.value_or(QString()), link.url));
        const QString media = library.path + QStringLiteral("/Day/Original Media");
        for (const QString &name : QDir(media).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            const QString path = media + u'/' + name;
            const auto text = platform::symbolicLinkDestination(path);
            const QString onDisk = text ? resolveSymlinkDestinationPath(*text, path) : QStringLiteral("file");
            const QString named = recorded.take(path);
            if (named != onDisk)
                wrong.append(path + QStringLiteral(" is ") + onDisk + QStringLiteral(", recorded ") +
                             (named.isEmpty() ? QStringLiteral("nothing") : named));
        }
        for (auto it = recorded.cbegin(); it != recorded.cend(); ++it)
            wrong.append(it.key() + QStringLiteral(" recorded, not on disk"));
    }
    store.waitForWrites();
    return wrong;
}

// What Reelcask knows of in the fixture: its libraries, and the folder the
// operations move to (the media's folder is known through the links).
JournalPlaces placesOf(const LinkedLibrariesFixture &fixture)
{
    QStringList libraries;
    for (const LinkedLibrariesFixture::Library &library : fixture.libraries)
        libraries.append(library.path);
    return JournalPlaces(libraries, {fixture.destination});
}

} // namespace

class TestOperationJournal : public QObject
{
    Q_OBJECT

private:
    struct Child {
        int exitCode = -1;
        QProcess::ExitStatus status = QProcess::CrashExit;
        QByteArray output;
    };

    Child runChild(const test::TestEnvironment &environment, const LinkedLibrariesFixture &fixture, const QString &mode)
    {
        QProcess child;
        startChild(child, environment, fixture, mode);
        Child result;
        if (!child.waitForFinished(120000))
            return result;
        result.exitCode = child.exitCode();
        result.status = child.exitStatus();
        result.output = child.readAllStandardOutput() + child.readAllStandardError();
        return result;
    }

    void startChild(QProcess &child, const test::TestEnvironment &environment, const LinkedLibrariesFixture &fixture,
                    const QString &mode)
    {
        QJsonObject records;
        const FCPLibraryStorageManager::Records stored = storedRecords(fixture);
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            records.insert(it.key(), it->toJson());
        LinkedLibrariesFixture::write(originalIn(fixture.library(QStringLiteral("Lib1")).path), originalBytes());
        LinkedLibrariesFixture::write(copyIn(fixture.destination), originalBytes());
        if (mode.startsWith(u"overwrite"))
            LinkedLibrariesFixture::write(fixture.destination + QStringLiteral("/clip1.mov"), olderBytes());
        const QString recordsPath = environment.root() + QStringLiteral("/records.json");
        QFile file(recordsPath);
        if (file.open(QIODevice::WriteOnly))
            file.write(QJsonDocument(records).toJson());
        file.close();

        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.insert(QString::fromLatin1(kChildMode), mode);
        variables.insert(QStringLiteral("RC_JOURNAL_MEDIA"), fixture.media);
        variables.insert(QStringLiteral("RC_JOURNAL_DESTINATION"), fixture.destination);
        variables.insert(QStringLiteral("RC_JOURNAL_RECORDS"), recordsPath);
        variables.insert(QStringLiteral("XDG_DATA_HOME"), environment.dataHome());
        variables.insert(QStringLiteral("HOME"), environment.root() + QStringLiteral("/home"));
        variables.insert(QStringLiteral("REELCASK_VOLUMES_DIR"), environment.volumesFolder());
        // A process ended on purpose leaves its allocations: no leak to report.
        const QString sanitizer = variables.value(QStringLiteral("ASAN_OPTIONS"));
        variables.insert(QStringLiteral("ASAN_OPTIONS"),
                         (sanitizer.isEmpty() ? QString() : sanitizer + u':') + QStringLiteral("detect_leaks=0"));
        child.setProcessEnvironment(variables);
        child.start(QCoreApplication::applicationFilePath(), {});
    }

    // What every recovery must leave, once every drive is there: each link
    // leading to whole bytes, each library's stored record naming the kind
    // and the place the disk has, nothing hidden, no file at two places or
    // none, and the journal gone only once the records follow.
    void checkEnded(const test::TestEnvironment &environment, const LinkedLibrariesFixture &fixture,
                    const QString &mode, const JournalRecovery::Result &recovery)
    {
        QCOMPARE(recovery.journals, 1);
        QCOMPARE(recovery.settled.size(), 1);
        QCOMPARE(recovery.waiting, QStringList());
        QCOMPARE(leftoversUnder(environment.root()), QStringList());
        QCOMPARE(linksNotLeadingToWholeBytes(fixture), QStringList());
        // The journal stays until the records follow the links; every
        // library's stored record can follow them: the recovery names every
        // file whose links it left at a new place, also one whose run had
        // ended before its records were saved.
        QCOMPARE(journalsLeft().filter(QStringLiteral(".json")).size(), 1);
        QCOMPARE(recordsNotNamingTheDisk(fixture, recovery), QStringList());
        JournalRecovery::settle(recovery);
        QCOMPARE(journalsLeft(), QStringList());
        // Lib1's own entries that changed kind (an embedded copy where a
        // link was, a link where an original was) send it to be analysed.
        const LinkedLibrariesFixture::Library &lib1 = fixture.library(QStringLiteral("Lib1"));
        bool lib1Changed = platform::isSymbolicLink(originalIn(lib1.path));
        for (const FCPMediaFile &link : *lib1.record.symbolicLinkFiles)
            lib1Changed = lib1Changed || !platform::isSymbolicLink(link.url);
        QCOMPARE(recovery.changedLibraries, lib1Changed ? QStringList{lib1.path} : QStringList());
        for (const QString &name : LinkedLibrariesFixture::names())
            QVERIFY2(fixture.bytesSomewhere(name, {fixture.media + u'/' + kRenamed}), qPrintable(name));
        // The original is whole where the library has it: as itself, or
        // through its link to the copy.
        QCOMPARE(LinkedLibrariesFixture::read(originalIn(fixture.library(QStringLiteral("Lib1")).path)), originalBytes());
        if (mode.startsWith(u"move") || mode.startsWith(u"transfer") || mode.startsWith(u"overwrite"))
            QCOMPARE(movedFilesNotAtOnePlace(fixture), QStringList());
        // A clip1 that stayed at its source gives the older file its place back.
        if (mode.startsWith(u"overwrite") &&
            LinkedLibrariesFixture::read(fixture.media + QStringLiteral("/clip1.mov")) ==
                LinkedLibrariesFixture::contentOf(QStringLiteral("clip1.mov")))
            QCOMPARE(LinkedLibrariesFixture::read(fixture.destination + QStringLiteral("/clip1.mov")), olderBytes());
        // The relocated original stands once: as itself with no copy, or as
        // a link to its copy.
        if (mode.startsWith(u"originals")) {
            const QString original = originalIn(fixture.library(QStringLiteral("Lib1")).path);
            const QString copy = relocatedIn(fixture.destination);
            if (platform::isSymbolicLink(original))
                QCOMPARE(platform::symbolicLinkDestination(original), copy);
            else
                QVERIFY2(!QFileInfo::exists(copy), "a copy left beside the original it did not replace");
        }

        // A second start finds nothing more to do.
        QCOMPARE(JournalRecovery::recover(placesOf(fixture)).journals, 0);
    }

    static QStringList journalsLeft()
    {
        return QDir(FileOperationJournal::folderPath()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    // The bytes of a moved file are at one place only: the source goes once
    // its copy is whole, and never before.
    static QStringList movedFilesNotAtOnePlace(const LinkedLibrariesFixture &fixture)
    {
        QStringList wrong;
        for (const QString &name : kNames) {
            const QByteArray bytes = LinkedLibrariesFixture::contentOf(name);
            const bool atSource = LinkedLibrariesFixture::read(fixture.media + u'/' + name) == bytes;
            const bool atDestination = LinkedLibrariesFixture::read(fixture.destination + u'/' + name) == bytes;
            if (atSource == atDestination)
                wrong.append(name + (atSource ? QStringLiteral(" at both places") : QStringLiteral(" nowhere")));
        }
        return wrong;
    }

private slots:
    // A kill at each step of each journaled operation, then the next start.
    void aKillAtAnyStepIsFinishedOrRolledBackAtTheNextStart_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("told"); // the window is told what was finished
        // An external move of three files onto another volume (each copied,
        // then its source removed), its links re-pointed file by file.
        QTest::newRow("move: journal written, nothing moved") << "move:opened:-1" << true;
        QTest::newRow("move: during the first file's copy") << "move:copy:0" << true;
        QTest::newRow("move: first file copied, source not yet removed") << "move:unremoved:0" << true;
        QTest::newRow("move: first file's source removed, links not yet turned") << "move:removed:0" << true;
        QTest::newRow("move: first file placed") << "move:placed:0" << true;
        QTest::newRow("move: first file's links turned") << "move:repointed:0" << true;
        QTest::newRow("move: first file done") << "move:done:0" << true;
        QTest::newRow("move: after the first, during the third file's copy") << "move:copy:2" << true;
        QTest::newRow("move: second file's source removed, links not yet turned") << "move:removed:1" << true;
        QTest::newRow("move: third file placed") << "move:placed:2" << true;
        QTest::newRow("move: every file done, records not yet saved") << "move:filesEnded:-1" << false;
        QTest::newRow("move: records saved, journal not yet removed") << "move:closing:-1" << false;
        // A relocation copies and leaves the source.
        QTest::newRow("relocate: during the second file's copy") << "relocate:copy:1" << true;
        QTest::newRow("relocate: second file placed") << "relocate:placed:1" << true;
        QTest::newRow("relocate: second file's links turned") << "relocate:repointed:1" << true;
        QTest::newRow("relocate: every file done, records not yet saved") << "relocate:filesEnded:-1" << false;
        // A library transfer moving Lib1's three link targets to the other
        // volume; Lib2's and Lib3's links to them follow.
        QTest::newRow("transfer: journal written") << "transfer:opened:-1" << true;
        QTest::newRow("transfer: during the second file's copy") << "transfer:copy:1" << true;
        QTest::newRow("transfer: first target copied, not yet removed") << "transfer:unremoved:0" << true;
        QTest::newRow("transfer: first target removed, links not yet turned") << "transfer:removed:0" << true;
        QTest::newRow("transfer: first file placed") << "transfer:placed:0" << true;
        QTest::newRow("transfer: second file's links turned") << "transfer:repointed:1" << true;
        QTest::newRow("transfer: every file done, records not yet saved") << "transfer:filesEnded:-1" << false;
        QTest::newRow("transfer: records saved, journal not yet removed") << "transfer:closing:-1" << false;
        // The same transfer, clip1 overwriting an older file at the
        // destination, which steps aside until clip1 is whole there.
        QTest::newRow("overwrite: journal written") << "overwrite:opened:-1" << true;
        QTest::newRow("overwrite: during the copy over the older file") << "overwrite:copy:0" << true;
        QTest::newRow("overwrite: copied, source not yet removed") << "overwrite:unremoved:0" << true;
        QTest::newRow("overwrite: source removed, links not yet turned") << "overwrite:removed:0" << true;
        QTest::newRow("overwrite: placed over the older file") << "overwrite:placed:0" << true;
        QTest::newRow("overwrite: every file done, records not yet saved") << "overwrite:filesEnded:-1" << false;
        QTest::newRow("overwrite: every file done, journal not yet removed") << "overwrite:closing:-1" << false;
        // A library transfer relocating Lib1's original: copied, then
        // replaced by a link to its copy.
        QTest::newRow("originals: journal written") << "originals:opened:-1" << true;
        QTest::newRow("originals: during the copy") << "originals:copy:0" << true;
        QTest::newRow("originals: copy whole, no link yet") << "originals:linking:1" << true;
        QTest::newRow("originals: copy whole, its link beside the original") << "originals:linking:2" << true;
        QTest::newRow("originals: the original is a link to its copy") << "originals:placed:0" << false;
        QTest::newRow("originals: done, records not yet saved") << "originals:filesEnded:-1" << false;
        QTest::newRow("originals: done, journal not yet removed") << "originals:closing:-1" << false;
        // An embed of Lib1's three links into the library.
        QTest::newRow("embed: journal written") << "embed:opened:-1" << true;
        QTest::newRow("embed: during the second file's copy") << "embed:copy:1" << true;
        QTest::newRow("embed: second copy whole, before it takes the link's place") << "embed:exchange:1" << true;
        QTest::newRow("embed: first file done") << "embed:done:0" << true;
        QTest::newRow("embed: every file done, records not yet saved") << "embed:filesEnded:-1" << false;
        QTest::newRow("embed: library read again, its record not yet saved") << "embed:recording:-1" << false;
        QTest::newRow("embed: every file done, journal not yet removed") << "embed:closing:-1" << false;
        // An original of Lib1 turned into a link to its identical copy.
        // clip1 renamed in its folder (a media change's rename); Lib1's and
        // Lib2's links follow it.
        QTest::newRow("rename: journal written") << "rename:opened:-1" << true;
        QTest::newRow("rename: renamed, no link turned yet") << "rename:swap:0" << true;
        QTest::newRow("rename: renamed, one of two links turned") << "rename:swap:1" << true;
        QTest::newRow("rename: done, journal not yet removed") << "rename:closing:-1" << false;
        QTest::newRow("externalize: journal written") << "externalize:opened:-1" << true;
        QTest::newRow("externalize: original in the trash, no link yet") << "externalize:trashed:0" << true;
        QTest::newRow("externalize: link made beside its place") << "externalize:beside:0" << true;
        QTest::newRow("externalize: trash refused, original set aside") << "externalize:aside:0" << true;
        QTest::newRow("externalize: done, records not yet saved") << "externalize:filesEnded:-1" << false;
        QTest::newRow("externalize: library read again, its record not yet saved") << "externalize:recording:-1" << false;
        QTest::newRow("externalize: done, journal not yet removed") << "externalize:closing:-1" << false;
    }
    void aKillAtAnyStepIsFinishedOrRolledBackAtTheNextStart()
    {
        QFETCH(QString, mode);
        QFETCH(bool, told);
        test::TestEnvironment environment;
        const LinkedLibrariesFixture fixture(environment);
        const Child child = runChild(environment, fixture, mode);
        QVERIFY2(child.status == QProcess::NormalExit && child.exitCode == kKilled, child.output.constData());
        if (mode == u"move:removed:0")
            QVERIFY(!QFileInfo::exists(fixture.media + QStringLiteral("/clip1.mov")) && !linksNotLeadingToWholeBytes(fixture).isEmpty());

        const JournalRecovery::Result recovery = JournalRecovery::recover(placesOf(fixture));
        QCOMPARE(!recovery.line.isEmpty(), told);
        checkEnded(environment, fixture, mode, recovery);
    }

    // A logout's SIGTERM while the second file copies: the copy stops at
    // once and takes its partial with it, the first file's links already
    // lead to its new place, the journal is gone before the process ends,
    // and nothing is left for the next start.
    void sigtermDuringACopyCancelsItAndEndsTheJournal_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("an external move") << "move:sigterm:1";
        QTest::newRow("a library transfer") << "transfer:sigterm:1";
    }
    void sigtermDuringACopyCancelsItAndEndsTheJournal()
    {
        QFETCH(QString, mode);
        test::TestEnvironment environment;
        const LinkedLibrariesFixture fixture(environment);
        const Child child = runChild(environment, fixture, mode);
        QVERIFY2(child.status == QProcess::NormalExit && child.exitCode == 0, child.output.constData());
        QVERIFY2(child.output.contains("SIGTERM"), child.output.constData());
        QCOMPARE(journalsLeft(), QStringList());
        QCOMPARE(leftoversUnder(environment.root()), QStringList());
        QVERIFY(QFileInfo::exists(fixture.destination + QStringLiteral("/clip1.mov")));
        QVERIFY(!QFileInfo::exists(fixture.destination + QStringLiteral("/clip2.mov")));
        QVERIFY(QFileInfo::exists(fixture.media + QStringLiteral("/clip2.mov")));
        QCOMPARE(linksNotLeadingToWholeBytes(fixture), QStringList());
        // The first file's links were turned as soon as its bytes were there.
        QCOMPARE(*platform::symbolicLinkDestination(fixture.link(QStringLiteral("Lib1"), QStringLiteral("clip1.mov")).url),
                 fixture.destination + QStringLiteral("/clip1.mov"));
        QCOMPARE(JournalRecovery::recover(placesOf(fixture)).journals, 0);
    }

    // The next start finds a drive of the cut-off run away (unmounted: its
    // folder gone from the volumes folder): nothing of the run is touched,
    // its journal stays and the window names the drive; once the drive is
    // back, the next recovery ends the run as if it had been there.
    void aRunWhoseDriveIsAwayWaitsForIt_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("away");
        QTest::newRow("a library move, its destination away") << "transfer:removed:0" << "B";
        QTest::newRow("a library move, its source away") << "transfer:unremoved:1" << "A";
        QTest::newRow("a relocate, its destination away") << "relocate:placed:1" << "B";
        QTest::newRow("an external move, its destination away") << "move:removed:0" << "B";
        QTest::newRow("an external move, its source away") << "move:copy:1" << "A";
        QTest::newRow("an embed, its source away") << "embed:exchange:1" << "A";
    }
    void aRunWhoseDriveIsAwayWaitsForIt()
    {
        QFETCH(QString, mode);
        QFETCH(QString, away);
        test::TestEnvironment environment;
        const LinkedLibrariesFixture fixture(environment);
        const Child child = runChild(environment, fixture, mode);
        QVERIFY2(child.status == QProcess::NormalExit && child.exitCode == kKilled, child.output.constData());
        const QString volume = away == u"A" ? fixture.volumeA : fixture.volumeB;
        const QString elsewhere = environment.root() + QStringLiteral("/unmounted-") + away;
        QVERIFY(QDir().rename(volume, elsewhere));
        QDirIterator before(environment.root(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
        QStringList entries;
        while (before.hasNext())
            entries.append(before.next());

        const JournalRecovery::Result waiting = JournalRecovery::recover(placesOf(fixture));
        QCOMPARE(waiting.settled, QStringList());
        QCOMPARE(waiting.waiting.size(), 1);
        QCOMPARE(waiting.waitingFor, QStringList{away});
        QVERIFY2(waiting.line.contains(away), qPrintable(waiting.line));
        QCOMPARE(waiting.moved, (QList<QPair<QString, QString>>()));
        QDirIterator after(environment.root(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                           QDirIterator::Subdirectories);
        QStringList still;
        while (after.hasNext())
            still.append(after.next());
        QCOMPARE(still, entries);

        QVERIFY(QDir().rename(elsewhere, volume));
        checkEnded(environment, fixture, mode, JournalRecovery::recover(placesOf(fixture)));
    }

    // An embed killed during a copy leaves its hidden partial beside the
    // links; the next embed in that folder removes it before it copies,
    // whether or not a recovery ran first.
    void aLaterEmbedRemovesAKilledEmbedsPartial()
    {
        test::TestEnvironment environment;
        const LinkedLibrariesFixture fixture(environment);
        const Child child = runChild(environment, fixture, QStringLiteral("embed:copy:1"));
        QVERIFY2(child.exitCode == kKilled, child.output.constData());
        QCOMPARE(leftoversUnder(environment.root()).size(), 1);
        const FCPMediaFile link = fixture.link(QStringLiteral("Lib1"), QStringLiteral("solo.mov"));
        test::FakeClock clock;
        P2RestartProfiler profiler(clock);
        FCPLibraryStorageManager store(clock, profiler);
        store.replaceAllLibraryData(fixture.records());
        LibrarySymlinkEmbedService service(store, clock);
        const auto run = QCoro::waitFor(service.embed({{link}}, LibraryEmbedMode::copy,
                                                      LibrarySymlinkEmbedService::PermanentDeletion::never, {}, {}));
        QCOMPARE(LibrarySymlinkEmbedService::succeededFileIDs(run.results).size(), 1);
        QCOMPARE(leftoversUnder(environment.root()), QStringList());
        JournalRecovery::settle(JournalRecovery::recover(placesOf(fixture)));
        QCOMPARE(linksNotLeadingToWholeBytes(fixture), QStringList());
    }

    // The journal of an operation another process still runs is not taken
    // for a dead one's; once that process is gone, it is.
    void aLiveProcessKeepsItsJournal()
    {
        test::TestEnvironment environment;
        const LinkedLibrariesFixture fixture(environment);
        QProcess child;
        startChild(child, environment, fixture, QStringLiteral("hold:-:0"));
        QByteArray output;
        while (!output.contains("held\n")) {
            QVERIFY(child.waitForReadyRead(30000));
            output += child.readAllStandardOutput();
        }
        QCOMPARE(JournalRecovery::recover(placesOf(fixture)).journals, 0);
        QCOMPARE(journalsLeft().size(), 1);
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(30000));
        const JournalRecovery::Result recovery = JournalRecovery::recover(placesOf(fixture));
        QCOMPARE(recovery.journals, 1);
        JournalRecovery::settle(recovery);
        QCOMPARE(journalsLeft(), QStringList());
    }

    // A link someone else re-pointed while the operation was cut off keeps
    // its new text: the recovery turns only links that read what they read
    // before.
    void recoveryLeavesALinkChangedMeanwhile()
    {
        test::TestEnvironment environment;
        const LinkedLibrariesFixture fixture(environment);
        const Child child = runChild(environment, fixture, QStringLiteral("move:removed:0"));
        QVERIFY2(child.exitCode == kKilled, child.output.constData());
        const QString elsewhere = environment.root() + QStringLiteral("/elsewhere.mov");
        LinkedLibrariesFixture::write(elsewhere, "other");
        const QString changed = fixture.link(QStringLiteral("Lib2"), QStringLiteral("clip1.mov")).url;
        QVERIFY(platform::replaceSymbolicLink(changed, elsewhere));
        JournalRecovery::recover(placesOf(fixture));
        QCOMPARE(*platform::symbolicLinkDestination(changed), elsewhere);
        QCOMPARE(*platform::symbolicLinkDestination(fixture.link(QStringLiteral("Lib1"), QStringLiteral("clip1.mov")).url),
                 fixture.destination + QStringLiteral("/clip1.mov"));
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(kChildMode))
        return childRun(argc, argv);
    QCoreApplication application(argc, argv);
    TestOperationJournal test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_operationjournal.moc"
