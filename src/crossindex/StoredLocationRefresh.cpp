#include "crossindex/StoredLocationRefresh.h"

#include "core/ReleaseOffMainThread.h"
#include "crossindex/FileDuplicationView.h"
#include "storage/FCPLibraryStorageManager.h"

#include <QPointer>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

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

bool hasFiles(const StoredLibraryData &record)
{
    return (record.originalFiles && !record.originalFiles->isEmpty())
           || (record.symbolicLinkFiles && !record.symbolicLinkFiles->isEmpty());
}

// The same file lists, known cheaply when they are the very lists read
// before (a record saved again with other files never shares them).
bool sameFileLists(const StoredLibraryData &a, const StoredLibraryData &b)
{
    const auto same = [](const std::optional<QList<FCPMediaFile>> &x, const std::optional<QList<FCPMediaFile>> &y) {
        return x.has_value() == y.has_value() && (!x || x->isSharedWith(*y));
    };
    return same(a.originalFiles, b.originalFiles) && same(a.symbolicLinkFiles, b.symbolicLinkFiles);
}

bool sameLocationMaps(const StoredLibraryData &a, const StoredLibraryData &b)
{
    return a.locationsByFileId.has_value() == b.locationsByFileId.has_value()
           && (!a.locationsByFileId || a.locationsByFileId->isSharedWith(*b.locationsByFileId));
}

// What the tracker says of one record's files, and whether that is what the
// record already holds (an empty answer counts as held: it never clears).
struct TrackerAnswer {
    QList<FileIdentityEntry> entries;
    QHash<QString, QList<FileLocation>> locations;
    bool held = false;
};

// Asked on a worker (the tracker's lookups take its own lock): a library of
// 10,000 files took the main thread about 20 ms to key and look up, and
// other main-thread work runs while the refresh waits for it.
QCoro::Task<TrackerAnswer> askTracker(StoredLibraryData record)
{
    QFuture<TrackerAnswer> asking = QtConcurrent::run([record = std::move(record)] {
        TrackerAnswer answer;
        answer.entries = identityEntries(record);
        if (const FileDuplicationView *tracker = fileDuplicationView())
            answer.locations = tracker->locationsForFiles(answer.entries);
        answer.held = answer.locations.isEmpty()
                      || answer.locations == record.locationsByFileId.value_or(QHash<QString, QList<FileLocation>>());
        return answer;
    });
    co_return co_await asking;
}

} // namespace

StoredLocationRefresh::StoredLocationRefresh(FCPLibraryStorageManager &libraryStore) : m_libraryStore(libraryStore)
{
}

QCoro::Task<> StoredLocationRefresh::refresh(QStringList libraryPaths)
{
    QPointer<StoredLocationRefresh> self(this);
    for (const QString &path : std::as_const(libraryPaths)) {
        for (int attempt = 0; attempt < kAttemptsPerLibrary; ++attempt) {
            const std::optional<StoredLibraryData> asked = m_libraryStore.libraryData(path);
            if (!asked || !hasFiles(*asked))
                break;
            TrackerAnswer answer = co_await askTracker(*asked);
            // The answer's tables are freed with the pool's copy, not here.
            const auto release = qScopeGuard([&answer] { releaseOffMainThread(std::move(answer)); });
            if (!self)
                co_return;

            // The record may have been replaced while the tracker answered
            // (the library analysed again): the locations go into the record
            // as it is now, never into the copy read before the wait.
            std::optional<StoredLibraryData> current = m_libraryStore.libraryData(path);
            if (!current)
                break; // removed meanwhile
            if (!sameFileLists(*current, *asked) && identityEntries(*current) != answer.entries)
                continue; // other files now: the answer is about the old ones
            const bool held = sameLocationMaps(*current, *asked)
                                  ? answer.held
                                  : answer.locations.isEmpty()
                                        || answer.locations
                                               == current->locationsByFileId.value_or(
                                                   QHash<QString, QList<FileLocation>>());
            if (held)
                break;
            current->version = 9;
            current->enrichmentVersion = 6;
            current->locationsByFileId = answer.locations;
            m_libraryStore.saveLibraryData(path, *current);
            break;
        }
    }
}

} // namespace rc
