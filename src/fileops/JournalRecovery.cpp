#include "fileops/JournalRecovery.h"

#include "core/Log.h"
#include "core/PathComponents.h"
#include "core/StoreFile.h"
#include "fileops/JournalEntryRecovery.h"
#include "fileops/JournalFile.h"
#include "model/UiText.h"
#include "platform/AtomicFile.h"
#include "platform/EntryRemoval.h"
#include "platform/ProcessIdentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace rc::JournalRecovery {
namespace {

const QString kTag = QStringLiteral("[FileOperationJournal]");
const QString kStoreTag = QStringLiteral("FileOperationJournal");

// The names the journal folder holds: "<UUID>.json" and "<UUID>.progress".
const QRegularExpression &journalName()
{
    static const QRegularExpression name(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.json$"));
    return name;
}

QString faultText(JournalFault fault)
{
    switch (fault) {
    case JournalFault::unreadable:
        return QStringLiteral("unreadable");
    case JournalFault::notAFile:
        return QStringLiteral("not a file");
    case JournalFault::tooLarge:
        return QStringLiteral("too large");
    case JournalFault::damaged:
        return QStringLiteral("damaged");
    case JournalFault::otherVersion:
        return QStringLiteral("of another version");
    }
    return {};
}

// Moved aside, byte for byte, with its progress file: out of every later
// recovery's way, and there for anyone who wants to look.
void keepAside(const QString &path, const QString &why, Result &result)
{
    logLine(QStringLiteral("⚠️ ") + kTag + QStringLiteral(" 저널을 쓰지 않고 보존함 (") + why + QStringLiteral("): ") + path);
    if (const std::optional<QString> kept = moveUnreadableFileAside(path, kStoreTag)) {
        result.keptAside.append(*kept);
        const QString progress = FileOperationJournal::progressPathOf(path);
        if (QFileInfo::exists(progress))
            (void)moveUnreadableFileAside(progress, kStoreTag);
    }
}

// A progress file whose plan is gone says nothing any more; only a regular
// file of that exact name goes.
void removeOrphanProgress(const QString &folder)
{
    static const QRegularExpression name(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.progress$"));
    for (const QString &progress : QDir(folder).entryList({QStringLiteral("*.progress")}, QDir::Files | QDir::Hidden)) {
        if (!name.match(progress).hasMatch())
            continue;
        const QString plan = pathInFolder(folder, progress.chopped(9) + QStringLiteral(".json"));
        if (QFileInfo(plan).exists() || QFileInfo(plan).isSymLink())
            continue;
        if (!FileOperationJournal::claim(plan))
            continue; // a journal of this process on its way
        QFile::remove(pathInFolder(folder, progress));
        FileOperationJournal::release(plan);
    }
}

void recoverJournal(const QString &path, const JournalFile &file, const JournalPlaces &places, Result &result)
{
    for (const JournalEntry &entry : file.entries) {
        QString why;
        if (!JournalEntryRecovery::namesOnlyKnownPlaces(entry, places, &why)) {
            if (!places.isComplete()) {
                logLine(QStringLiteral("⚠️ ") + kTag + QStringLiteral(" 저장소를 읽지 못해 저널을 판단할 수 없음: ") + path);
                result.unchecked.append(path);
                FileOperationJournal::release(path);
                return;
            }
            keepAside(path, QStringLiteral("알 수 없는 위치: ") + why, result);
            FileOperationJournal::release(path);
            return;
        }
    }
    ++result.journals;
    const bool legacy = file.version == JournalFile::kLegacyVersion;
    const std::optional<JournalProgress> progress =
        JournalProgress::read(FileOperationJournal::progressPathOf(path), !legacy);
    bool allEnded = true;
    for (qsizetype i = 0; i < file.entries.size(); ++i) {
        JournalEntry entry = file.entries[i];
        if (progress) {
            if (i < progress->doneBefore)
                entry.state = JournalEntry::State::done;
            else if (const auto state = progress->states.constFind(i); state != progress->states.cend())
                entry.state = *state;
        }
        const JournalEntryRecovery::Outcome outcome = JournalEntryRecovery::recover(entry, file.token);
        result.finished += outcome.finished && entry.state != JournalEntry::State::done ? 1 : 0;
        result.rolledBack += outcome.rolledBack ? 1 : 0;
        result.partialsRemoved += outcome.partials;
        for (const QString &volume : outcome.waitingFor)
            if (!result.waitingFor.contains(volume))
                result.waitingFor.append(volume);
        allEnded = allEnded && outcome.ended();
        if (JournalEntryRecovery::changedKindInLibrary(entry)) {
            const QString library = JournalEntryRecovery::libraryBundleHolding(JournalEntryRecovery::changedPlaceOf(entry));
            if (!library.isEmpty() && !result.changedLibraries.contains(library))
                result.changedLibraries.append(library);
        }
        if (outcome.moved) {
            result.moved.append({entry.source, entry.destination});
            if (entry.removesSource && !platform::entryExists(entry.source))
                result.movedAway.append(entry.source);
        }
    }
    if (allEnded) {
        result.settled.append(path); // claimed until settle()
    } else {
        result.waiting.append(path);
        FileOperationJournal::release(path);
    }
}

QString windowText(const Result &result)
{
    QStringList lines;
    if (result.finished + result.rolledBack > 0)
        lines.append(UiText::fromKey(QStringLiteral("file_operation_recovered %lld %lld"),
                                     {result.finished, result.rolledBack})
                         .text());
    for (const QString &volume : result.waitingFor)
        lines.append(UiText::format(QStringLiteral("file_operation_waiting_for_drive %@"), {volume}));
    if (!result.waiting.isEmpty() && result.waitingFor.isEmpty())
        lines.append(UiText::format(QStringLiteral("file_operation_not_finished"), {}));
    for (const QString &kept : result.keptAside)
        lines.append(UiText::format(QStringLiteral("file_operation_journal_kept_aside %@"), {kept}));
    if (!result.unchecked.isEmpty())
        lines.append(UiText::format(QStringLiteral("file_operation_journal_unchecked"), {}));
    return lines.join(QStringLiteral("\n\n"));
}

} // namespace

bool hasJournals(const QString &folder)
{
    return !QDir(folder).entryList({QStringLiteral("*.json"), QStringLiteral("*.progress")}, QDir::AllEntries | QDir::Hidden | QDir::System).isEmpty();
}

Result recover(const JournalPlaces &places, const QString &folder)
{
    Result result;
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.json")}, QDir::AllEntries | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QString path = pathInFolder(folder, name);
        // Ours (open, or being recovered): not a dead process's.
        if (!FileOperationJournal::claim(path))
            continue;
        if (!journalName().match(name).hasMatch()) {
            keepAside(path, QStringLiteral("이름"), result);
            FileOperationJournal::release(path);
            continue;
        }
        const JournalRead read = JournalFile::read(path);
        if (!read.file) {
            keepAside(path, faultText(*read.fault), result);
            FileOperationJournal::release(path);
            continue;
        }
        if (platform::processRuns(read.file->pid, read.file->boot, read.file->started)) {
            FileOperationJournal::release(path); // another copy's operation, still running
            continue;
        }
        recoverJournal(path, *read.file, places, result);
    }
    removeOrphanProgress(folder);
    if (!result.keptAside.isEmpty())
        (void)platform::syncFolder(folder);
    result.line = windowText(result);
    if (result.journals > 0)
        logLine(QStringLiteral("🩹 ") + kTag +
                QStringLiteral(" 중단된 작업 복구: 완료 %1, 되돌림 %2, 부분 사본 제거 %3, 대기 %4")
                    .arg(result.finished)
                    .arg(result.rolledBack)
                    .arg(result.partialsRemoved)
                    .arg(result.waiting.size()));
    return result;
}

void settle(const Result &result)
{
    QStringList folders;
    for (const QString &path : result.settled) {
        QFile::remove(path);
        QFile::remove(FileOperationJournal::progressPathOf(path));
        if (!folders.contains(parentFolderPath(path)))
            folders.append(parentFolderPath(path));
        FileOperationJournal::release(path);
    }
    for (const QString &folder : folders)
        (void)platform::syncFolder(folder);
}

} // namespace rc::JournalRecovery
