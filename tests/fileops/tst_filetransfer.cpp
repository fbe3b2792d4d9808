// Library media transfers: modes, refusals, conflicts, and the fault matrix
// (every step of every file operation failing in turn) after which every byte
// of every original is at its old path or its new one and every library link
// leads to an existing file.

#include "fileops/FileOperationJournal.h"
#include "fileops/FileTransferService.h"
#include "fileops/SymlinkTargetSwap.h"
#include "platform/EntryIdentity.h"
#include "platform/SafeFileCopy.h"
#include "platform/SymbolicLink.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/P2RestartProfiler.h"
#include "support/FakeClock.h"
#include "support/FaultPlan.h"
#include "support/FileJobShape.h"
#include "support/StoredLibraryFile.h"
#include "support/TestEnvironment.h"
#include "support/WholeFileCopy.h"

#include <QScopeGuard>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

#include <qcoro/qcorotask.h>

#include <unistd.h>

using namespace rc;
using rc::test::FaultPlan;

namespace {

QByteArray contentOf(const QString &name) { return (name + QStringLiteral(" bytes ")).toUtf8().repeated(5000); }

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

FCPMediaFile mediaFile(const QString &url, qint64 size, std::optional<QString> target = std::nullopt)
{
    FCPMediaFile file;
    file.id = QUuid::createUuid();
    file.url = url;
    file.name = QFileInfo(url).fileName();
    file.sizeBytes = size;
    file.isSymlink = target.has_value();
    file.symlinkTarget = target;
    return file;
}

QStringList partialLeftovers(const QString &root)
{
    QStringList found;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // (A probe link that could not be removed holds no bytes.)
        if (path.contains(".rc-partial-") || path.contains(".rc-link-") || path.contains(".rc-replaced-"))
            found.append(path);
    }
    return found;
}

} // namespace

