#include "fileops/JournaledExternalize.h"

#include "fileops/FileOperationJournal.h"

#include <cerrno>

namespace rc {

ExternalizeResult externalizeOriginalJournaled(const QString &originalPath, const QString &candidatePath,
                                               qint64 expectedSize, MediaKind kind, bool allowDirectRemoval,
                                               const QString &tag, std::shared_ptr<FileOperationJournal> *kept)
{
    JournalEntry entry;
    entry.kind = JournalEntry::Kind::externalize;
    entry.source = originalPath;
    entry.destination = candidatePath;
    const auto journal = FileOperationJournal::open(QStringLiteral("externalize"), {entry});
    if (!journal) {
        ExternalizeResult refused;
        refused.kind = ExternalizeResult::Kind::trashFailed; // nothing changed
        refused.originalSize = expectedSize;
        refused.error = platform::fileOperationError(EIO, FileOperationJournal::folderPath());
        return refused;
    }
    ExternalizeSteps steps;
    steps.checked = [&journal](const QString &digest) { return journal->recordChecked(0, digest); };
    steps.trashed = [&journal](const QString &trashedPath) { (void)journal->recordTrashed(0, trashedPath); };
    // The set-aside original and the link made beside it carry the run's token.
    const auto hidden = journal->hiddenNames();
    ExternalizeResult result =
        externalizeOriginal(originalPath, candidatePath, expectedSize, kind, allowDirectRemoval, tag, steps);
    journal->markDone(0);
    journal->filesEnded();
    if (kept && result.outcome() == FileJobOutcome::succeeded)
        *kept = journal;
    else
        journal->close();
    return result;
}

} // namespace rc
