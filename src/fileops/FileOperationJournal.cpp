#include "fileops/FileOperationJournal.h"

#include "core/Log.h"
#include "core/PathComponents.h"
#include "core/Throttler.h"
#include "fileops/JournalFile.h"
#include "fileops/JournalLinks.h"
#include "platform/AtomicFile.h"
#include "platform/EntryIdentity.h"
#include "platform/EntryRemoval.h"
#include "platform/ProcessIdentity.h"
#include "platform/VolumeInfo.h"
#include "storage/StorageFacade.h"

#include <QDir>
#include <QFile>
#include <QFutureInterface>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QSet>
#include <QUuid>
#include <QWaitCondition>

#include <algorithm>

#include <unistd.h>

namespace rc {
namespace {

const QString kJournalTag = QStringLiteral("[FileOperationJournal]");

std::function<void(FileOperationJournal::Step, qsizetype)> &journalStepHook()
{
    static std::function<void(FileOperationJournal::Step, qsizetype)> hook;
    return hook;
}

// The journals this process has open or is recovering: never taken for a
// dead process's.
QMutex &claimsLock()
{
    static QMutex lock;
    return lock;
}
QSet<QString> &claimedJournals()
{
    static QSet<QString> paths;
    return paths;
}

// The hold a recovery puts on new operations. Guarded by its own lock.
struct RecoveryGate {
    QMutex lock;
    QWaitCondition opened;
    int holds = 0;
    QFutureInterface<void> released; // finished while no hold is on
};
RecoveryGate &recoveryGate()
{
    static RecoveryGate *gate = [] {
        auto *made = new RecoveryGate; // lives as long as the process: workers may wait on it at exit
        made->released.reportStarted();
        made->released.reportFinished();
        return made;
    }();
    return *gate;
}

void waitWhileHeld()
{
    RecoveryGate &gate = recoveryGate();
    QMutexLocker lock(&gate.lock);
    while (gate.holds > 0)
        gate.opened.wait(&gate.lock);
}

// The mounts the entry's paths lie on, so that a recovery can tell a drive
// that went (or another one mounted at its place) from one that is there.
void recordMounts(JournalEntry &entry)
{
    QStringList paths{entry.source, entry.destination, entry.temporary};
    for (const JournalEntry::Link &link : entry.links)
        paths.append(link.path);
    for (const QString &path : paths) {
        const std::optional<platform::MountPlace> mount = platform::volumeInfo().mountPlaceOf(path);
        if (!mount || mount->root == u'/')
            continue;
        if (std::ranges::any_of(entry.mounts, [&](const JournalEntry::Mount &known) { return known.root == mount->root; }))
            continue;
        const QString name = platform::volumeInfo().volumeName(mount->root).value_or(lastPathComponent(mount->root));
        const QString identity = platform::volumeInfo().fileSystemIdentity(mount->root).value_or(QString());
        entry.mounts.append({mount->root, mount->device, name, identity});
    }
}

QString newToken()
{
    return QString::number(QRandomGenerator::system()->generate() | 0x10000000u, 16).right(8);
}

} // namespace

QString FileOperationJournal::folderPath() { return storageFileURL(QStringLiteral("file_operation_journals")); }

QString FileOperationJournal::progressPathOf(const QString &journalPath)
{
    return journalPath.left(journalPath.size() - 5) + QStringLiteral(".progress");
}

void FileOperationJournal::holdNewOperations()
{
    RecoveryGate &gate = recoveryGate();
    QMutexLocker lock(&gate.lock);
    if (gate.holds++ == 0) {
        gate.released = QFutureInterface<void>();
        gate.released.reportStarted();
    }
}

void FileOperationJournal::releaseNewOperations()
{
    RecoveryGate &gate = recoveryGate();
    QMutexLocker lock(&gate.lock);
    if (gate.holds == 0 || --gate.holds > 0)
        return;
    gate.released.reportFinished();
    gate.opened.wakeAll();
}

QFuture<void> FileOperationJournal::whenRecoveryEnds()
{
    RecoveryGate &gate = recoveryGate();
    QMutexLocker lock(&gate.lock);
    return gate.released.future();
}

bool FileOperationJournal::claim(const QString &path)
{
    QMutexLocker lock(&claimsLock());
    if (claimedJournals().contains(path))
        return false;
    claimedJournals().insert(path);
    return true;
}

void FileOperationJournal::release(const QString &path)
{
    QMutexLocker lock(&claimsLock());
    claimedJournals().remove(path);
}

std::shared_ptr<FileOperationJournal> FileOperationJournal::open(QString operation, QList<JournalEntry> entries,
                                                                 QString folder)
{
    waitWhileHeld();
    // During a factory reset nothing writes into the storage folder, nor
    // makes it again: no operation starts then.
    if (globalFactoryResetInProgress() || !QDir().mkpath(folder)) {
        logLine(QStringLiteral("⚠️ ") + kJournalTag + QStringLiteral(" 저널 폴더를 만들 수 없음: ") + folder);
        return nullptr;
    }
    std::shared_ptr<FileOperationJournal> journal(new FileOperationJournal);
    journal->m_path = pathInFolder(folder, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".json"));
    journal->m_operation = std::move(operation);
    journal->m_token = newToken();
    // What a file found where the source has gone must hold, should the
    // source be gone by the time a recovery looks.
    for (JournalEntry &entry : entries) {
        if (entry.sourceSize < 0)
            if (const auto attributes = platform::entryAttributes(entry.source); attributes && attributes->isRegularFile)
                entry.sourceSize = attributes->size;
        recordMounts(entry);
    }
    journal->m_entries = std::move(entries);
    for (qsizetype i = 0; i < journal->m_entries.size(); ++i)
        journal->m_bySource.insert(journal->m_entries[i].source, i);
    claim(journal->m_path);
    {
        QMutexLocker lock(&journal->m_lock);
        if (!journal->writeLocked()) {
            journal->m_closed = true;
            release(journal->m_path);
            return nullptr;
        }
    }
    journal->m_runningId = RunningOperations::shared().add(journal->m_abort);
    if (const auto &hook = journalStepHook())
        hook(Step::opened, -1);
    return journal;
}