class TestFileTransfer : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_env = std::make_unique<test::TestEnvironment>();
        m_store = std::make_unique<FCPLibraryStorageManager>(m_clock, m_profiler);
        m_library = m_env->root() + "/Lib.fcpbundle";
        m_media = m_library + "/Event/Original Media";
        m_external = m_env->root() + "/ext";
        m_destination = m_env->root() + "/Dest";
        QDir().mkpath(m_destination);
    }
    void cleanup()
    {
        m_store.reset();
        m_env.reset();
    }

    void refusesADestinationInsideABundle()
    {
        writeFile(m_media + "/a.mov", contentOf("a"));
        const auto run = transfer({mediaFile(m_media + "/a.mov", 10)}, m_library + "/Event", TransferMode::move);
        QCOMPARE(run.results.size(), 1);
        QVERIFY(!run.results[0].destinationURL);
        QCOMPARE(run.outcomeOf(run.results[0].sourceFile.id), FileJobOutcome::failed);
        QCOMPARE(read(m_media + "/a.mov"), contentOf("a"));
        QVERIFY(!platform::isSymbolicLink(m_media + "/a.mov"));
    }

    // The destination folder is swapped for a link once the first file is
    // done (to the storage folder, into another library's bundle, or to
    // another folder of the user's): not a byte goes where the name leads
    // now, the rest of the run fails with its reason, and what was done
    // stays in the folder that was judged.
    // A move takes a link's file away from where other libraries' links
    // lead, and those links are found in every stored record: while the
    // store's file could not be read whole, the libraries it lost are
    // unknown, and nothing is moved. A backup or a relocate leaves the file
    // where their links lead.
    void aMoveWaitsUntilEveryLibraryIsKnown_data()
    {
        QTest::addColumn<TransferMode>("mode");
        QTest::addColumn<bool>("storeWhole");
        QTest::addColumn<bool>("carried");
        QTest::newRow("move, every record read") << TransferMode::move << true << true;
        QTest::newRow("move, a record lost") << TransferMode::move << false << false;
        QTest::newRow("relocate, a record lost") << TransferMode::relocate << false << true;
        QTest::newRow("backup, a record lost") << TransferMode::backup << false << true;
    }
    void aMoveWaitsUntilEveryLibraryIsKnown()
    {
        QFETCH(TransferMode, mode);
        QFETCH(bool, storeWhole);
        QFETCH(bool, carried);
        const FCPMediaFile file = makeItem(true, "a.mov");
        const StoredLibraryData own = test::storableRecord(m_library, {file});
        const QStringList lost = storeWhole ? QStringList() : QStringList{m_env->root() + "/B.fcpbundle"};
        QVERIFY(test::writeLibraryStoreFile({{m_library, own}}, lost));
        m_store = std::make_unique<FCPLibraryStorageManager>(m_clock, m_profiler);

        const Run run = transfer({file}, m_destination, mode);
        QCOMPARE(run.outcomeOf(file.id), carried ? FileJobOutcome::succeeded : FileJobOutcome::failed);
        QCOMPARE(QFile::exists(m_destination + "/a.mov"), carried);
        QCOMPARE(read(m_external + "/a.mov").isEmpty(), mode == TransferMode::move && carried);
        if (!carried) {
            QCOMPARE(run.item(file.id)->error->code, FileJobErrorCode::notReady);
            QCOMPARE(QFileInfo(file.url).symLinkTarget(), m_external + "/a.mov");
        }
    }

    void aDestinationSwappedMidRunReceivesNothingMore_data()
    {
        QTest::addColumn<QString>("into");
        QTest::addColumn<TransferMode>("mode");
        QTest::newRow("the storage folder, backing up originals") << "storage" << TransferMode::backup;
        QTest::newRow("another library's bundle, relocating originals") << "bundle" << TransferMode::relocate;
        QTest::newRow("another folder, moving link targets") << "folder" << TransferMode::move;
    }
    void aDestinationSwappedMidRunReceivesNothingMore()
    {
        QFETCH(QString, into);
        QFETCH(TransferMode, mode);
        const bool links = mode == TransferMode::move;
        QList<FCPMediaFile> files;
        for (const QString &name : {QStringLiteral("a.mov"), QStringLiteral("b.mov"), QStringLiteral("c.mov")})
            files.append(makeItem(links, name));
        const QString target = into == u"storage" ? m_env->storageFolder()
                               : into == u"bundle" ? m_env->root() + "/Other.fcpbundle/Event/Original Media"
                                                   : m_env->root() + "/elsewhere";
        QDir().mkpath(target);
        const auto entriesOf = [](const QString &folder) {
            QStringList names;
            QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                if (!path.contains("/file_operation_journals"))
                    names.append(path);
            }
            names.sort();
            return names;
        };
        const QStringList before = entriesOf(target);
        const QString judged = m_env->root() + "/Dest judged";
        FileOperationJournal::setStepHookForTesting([&](FileOperationJournal::Step step, qsizetype index) {
            if (step != FileOperationJournal::Step::done || index != 0)
                return;
            QDir().rename(m_destination, judged);
            QFile::link(target, m_destination);
        });
        const auto unhook = qScopeGuard([] { FileOperationJournal::setStepHookForTesting({}); });
        const Run run = transfer(files, m_destination, mode);
        FileOperationJournal::setStepHookForTesting({});

        QCOMPARE(entriesOf(target), before);
        QCOMPARE(run.outcomeOf(files[0].id), FileJobOutcome::succeeded);
        QCOMPARE(read(judged + "/a.mov"), contentOf("a.mov"));
        for (const FCPMediaFile &file : {files[1], files[2]}) {
            QCOMPARE(run.outcomeOf(file.id), FileJobOutcome::failed);
            QCOMPARE(run.item(file.id)->error->code, FileJobErrorCode::destinationChanged);
            // Still where it was, its link as it was.
            const QString place = links ? m_external + "/" + file.name : file.url;
            QCOMPARE(read(place), contentOf(file.name));
            QVERIFY(!platform::isSymbolicLink(place));
            QVERIFY(!QFileInfo::exists(judged + "/" + file.name));
        }
        QCOMPARE(partialLeftovers(judged), QStringList());
    }

    void modesLeaveLibraryAndDestinationAsSaid_data()
    {
        QTest::addColumn<TransferMode>("mode");
        QTest::addColumn<bool>("link");
        for (TransferMode mode : allTransferModes())
            for (bool link : {false, true})
                QTest::addRow("%s %s", qPrintable(transferModeText(mode)), link ? "link" : "original") << mode << link;
    }
    void modesLeaveLibraryAndDestinationAsSaid()
    {
        QFETCH(TransferMode, mode);
        QFETCH(bool, link);
        const FCPMediaFile file = makeItem(link, "clip.mov");
        const QString oldPlace = link ? m_external + "/clip.mov" : file.url;
        const auto run = transfer({file}, m_destination, mode);
        QCOMPARE(run.results.size(), 1);
        QCOMPARE(run.outcomeOf(file.id), FileJobOutcome::succeeded);
        QCOMPARE(run.results[0].destinationURL, m_destination + "/clip.mov");
        QCOMPARE(read(m_destination + "/clip.mov"), contentOf("clip.mov"));
        if (mode == TransferMode::backup) {
            QCOMPARE(read(oldPlace), contentOf("clip.mov"));
            QCOMPARE(platform::isSymbolicLink(file.url), link);
            return;
        }
        QCOMPARE(platform::symbolicLinkDestination(file.url), m_destination + "/clip.mov");
        const bool oldStays = !link || mode == TransferMode::relocate;
        QCOMPARE(QFile::exists(oldPlace), link ? oldStays : true);
        if (link)
            QCOMPARE(run.results[0].oldTargetPath, oldPlace);
    }

    // Per mode and kind, every step of every file operation fails in turn
    // (also with an existing file to overwrite). Afterwards the bytes are at
    // the old place or the new one, the library's link leads to a file with
    // the bytes, no temporary file is left, and the outcome says which.
    void failureAtAnyStepLosesNothing_data()
    {
        QTest::addColumn<TransferMode>("mode");
        QTest::addColumn<bool>("link");
        QTest::addColumn<bool>("overwrite");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("crossVolumes");
        for (TransferMode mode : {TransferMode::relocate, TransferMode::move, TransferMode::backup})
            for (bool link : {false, true})
                for (bool overwrite : {false, true}) {
                    const int steps = countSteps(mode, link, overwrite, false);
                    for (int step = 1; step <= steps; ++step)
                        QTest::addRow("%s %s%s step %d", qPrintable(transferModeText(mode)),
                                      link ? "link" : "original", overwrite ? " overwrite" : "", step)
                            << mode << link << overwrite << step << false;
                }
        // A link's target moved to another (fake) volume: copy, remove, and the
        // move back after a failed swap copies too.
        const int steps = countSteps(TransferMode::move, true, false, true);
        for (int step = 1; step <= steps; ++step)
            QTest::addRow("move link across volumes step %d", step)
                << TransferMode::move << true << false << step << true;
    }
    void failureAtAnyStepLosesNothing()
    {
        QFETCH(TransferMode, mode);
        QFETCH(bool, link);
        QFETCH(bool, overwrite);
        QFETCH(int, step);
        QFETCH(bool, crossVolumes);
        const FCPMediaFile file = makeItem(link, "clip.mov");
        if (overwrite)
            writeFile(m_destination + "/clip.mov", "older file at the destination");
        const QString oldPlace = link ? m_external + "/clip.mov" : file.url;
        QHash<QUuid, ConflictResolution> choices;
        if (overwrite)
            choices.insert(file.id, ConflictResolution::overwrite);

        Run run;
        {
            FaultPlan plan(std::nullopt, step);
            plan.setRenamesCrossVolumes(crossVolumes);
            run = transfer({file}, m_destination, mode, choices);
            QVERIFY(plan.fired());
        }
        const QByteArray bytes = contentOf("clip.mov");
        const bool atOld = !platform::isSymbolicLink(oldPlace) && read(oldPlace) == bytes;
        const bool atNew = read(m_destination + "/clip.mov") == bytes;
        QVERIFY2(atOld || atNew, "the original's bytes are gone");
        if (link || mode != TransferMode::backup)
            QCOMPARE(read(file.url), bytes); // the library entry (link or file) leads to the bytes
        const FileJobOutcome outcome = run.outcomeOf(file.id);
        QStringList leftovers = partialLeftovers(m_env->root());
        if (outcome == FileJobOutcome::succeeded) // the replaced file could not be removed at the very end
            leftovers.removeIf([](const QString &path) { return path.contains(".rc-replaced-"); });
        QCOMPARE(leftovers.join(" "), QString());

        if (outcome == FileJobOutcome::succeeded) {
            QVERIFY(atNew);
        } else {
            QVERIFY(atOld || run.brokenLinks.contains(file.id));
            // A failed item leaves at most a full copy (a cross-volume move whose
            // source could not be removed), never a part of one.
            if (!overwrite)
                QVERIFY2(!QFile::exists(m_destination + "/clip.mov") || atNew, "a failed item left a partial copy");
            if (overwrite && !atNew)
                QCOMPARE(read(m_destination + "/clip.mov"), QByteArray("older file at the destination"));
        }
    }

    // The checks that stand between a complete copy and the original's
    // removal, each failing for real at its step: a copy whose fsync or close
    // fails, or whose size is not the source's, is never placed or linked to.
    void copyNotTrustedKeepsTheOriginal_data()
    {
        QTest::addColumn<TransferMode>("mode");
        QTest::addColumn<QString>("fault"); // sync, close, shortCopy
        for (TransferMode mode : {TransferMode::relocate, TransferMode::move, TransferMode::backup})
            for (const char *fault : {"sync", "close", "shortCopy"})
                QTest::addRow("%s, %s", qPrintable(transferModeText(mode)), fault) << mode << QString(fault);
    }
    void copyNotTrustedKeepsTheOriginal()
    {
        QFETCH(TransferMode, mode);
        QFETCH(QString, fault);
        const FCPMediaFile file = makeItem(false, "clip.mov");
        const QString copy = m_destination + "/clip.mov";
        FaultPlan plan;
        plan.setHook([&](const platform::FaultPoint &point) {
            if (point.path != copy)
                return 0;
            if (fault == "sync" && point.step == platform::FaultStep::sync)
                return EIO;
            if (fault == "close" && point.step == platform::FaultStep::close)
                return EIO;
            if (fault == "shortCopy" && point.step == platform::FaultStep::place) {
                // Something shortens the copy after its data was written.
                for (const QString &name : QDir(m_destination).entryList(QDir::Hidden | QDir::Files))
                    if (name.contains(".rc-partial-"))
                        QFile(m_destination + "/" + name).resize(1000);
            }
            return 0;
        });
        const Run run = transfer({file}, m_destination, mode);
        const FileJobOutcome outcome = run.outcomeOf(file.id);
        QVERIFY(!platform::isSymbolicLink(file.url));
        QCOMPARE(read(file.url), contentOf("clip.mov"));
        if (fault == "shortCopy" && mode == TransferMode::backup) {
            QCOMPARE(outcome, FileJobOutcome::succeeded); // a backup replaces nothing
            return;
        }
        QCOMPARE(outcome, FileJobOutcome::failed);
        QVERIFY(!QFile::exists(copy));
        QCOMPARE(partialLeftovers(m_env->root()), QStringList());
    }

    // Another program saves over the source while it is copied (a new file
    // renamed over it, or the same file written again, size unchanged) or
    // removes it: the source as it is now stays, the complete copy of what
    // was read stays at the destination, and the item says so.
    void sourceChangedDuringTheCopyIsKept_data()
    {
        QTest::addColumn<TransferMode>("mode");
        QTest::addColumn<bool>("link");
        QTest::addColumn<bool>("crossVolumes");
        QTest::addColumn<QString>("change"); // renamedOver, rewritten, unlinked
        for (const char *change : {"renamedOver", "rewritten", "unlinked"}) {
            QTest::addRow("relocate original, %s", change) << TransferMode::relocate << false << false << QString(change);
            QTest::addRow("move original, %s", change) << TransferMode::move << false << false << QString(change);
            QTest::addRow("move link across volumes, %s", change) << TransferMode::move << true << true << QString(change);
        }
    }
    void sourceChangedDuringTheCopyIsKept()
    {
        QFETCH(TransferMode, mode);
        QFETCH(bool, link);
        QFETCH(bool, crossVolumes);
        QFETCH(QString, change);
        const FCPMediaFile file = makeItem(link, "clip.mov");
        const QString source = link ? m_external + "/clip.mov" : file.url;
        // An old time, so that a rewrite in place shows in the time whatever the clock's grain.
        QVERIFY(setModified(source, QDateTime(QDate(2020, 5, 1), QTime(10, 0), Qt::UTC)));
        const QByteArray newer = QByteArray("newer save ").repeated(contentOf("clip.mov").size() / 11 + 1)
                                     .left(contentOf("clip.mov").size());
        const QString copy = m_destination + "/clip.mov";
        bool changed = false;
        FaultPlan plan;
        plan.setRenamesCrossVolumes(crossVolumes);
        plan.setHook([&](const platform::FaultPoint &point) {
            if (changed || point.path != copy || point.step != platform::FaultStep::chunk)
                return 0;
            changed = true;
            if (change == "renamedOver") {
                writeFile(source + ".saving", newer);
                ::rename(QFile::encodeName(source + ".saving").constData(), QFile::encodeName(source).constData());
            } else if (change == "rewritten") {
                QFile same(source);
                same.open(QIODevice::ReadWrite);
                same.write(newer);
            } else {
                QFile::remove(source);
            }
            return 0;
        });
        const Run run = transfer({file}, m_destination, mode);
        QVERIFY(changed);
        QCOMPARE(run.outcomeOf(file.id), FileJobOutcome::changedDuringTransfer);
        if (change == "unlinked") {
            QVERIFY(!platform::entryExists(source));
            QCOMPARE(read(copy), contentOf("clip.mov")); // the complete copy of what was read
        } else {
            QVERIFY(!platform::isSymbolicLink(source));
            QCOMPARE(read(source), newer);
            QCOMPARE(QFileInfo(copy).size(), contentOf("clip.mov").size());
            if (change == "renamedOver")
                QCOMPARE(read(copy), contentOf("clip.mov"));
        }
        if (link)
            QCOMPARE(platform::symbolicLinkDestination(file.url), source); // the link still names the source
        QCOMPARE(partialLeftovers(m_env->root()), QStringList());
    }

    // The first file's sync fails while the second one copies (the two
    // overlap): the first is reported failed with its original untouched,
    // the second completes, and the reports come in file order.
    void failureWhileThePreviousFileSyncs()
    {
        const FCPMediaFile a = makeItem(false, "a.mov");
        const FCPMediaFile b = makeItem(false, "b.mov");
        QSemaphore secondCopying;
        bool overlapped = false;
        FaultPlan plan;
        plan.setHook([&](const platform::FaultPoint &point) {
            if (point.path == m_destination + "/b.mov" && point.step == platform::FaultStep::chunk)
                secondCopying.release();
            if (point.path == m_destination + "/a.mov" && point.step == platform::FaultStep::sync) {
                // Held until the next file copies; the bound only guards a hang.
                overlapped = secondCopying.tryAcquire(1, 60000);
                return EIO;
            }
            return 0;
        });
        QList<QPair<QUuid, TransferFileStatus::Kind>> ends;
        FileTransferService::Callbacks callbacks;
        callbacks.onFileStatus = [&](const QUuid &id, const TransferFileStatus &s) {
            if (s.kind != TransferFileStatus::Kind::transferring)
                ends.append({id, s.kind});
        };
        const Run run = transfer({a, b}, m_destination, TransferMode::relocate, {}, callbacks);
        QVERIFY(overlapped);
        QCOMPARE(run.outcomeOf(a.id), FileJobOutcome::failed);
        QCOMPARE(run.outcomeOf(b.id), FileJobOutcome::succeeded);
        QVERIFY(!platform::isSymbolicLink(a.url));
        QCOMPARE(read(a.url), contentOf("a.mov"));
        QVERIFY(!QFile::exists(m_destination + "/a.mov"));
        QCOMPARE(platform::symbolicLinkDestination(b.url), m_destination + "/b.mov");
        QCOMPARE(read(b.url), contentOf("b.mov"));
        QCOMPARE(ends.size(), 2);
        QCOMPARE(ends[0], qMakePair(a.id, TransferFileStatus::Kind::failed));
        QCOMPARE(ends[1], qMakePair(b.id, TransferFileStatus::Kind::completed));
        QCOMPARE(partialLeftovers(m_env->root()), QStringList());
    }

    // The cancel comes after the first file's data is copied, before its
    // rename: neither it nor the file after it is placed, nor linked, and
    // both are left undone by it, not failed.
    void cancelBetweenCopyAndRename()
    {
        const FCPMediaFile a = makeItem(false, "a.mov");
        const FCPMediaFile b = makeItem(false, "b.mov");
        CancellationToken cancel;
        FaultPlan plan;
        plan.setHook([&](const platform::FaultPoint &point) {
            if (point.path == m_destination + "/a.mov" && point.step == platform::FaultStep::close)
                cancel.cancel();
            return 0;
        });
        QList<TransferFileItem> items{TransferFileItem::assigned(a), TransferFileItem::assigned(b)};
        FileTransferService service(*m_store, m_clock);
        const Run run = QCoro::waitFor(service.transferFiles(items, m_destination, TransferMode::relocate, {}, {},
                                                             FileJobControl{cancel}));
        QVERIFY(run.cancelled);
        for (const FCPMediaFile &file : {a, b}) {
            QCOMPARE(run.outcomeOf(file.id), FileJobOutcome::undone);
            QVERIFY(!platform::isSymbolicLink(file.url));
            QCOMPARE(read(file.url), contentOf(file.name));
            QVERIFY(!QFile::exists(m_destination + "/" + file.name));
        }
        QCOMPARE(partialLeftovers(m_env->root()), QStringList());
    }

    // A destination on another file system (a real one: the copy goes by
    // read and write there, and a link's target is copied and removed), with
    // the first file failing at its sync or its rename into place while the
    // second copies.
    void destinationAcrossFileSystems_data()
    {
        QTest::addColumn<TransferMode>("mode");
        QTest::addColumn<bool>("link");
        QTest::addColumn<QString>("fault"); // none, sync, place
        for (const char *fault : {"none", "sync", "place"}) {
            QTest::addRow("relocate originals, %s", fault) << TransferMode::relocate << false << QString(fault);
            QTest::addRow("move links, %s", fault) << TransferMode::move << true << QString(fault);
            QTest::addRow("backup originals, %s", fault) << TransferMode::backup << false << QString(fault);
        }
    }
    void destinationAcrossFileSystems()
    {
        QFETCH(TransferMode, mode);
        QFETCH(bool, link);
        QFETCH(QString, fault);
        QTemporaryDir other(QStringLiteral("/dev/shm/rc-transfer-XXXXXX"));
        if (!other.isValid() || isSameVolume(other.filePath("x"), m_env->root() + "/x"))
            QSKIP("no second file system here");
        // /dev/shm stands in for a drive here; a real run refuses it.
        DestinationRules rules = DestinationRules::forThisProcess();
        rules.systemFolders.removeAll(QStringLiteral("/dev"));
        DestinationRules::setForTesting(rules);
        const auto restoreRules = qScopeGuard([] { DestinationRules::setForTesting(std::nullopt); });
        const QString destination = other.path();
        const FCPMediaFile a = makeItem(link, "a.mov");
        const FCPMediaFile b = makeItem(link, "b.mov");
        FaultPlan plan;
        plan.setHook([&](const platform::FaultPoint &point) {
            if (point.path != destination + "/a.mov")
                return 0;
            if ((fault == "sync" && point.step == platform::FaultStep::sync) ||
                (fault == "place" && point.step == platform::FaultStep::place))
                return EIO;
            return 0;
        });
        const Run run = transfer({a, b}, destination, mode);
        for (const FCPMediaFile &file : {a, b}) {
            const bool fails = fault != "none" && file.id == a.id;
            const QString oldPlace = link ? m_external + "/" + file.name : file.url;
            QCOMPARE(run.outcomeOf(file.id), fails ? FileJobOutcome::failed : FileJobOutcome::succeeded);
            QCOMPARE(read(file.url), contentOf(file.name)); // the library entry leads to the bytes
            if (fails) {
                QVERIFY(!QFile::exists(destination + "/" + file.name));
                QCOMPARE(read(oldPlace), contentOf(file.name));
            } else {
                QCOMPARE(read(destination + "/" + file.name), contentOf(file.name));
                QCOMPARE(QFile::exists(oldPlace) && !platform::isSymbolicLink(oldPlace), mode == TransferMode::backup);
            }
        }
        QCOMPARE(partialLeftovers(m_env->root()), QStringList());
        QCOMPARE(partialLeftovers(destination), QStringList());
    }

    // A transfer killed half way through a copy leaves its hidden partial
    // copy in the destination; the next transfer into that folder removes
    // it, and nothing else there.
    void partialCopyOfAKilledTransferGoesBeforeTheNextOne()
    {
        const FCPMediaFile file = makeItem(false, "clip.mov");
        writeFile(m_destination + "/.clip.mov.partial", "another program's temporary");
        writeFile(m_destination + "/.other.mov.rc-replaced-1a2b3c4d", "a file set aside");
        int ready[2];
        QCOMPARE(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            platform::FileCopyOptions options;
            options.chunkBytes = 65536;
            options.onBytesCopied = [&](qint64) {
                (void)!::write(ready[1], "x", 1);
                for (;;)
                    ::pause();
            };
            (void)test::copyFileData(file.url, m_destination + "/earlier.mov", options);
            ::_exit(1);
        }
        ::close(ready[1]);
        char marker = 0;
        QCOMPARE(::read(ready[0], &marker, 1), ssize_t(1));
        ::close(ready[0]);
        QCOMPARE(::kill(child, SIGKILL), 0);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QCOMPARE(partialLeftovers(m_destination).size(), 2); // the killed copy's and the set-aside file

        const Run run = transfer({file}, m_destination, TransferMode::backup);
        QCOMPARE(run.outcomeOf(file.id), FileJobOutcome::succeeded);
        QCOMPARE(partialLeftovers(m_destination), QStringList{m_destination + "/.other.mov.rc-replaced-1a2b3c4d"});
        QCOMPARE(read(m_destination + "/.clip.mov.partial"), QByteArray("another program's temporary"));
    }

    void alreadyInDestination_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("already");
        QTest::newRow("inside the destination") << "Dest/clip.mov" << true;
        QTest::newRow("in a subfolder of it") << "Dest/sub/clip.mov" << true;
        QTest::newRow("sibling sharing the prefix") << "Dest 2/clip.mov" << false;
        QTest::newRow("sibling sharing the prefix without blank") << "Dest2/clip.mov" << false;
        QTest::newRow("through a link to the destination") << "alias/clip.mov" << true;
        QTest::newRow("elsewhere") << "ext/clip.mov" << false;
    }
    void alreadyInDestination()
    {
        QFETCH(QString, target);
        QFETCH(bool, already);
        QVERIFY(QFile::link(m_destination, m_env->root() + "/alias"));
        writeFile(m_env->root() + "/" + target, "x");
        QCOMPARE(FileTransferService::isAlreadyInDestination(m_env->root() + "/" + target, m_destination), already);
    }

    void secondTransferOfLinksCopiesNothing()
    {
        const FCPMediaFile file = makeItem(true, "clip.mov");
        QCOMPARE(transfer({file}, m_destination, TransferMode::move).outcomeOf(file.id), FileJobOutcome::succeeded);
        FCPMediaFile again = file;
        again.symlinkTarget = m_destination + "/clip.mov";
        const auto run = transfer({again}, m_destination, TransferMode::move);
        QCOMPARE(run.outcomeOf(file.id), FileJobOutcome::skipped);
        QVERIFY(!run.results[0].destinationURL);
    }

    void relativeTargetIsResolvedAgainstTheLinkFolder()
    {
        writeFile(m_library + "/Event/Shared/clip.mov", contentOf("clip.mov"));
        QDir().mkpath(m_media);
        QVERIFY(QFile::link("../Shared/clip.mov", m_media + "/clip.mov"));
        const FCPMediaFile file = mediaFile(m_media + "/clip.mov", 10, QStringLiteral("../Shared/clip.mov"));
        const auto run = transfer({file}, m_destination, TransferMode::relocate);
        QCOMPARE(run.results[0].oldTargetPath, m_library + "/Event/Shared/clip.mov");
        QCOMPARE(read(m_destination + "/clip.mov"), contentOf("clip.mov"));
    }

    void existingNameWithoutChoiceFailsAndKeepsTheFile()
    {
        const FCPMediaFile file = makeItem(false, "clip.mov");
        writeFile(m_destination + "/clip.mov", "resident");
        const auto run = transfer({file}, m_destination, TransferMode::relocate);
        QCOMPARE(run.outcomeOf(file.id), FileJobOutcome::failed);
        QCOMPARE(read(m_destination + "/clip.mov"), QByteArray("resident"));
        QCOMPARE(read(file.url), contentOf("clip.mov"));
    }

    void skipAndProgressTotals()
    {
        const FCPMediaFile a = makeItem(false, "a.mov", 100);
        const FCPMediaFile b = makeItem(false, "b.mov", 200);
        const FCPMediaFile missing = mediaFile(m_media + "/gone.mov", 300);
        QList<std::tuple<qint64, qint64, QString>> reports;
        QList<QPair<QUuid, TransferFileStatus::Kind>> statuses;
        FileTransferService::Callbacks callbacks;
        FileJobControl job;
        job.onProgress = [&](const FileJobProgress &p) {
            QCOMPARE(p.unit, FileJobUnit::bytes);
            reports.append({p.done, p.total, p.item});
        };
        callbacks.onFileStatus = [&](const QUuid &id, const TransferFileStatus &s) { statuses.append({id, s.kind}); };
        const auto run = transfer({a, b, missing}, m_destination, TransferMode::backup,
                                  {{b.id, ConflictResolution::skip}}, callbacks, job);
        QCOMPARE(run.results.size(), 2); // the skipped file has no record
        QCOMPARE(std::get<0>(reports.last()), 400);
        QCOMPARE(std::get<1>(reports.last()), 400);
        QCOMPARE(statuses.size(), 5); // a: transferring, completed; b: skipped; missing: transferring, failed
        QCOMPARE(statuses[2].second, TransferFileStatus::Kind::skipped);
        QCOMPARE(statuses[4].second, TransferFileStatus::Kind::failed);
    }

    // The job is cancelled when the first file completes; the second was
    // already copying then (its copy overlaps the first one's sync) and is
    // let finish, as a running file always is; the third never starts.
    void cancelledJobStopsBeforeTheNextFile()
    {
        const FCPMediaFile a = makeItem(false, "a.mov");
        const FCPMediaFile b = makeItem(false, "b.mov");
        const FCPMediaFile c = makeItem(false, "c.mov");
        FileJobControl job;
        job.cancel = CancellationToken();
        job.letRunningItemFinish = true;
        QList<QUuid> statusOf;
        FileTransferService::Callbacks callbacks;
        callbacks.onFileStatus = [&](const QUuid &id, const TransferFileStatus &s) {
            statusOf.append(id);
            if (id == a.id && s.kind == TransferFileStatus::Kind::completed)
                job.cancel.cancel();
        };
        FileTransferService service(*m_store, m_clock);
        const auto run = QCoro::waitFor(service.transferFiles(
            {TransferFileItem::assigned(a), TransferFileItem::assigned(b), TransferFileItem::assigned(c)}, m_destination,
            TransferMode::backup, {}, callbacks, job));
        QVERIFY(run.cancelled);
        QCOMPARE(run.results.size(), 2);
        QCOMPARE(read(m_destination + "/b.mov"), contentOf("b.mov"));
        QVERIFY(!QFile::exists(m_destination + "/c.mov"));
        QVERIFY(!statusOf.contains(c.id));
        QCOMPARE(partialLeftovers(m_env->root()), QStringList());
    }

    void conflictsAreFoundByName()
    {
        const FCPMediaFile a = makeItem(false, "a.mov");
        const FCPMediaFile link = makeItem(true, "b.mov");
        FCPMediaFile unmeasured = link;
        unmeasured.sizeBytes = 0;
        writeFile(m_destination + "/a.mov", "12345");
        writeFile(m_destination + "/b.mov", "1");
        const auto conflicts = FileTransferService::detectConflicts(
            {TransferFileItem::assigned(a), TransferFileItem::assigned(unmeasured)}, m_destination);
        QCOMPARE(conflicts.size(), 2);
        QCOMPARE(conflicts[0].existingFileSize, 5);
        QCOMPARE(conflicts[0].resolution, ConflictResolution::overwrite);
        QCOMPARE(conflicts[1].resolvedSourceSize, contentOf("b.mov").size()); // the target's size
        QVERIFY(FileTransferService::detectConflicts({TransferFileItem::assigned(a)}, m_env->root() + "/empty").isEmpty());
    }

    void otherLibrariesFollowTheMove()
    {
        writeFile(m_destination + "/clip.mov", "moved");
        const QString libA = m_env->root() + "/A.fcpbundle", libB = m_env->root() + "/B.fcpbundle";
        StoredLibraryData a, b, self;
        const QString linkA = libA + "/E/Original Media/clip.mov", linkB = libB + "/E/Original Media/clip.mov";
        const QString linkSelf = m_media + "/clip.mov";
        for (const QString &link : {linkA, linkB, linkSelf}) {
            QDir().mkpath(QFileInfo(link).absolutePath());
            QVERIFY(QFile::link(m_external + "/clip.mov", link));
        }
        a.symbolicLinkFiles = QList<FCPMediaFile>{mediaFile(linkA, 5, m_external + "/clip.mov")};
        b.symbolicLinkFiles = QList<FCPMediaFile>{mediaFile(linkB, 5, m_external + "/./clip.mov"),
                                                  mediaFile(libB + "/E/Original Media/other.mov", 5, m_external + "/other.mov")};
        self.symbolicLinkFiles = QList<FCPMediaFile>{mediaFile(linkSelf, 5, m_external + "/clip.mov")};
        m_store->replaceAllLibraryData({{libA, a}, {libB, b}, {m_library, self}});
        FileTransferService service(*m_store, m_clock);
        const auto result = QCoro::waitFor(service.updateOtherLibrarySymlinks(
            {{m_external + "/clip.mov", m_destination + "/clip.mov"}}, m_library));
        QCOMPARE(result.updatedCount, 2);
        QCOMPARE(result.updatedByLibrary.size(), 2);
        QCOMPARE(platform::symbolicLinkDestination(linkA), m_destination + "/clip.mov");
        QCOMPARE(platform::symbolicLinkDestination(linkB), m_destination + "/clip.mov");
        QCOMPARE(platform::symbolicLinkDestination(linkSelf), m_external + "/clip.mov"); // the caller's own
        QVERIFY(result.failedByLibrary.isEmpty());

        // A link that cannot be turned is named, so that the caller marks it broken.
        StoredLibraryData c;
        const QString libC = m_env->root() + "/C.fcpbundle", linkC = libC + "/E/Original Media/clip.mov";
        QDir().mkpath(QFileInfo(linkC).absolutePath());
        QVERIFY(QFile::link(m_external + "/clip.mov", linkC));
        c.symbolicLinkFiles = QList<FCPMediaFile>{mediaFile(linkC, 5, m_external + "/clip.mov")};
        m_store->replaceAllLibraryData({{libC, c}});
        FCPMediaFile blocked = c.symbolicLinkFiles->first();
        {
            test::FaultPlan linkFails(platform::FileOperation::link, 1);
            const auto failedRun = QCoro::waitFor(service.updateOtherLibrarySymlinks(
                {{m_external + "/clip.mov", m_destination + "/clip.mov"}}, m_library));
            QCOMPARE(failedRun.updatedCount, 0);
            QCOMPARE(failedRun.failedByLibrary.value(libC), QList<QUuid>{blocked.id});
        }
        QVERIFY(QCoro::waitFor(service.updateOtherLibrarySymlinks({}, m_library)).updatedByLibrary.isEmpty());
    }

    // Another library's link to a moved file, however it spells the place
    // the file left; and after a cancellation the links left leading nowhere
    // are still named.
    void otherLibrariesFollowHoweverTheySpellTheFile_data()
    {
        QTest::addColumn<QString>("target");   // below the test root, as the other library stores it
        QTest::addColumn<bool>("sourceStays"); // a relocation: the old file is still there
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<bool>("updated");
        QTest::addColumn<bool>("reported");    // named among the links left behind
        QTest::newRow("the old path") << "ext/clip.mov" << false << false << true << false;
        QTest::newRow("through a linked folder") << "extLink/clip.mov" << false << false << true << false;
        QTest::newRow("through a linked folder, the source stays") << "extLink/clip.mov" << true << false << true << false;
        QTest::newRow("through a link to the file") << "ext/alias.mov" << false << false << true << false;
        QTest::newRow("a sibling folder sharing the name's start") << "ext 2/clip.mov" << false << false << false << false;
        QTest::newRow("a hard link, still leading to the file") << "ext/hard.mov" << false << false << false << false;
        QTest::newRow("cancelled, through a linked folder") << "extLink/clip.mov" << false << true << false << true;
        QTest::newRow("cancelled, the source stays") << "extLink/clip.mov" << true << true << false << false;
    }
    void otherLibrariesFollowHoweverTheySpellTheFile()
    {
        QFETCH(QString, target);
        QFETCH(bool, sourceStays);
        QFETCH(bool, cancelled);
        QFETCH(bool, updated);
        QFETCH(bool, reported);
        const QString old = m_external + "/clip.mov", moved = m_destination + "/clip.mov";
        writeFile(old, contentOf("clip"));
        writeFile(m_env->root() + "/ext 2/clip.mov", contentOf("other"));
        QVERIFY(QFile::link(m_external, m_env->root() + "/extLink"));
        QVERIFY(QFile::link("clip.mov", m_external + "/alias.mov"));
        QCOMPARE(::link(QFile::encodeName(old).constData(), QFile::encodeName(m_external + "/hard.mov").constData()), 0);
        if (sourceStays)
            QVERIFY(QFile::copy(old, moved));
        else
            QVERIFY(QFile::rename(old, moved));

        const QString libB = m_env->root() + "/B.fcpbundle", linkB = libB + "/E/Original Media/clip.mov";
        const QString stored = m_env->root() + "/" + target;
        QDir().mkpath(QFileInfo(linkB).absolutePath());
        QVERIFY(QFile::link(stored, linkB));
        StoredLibraryData b;
        b.symbolicLinkFiles = QList<FCPMediaFile>{mediaFile(linkB, 5, stored)};
        m_store->replaceAllLibraryData({{libB, b}});
        CancellationToken token;
        if (cancelled)
            token.cancel();
        FileTransferService service(*m_store, m_clock);
        const auto result = QCoro::waitFor(service.updateOtherLibrarySymlinks({{old, moved}}, m_library, token));
        QCOMPARE(result.updatedCount, updated ? 1 : 0);
        QCOMPARE(platform::symbolicLinkDestination(linkB), updated ? moved : stored);
        QCOMPARE(result.failedByLibrary.value(libB), reported ? QList<QUuid>{b.symbolicLinkFiles->first().id} : QList<QUuid>{});
    }

    void repointingAMissingReference_data()
    {
        QTest::addColumn<QString>("standing"); // what stands at the expected place
        QTest::addColumn<bool>("missingReference");
        QTest::addColumn<bool>("linked");
        QTest::newRow("nothing, folder missing") << "" << true << true;
        QTest::newRow("an old link") << "link" << true << true;
        QTest::newRow("a real file") << "file" << true << false;
        QTest::newRow("not a missing reference") << "" << false << false;
    }
    void repointingAMissingReference()
    {
        QFETCH(QString, standing);
        QFETCH(bool, missingReference);
        QFETCH(bool, linked);
        writeFile(m_external + "/found.mov", "found");
        FCPMediaFile file = mediaFile(m_library + "/New Event/Original Media/clip.mov", 5);
        file.isMissingReference = missingReference;
        if (missingReference)
            file.editMissing().missingReferenceExpectedRelativePath = QStringLiteral("New Event/Original Media/clip.mov");
        if (standing == "link") {
            QDir().mkpath(QFileInfo(file.url).absolutePath());
            QVERIFY(QFile::link("/nowhere", file.url));
        } else if (standing == "file") {
            writeFile(file.url, "real");
        }
        QCOMPARE(FileTransferService::repointLibrarySymlink(file, m_external + "/found.mov"), linked);
        if (linked)
            QCOMPARE(platform::symbolicLinkDestination(file.url), m_external + "/found.mov");
        if (standing == "file")
            QCOMPARE(read(file.url), QByteArray("real"));
    }

    // Each file meets its own fault in one run: the result names every file
    // once, in order, with how it ended; a cancel in the middle of a copy
    // leaves that file and the rest undone (their bytes where they were),
    // none of them failed.
    void theResultTellsHowEachFileEnded_data()
    {
        QTest::addColumn<TransferMode>("mode");
        QTest::addColumn<bool>("links");
        QTest::addColumn<QString>("faults"); // per file: ok, copyFault, repointed (meanwhile, by another program), cancel
        QTest::addColumn<QString>("outcomes");
        QTest::newRow("relocated links: one fails, one is rolled back")
            << TransferMode::relocate << true << "ok copyFault repointed ok" << "succeeded failed rolledBack succeeded";
        QTest::newRow("relocated originals: a cancel in the third copy")
            << TransferMode::relocate << false << "ok copyFault cancel ok" << "succeeded failed undone undone";
        QTest::newRow("backed-up links: a cancel in the last copy")
            << TransferMode::backup << true << "ok ok copyFault cancel" << "succeeded succeeded failed undone";
        QTest::newRow("moved originals: a cancel in the first copy")
            << TransferMode::move << false << "cancel ok ok" << "undone undone undone";
    }
    void theResultTellsHowEachFileEnded()
    {
        QFETCH(TransferMode, mode);
        QFETCH(bool, links);
        QFETCH(QString, faults);
        QFETCH(QString, outcomes);
        const QStringList fault = faults.split(u' ');
        QList<FCPMediaFile> files;
        QList<TransferFileItem> items;
        QHash<QString, QString> faultAt; // destination file -> its fault
        for (qsizetype i = 0; i < fault.size(); ++i) {
            files.append(makeItem(links, QStringLiteral("clip%1.mov").arg(i)));
            items.append(TransferFileItem::assigned(files.last()));
            faultAt.insert(m_destination + "/" + files.last().name, fault[i]);
        }
        writeFile(m_external + "/other.mov", "another program's file");
        CancellationToken cancel;
        FaultPlan plan;
        plan.setHook([&](const platform::FaultPoint &point) {
            if (point.operation != platform::FileOperation::copy || point.step != platform::FaultStep::open)
                return 0;
            const QString what = faultAt.value(point.path);
            if (what == "copyFault")
                return EIO;
            if (what == "cancel")
                cancel.cancel();
            if (what == "repointed") {
                const QString link = m_media + "/" + QFileInfo(point.path).fileName();
                QFile::remove(link);
                QFile::link(m_external + "/other.mov", link);
            }
            return 0;
        });
        FileTransferService service(*m_store, m_clock);
        const Run run = QCoro::waitFor(service.transferFiles(items, m_destination, mode, {}, {}, FileJobControl{cancel}));
        QList<QUuid> ids;
        for (const FCPMediaFile &file : std::as_const(files))
            ids.append(file.id);
        test::verifyJobShape(run, ids, outcomes);
        if (QTest::currentTestFailed())
            return;
        for (qsizetype i = 0; i < files.size(); ++i) {
            const FCPMediaFile &file = files[i];
            const FileJobItem &item = run.items[i];
            QCOMPARE(item.path, file.url);
            const QString copy = m_destination + "/" + file.name;
            const QString source = links ? m_external + "/" + file.name : file.url;
            switch (item.outcome) {
            case FileJobOutcome::succeeded:
                QCOMPARE(read(copy), contentOf(file.name));
                break;
            case FileJobOutcome::failed:
                QCOMPARE(item.error->code, FileJobErrorCode::copyFailed);
                QVERIFY(!QFile::exists(copy));
                QCOMPARE(read(source), contentOf(file.name));
                break;
            case FileJobOutcome::rolledBack:
                // The other program's link stays as it made it, and the copy went again.
                QCOMPARE(item.error->code, FileJobErrorCode::linkFailed);
                QCOMPARE(QFileInfo(file.url).symLinkTarget(), m_external + "/other.mov");
                QVERIFY(!QFile::exists(copy));
                QCOMPARE(read(source), contentOf(file.name));
                break;
            default: // undone: nothing of it moved
                QVERIFY(!QFile::exists(copy));
                QVERIFY(!platform::isSymbolicLink(source));
                QCOMPARE(read(source), contentOf(file.name));
                QCOMPARE(read(file.url), contentOf(file.name));
                break;
            }
        }
        QCOMPARE(partialLeftovers(m_env->root()), QStringList());
    }

