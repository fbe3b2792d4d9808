#include "bootstrap/LibraryEnrichmentRefresh.h"

#include "bootstrap/StartupRestoreServices.h"

#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace rc {
namespace {

QSet<QUuid> idsOf(const std::optional<QList<FCPMediaFile>> &files)
{
    QSet<QUuid> ids;
    if (files)
        for (const FCPMediaFile &file : *files)
            ids.insert(file.id);
    return ids;
}

struct Candidate {
    QString path;
    StoredLibraryData record;
};

QList<EnrichmentResult> examine(const StartupRestoreServices *services, const QList<Candidate> &candidates)
{
    QList<EnrichmentResult> results;
    for (const Candidate &candidate : candidates) {
        // Unreachable: examining would find nothing moved and stamp the
        // record as refreshed for good, so the links made meanwhile would
        // never be learnt. Left for the next start instead.
        if (!services->isLibraryReachable(candidate.path))
            continue;
        results.append({candidate.path, candidate.record, services->reclassifySymlinks(candidate.record)});
    }
    return results;
}

} // namespace

bool needsEnrichmentRefresh(const StoredLibraryData &record)
{
    return !record.enrichmentVersion || *record.enrichmentVersion < kCurrentEnrichmentVersion;
}

std::optional<StoredLibraryData> mergedAtSaveTime(const EnrichmentResult &result,
                                                  const std::optional<StoredLibraryData> &current)
{
    if (!current || !needsEnrichmentRefresh(*current))
        return std::nullopt;

    // The files that moved: originals of the examined record that the
    // refreshed copy no longer counts as originals.
    const QSet<QUuid> keptOriginals = idsOf(result.refreshed.record.originalFiles);
    QSet<QUuid> moved;
    for (const FCPMediaFile &file : result.examined.originalFiles.value_or(QList<FCPMediaFile>{}))
        if (!keptOriginals.contains(file.id))
            moved.insert(file.id);

    StoredLibraryData merged = *current;
    QList<FCPMediaFile> originals;
    QList<FCPMediaFile> links = current->symbolicLinkFiles.value_or(QList<FCPMediaFile>{});
    QSet<QUuid> linkIds = idsOf(current->symbolicLinkFiles);
    QSet<QUuid> movedHere;
    for (const FCPMediaFile &file : current->originalFiles.value_or(QList<FCPMediaFile>{})) {
        if (moved.contains(file.id))
            movedHere.insert(file.id);
        else
            originals.append(file);
    }
    // The link records in the order the reclassification appended them.
    for (const FCPMediaFile &link : result.refreshed.record.symbolicLinkFiles.value_or(QList<FCPMediaFile>{})) {
        if (!movedHere.contains(link.id) || linkIds.contains(link.id))
            continue;
        links.append(link);
        linkIds.insert(link.id);
    }
    merged.originalFiles = originals;
    merged.symbolicLinkFiles = links;
    merged.version = result.refreshed.record.version;
    merged.enrichmentVersion = result.refreshed.record.enrichmentVersion;
    return merged;
}

QCoro::Task<> refreshLibraryEnrichment(StartupRestoreServices &services)
{
    const StartupRestoreServices::Libraries libraries = co_await services.loadLibraries();
    QList<Candidate> candidates;
    for (auto it = libraries.cbegin(); it != libraries.cend(); ++it)
        if (needsEnrichmentRefresh(it.value()))
            candidates.append({it.key(), it.value()});
    if (candidates.isEmpty())
        co_return;

    const StartupRestoreServices *reader = &services;
    // Named before it is awaited (GCC 12 and lambda temporaries in co_await).
    QFuture<QList<EnrichmentResult>> examining =
        QtConcurrent::run([reader, candidates] { return examine(reader, candidates); });
    const QList<EnrichmentResult> results = co_await examining;

    QList<FileIdentity> identities;
    for (const EnrichmentResult &result : results)
        identities.append(result.refreshed.staleIdentities);
    if (!identities.isEmpty())
        co_await services.removeDuplicateIdentities(identities);

    for (const EnrichmentResult &result : results) {
        const std::optional<StoredLibraryData> merged =
            mergedAtSaveTime(result, services.currentLibraryRecord(result.libraryPath));
        if (merged)
            services.saveLibraryRecord(result.libraryPath, *merged);
    }
}

} // namespace rc
