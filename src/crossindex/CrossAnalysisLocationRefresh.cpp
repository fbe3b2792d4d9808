// CrossAnalysisService: refreshing the known file locations stored with the
// libraries that use changed files.

#include "crossindex/CrossAnalysisService.h"

#include "core/Continuation.h"
#include "crossindex/FileDuplicationView.h"
#include "storage/FCPLibraryStorageManager.h"

namespace rc {
namespace {

// A record whose file list changed during the tracker's answer is asked
// about again; past this many tries the library waits for the next refresh.
constexpr int kAttemptsPerLibrary = 3;

// Originals first, then links, one entry per file.
QList<FileIdentityEntry> identityEntries(const StoredLibraryData &record)
{
    QList<FileIdentityEntry> entries;
    for (const auto *files : {&record.originalFiles, &record.symbolicLinkFiles})
        if (*files)
            for (const FCPMediaFile &file : **files)
                entries.append(FileIdentityEntry{file.id, FileIdentity{file.name, file.sizeBytes}, std::nullopt});
    return entries;
}

// The tracker is asked from the event loop, not from inside the caller's
// step: other main-thread work runs while the refresh waits for it.
QCoro::Task<QHash<QString, QList<FileLocation>>> askTracker(QList<FileIdentityEntry> entries)
{
    co_await suspendUntilResumed([](Continuation c) { c.resume(); });
    const FileDuplicationView *tracker = fileDuplicationView();
    if (!tracker || entries.isEmpty())
        co_return QHash<QString, QList<FileLocation>>();
    co_return tracker->locationsForFiles(entries);
}

} // namespace

QCoro::Task<> CrossAnalysisService::refreshStoredLibraryLocations(QStringList libraryPaths)
{
    QPointer<CrossAnalysisService> self(this);
    for (const QString &path : std::as_const(libraryPaths)) {
        for (int attempt = 0; attempt < kAttemptsPerLibrary; ++attempt) {
            const std::optional<StoredLibraryData> asked = libraryStore().libraryData(path);
            if (!asked)
                break;
            const QList<FileIdentityEntry> entries = identityEntries(*asked);
            if (entries.isEmpty())
                break;
            const QHash<QString, QList<FileLocation>> answer = co_await askTracker(entries);
            if (!self)
                co_return;

            // The record may have been replaced while the tracker answered
            // (the library analysed again): the locations go into the record
            // as it is now, never into the copy read before the wait.
            std::optional<StoredLibraryData> current = libraryStore().libraryData(path);
            if (!current)
                break; // removed meanwhile
            if (identityEntries(*current) != entries)
                continue; // other files now: the answer is about the old ones
            if (answer.isEmpty() || answer == current->locationsByFileId.value_or(QHash<QString, QList<FileLocation>>()))
                break;
            current->version = 9;
            current->enrichmentVersion = 6;
            current->locationsByFileId = answer;
            libraryStore().saveLibraryData(path, *current);
            break;
        }
    }
}

} // namespace rc