private:
    using Run = FileTransferService::Run;

    FCPMediaFile makeItem(bool link, const QString &name, qint64 size = 1000)
    {
        if (!link) {
            writeFile(m_media + "/" + name, contentOf(name));
            return mediaFile(m_media + "/" + name, size);
        }
        writeFile(m_external + "/" + name, contentOf(name));
        QDir().mkpath(m_media);
        QFile::link(m_external + "/" + name, m_media + "/" + name);
        return mediaFile(m_media + "/" + name, size, m_external + "/" + name);
    }

    Run transfer(const QList<FCPMediaFile> &files, const QString &destination, TransferMode mode,
                 const QHash<QUuid, ConflictResolution> &choices = {}, FileTransferService::Callbacks callbacks = {},
                 FileJobControl job = {})
    {
        QList<TransferFileItem> items;
        for (const FCPMediaFile &file : files)
            items.append(TransferFileItem::assigned(file));
        FileTransferService service(*m_store, m_clock);
        return QCoro::waitFor(service.transferFiles(items, destination, mode, choices, callbacks, job));
    }

    // How many fault-seam steps one file's transfer asks, run once without failure.
    int countSteps(TransferMode mode, bool link, bool overwrite, bool crossVolumes)
    {
        init();
        const FCPMediaFile file = makeItem(link, "clip.mov");
        QHash<QUuid, ConflictResolution> choices;
        if (overwrite) {
            writeFile(m_destination + "/clip.mov", "older");
            choices.insert(file.id, ConflictResolution::overwrite);
        }
        FaultPlan counting;
        counting.setRenamesCrossVolumes(crossVolumes);
        transfer({file}, m_destination, mode, choices);
        const int steps = counting.steps();
        cleanup();
        return steps;
    }

    static bool setModified(const QString &path, const QDateTime &when)
    {
        QFile file(path);
        return file.open(QIODevice::ReadWrite) && file.setFileTime(when, QFileDevice::FileModificationTime);
    }

    test::FakeClock m_clock;
    P2RestartProfiler m_profiler{m_clock};
    std::unique_ptr<test::TestEnvironment> m_env;
    std::unique_ptr<FCPLibraryStorageManager> m_store;
    QString m_library, m_media, m_external, m_destination;
};

QTEST_GUILESS_MAIN(TestFileTransfer)
#include "tst_filetransfer.moc"