FileOperationJournal::FileOperationJournal() : m_progressWrites(std::make_unique<Throttler>(std::chrono::seconds(1))) {}

FileOperationJournal::~FileOperationJournal() { close(); }

// The plan (every file, what it names) is written once; each file's end
// then rewrites only the small progress file beside it: how many files from
// the start have ended, and the state of those after them that moved on, so
// that a run of many files does not write its whole plan again per file.
bool FileOperationJournal::writeLocked()
{
    JournalFile file;
    file.token = m_token;
    file.operation = m_operation;
    file.pid = qint64(::getpid());
    file.boot = platform::bootId();
    file.started = platform::processStartTime(::getpid());
    file.entries = m_entries;
    return writeDurably(m_path, file.encoded());
}

bool FileOperationJournal::writeProgressLocked()
{
    while (m_doneBefore < m_entries.size() && m_entries[m_doneBefore].state == JournalEntry::State::done)
        ++m_doneBefore;
    JournalProgress progress;
    progress.doneBefore = m_doneBefore;
    for (qsizetype i = m_doneBefore; i < m_entries.size(); ++i)
        if (m_entries[i].state != JournalEntry::State::pending)
            progress.states.insert(i, m_entries[i].state);
    return writeDurably(progressPathOf(m_path), progress.encoded());
}

bool FileOperationJournal::writeDurably(const QString &path, const QByteArray &text)
{
    platform::AtomicFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) < 0 || !file.commit()) {
        logLine(QStringLiteral("⚠️ ") + kJournalTag + QStringLiteral(" 저널 기록 실패: ") + file.errorString());
        return false;
    }
    return true;
}

qsizetype FileOperationJournal::indexOf(const QString &source) const
{
    QMutexLocker lock(&m_lock);
    return m_bySource.value(source, -1);
}

JournalEntry FileOperationJournal::entry(qsizetype index) const
{
    QMutexLocker lock(&m_lock);
    return index >= 0 && index < m_entries.size() ? m_entries[index] : JournalEntry{};
}

void FileOperationJournal::setState(qsizetype index, JournalEntry::State state, Step step)
{
    {
        QMutexLocker lock(&m_lock);
        if (m_closed || index < 0 || index >= m_entries.size())
            return;
        m_entries[index].state = state;
        // Recovery tells a placed file from one still on its way by the disk
        // itself (its source gone, or the same bytes at both places), and
        // a finished file from one to finish the same way: the progress
        // only spares it that look, so it is written at a file's end at most
        // once a second (each write costs two syncs; a run of renames within
        // one volume went 50 times slower with one per file). A write that
        // fails or is not made leaves the earlier state on the disk, which
        // recovery reads with the disk as it finds it.
        if (state == JournalEntry::State::done && m_progressWrites->admit())
            writeProgressLocked();
    }
    if (const auto &hook = journalStepHook())
        hook(step, index);
}

void FileOperationJournal::markPlaced(qsizetype index) { setState(index, JournalEntry::State::placed, Step::placed); }

int FileOperationJournal::repointLinks(qsizetype index, const QString &logTag)
{
    if (index < 0)
        return 0;
    const int turned = repointEntryLinks(entry(index), logTag);
    setState(index, JournalEntry::State::repointed, Step::repointed);
    return turned;
}

void FileOperationJournal::markDone(qsizetype index) { setState(index, JournalEntry::State::done, Step::done); }

bool FileOperationJournal::recordChecked(qsizetype index, const QString &digest)
{
    QMutexLocker lock(&m_lock);
    if (m_closed || index < 0 || index >= m_entries.size())
        return false;
    m_entries[index].checkedDigest = digest;
    return writeLocked();
}

bool FileOperationJournal::recordTrashed(qsizetype index, const QString &trashedPath)
{
    QMutexLocker lock(&m_lock);
    if (m_closed || index < 0 || index >= m_entries.size())
        return false;
    m_entries[index].trashedPath = trashedPath;
    return writeLocked();
}

void FileOperationJournal::filesEnded()
{
    {
        QMutexLocker lock(&m_lock);
        if (m_closed || m_filesEnded)
            return;
        m_filesEnded = true;
    }
    if (const auto &hook = journalStepHook())
        hook(Step::filesEnded, -1);
}

void FileOperationJournal::close()
{
    {
        QMutexLocker lock(&m_lock);
        if (m_closed)
            return;
        m_closed = true;
    }
    if (const auto &hook = journalStepHook())
        hook(Step::closing, -1);
    // The journal's own files, not the user's: no fault seam asked.
    QFile::remove(m_path);
    QFile::remove(progressPathOf(m_path));
    (void)platform::syncFolder(parentFolderPath(m_path));
    release(m_path);
    RunningOperations::shared().remove(m_runningId);
}

void FileOperationJournal::leaveForRecovery()
{
    {
        QMutexLocker lock(&m_lock);
        if (m_closed)
            return;
        m_closed = true;
    }
    release(m_path);
    RunningOperations::shared().remove(m_runningId);
}

void FileOperationJournal::setStepHookForTesting(std::function<void(Step, qsizetype)> hook)
{
    journalStepHook() = std::move(hook);
}

} // namespace rc
