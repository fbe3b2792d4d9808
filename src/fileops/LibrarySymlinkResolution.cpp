#include "fileops/LibrarySymlinkResolution.h"

#include "core/Chunked.h"
#include "core/ParallelMap.h"
#include "core/PathNormalizer.h"
#include "core/StandardizedPath.h"
#include "core/VolumePaths.h"
#include "fileops/OriginalExternalizer.h"
#include "library/FCPExpectedSizeIndex.h"
#include "platform/EntryIdentity.h"
#include "platform/MountedVolumes.h"
#include "platform/SymbolicLink.h"
#include "platform/VolumeInfo.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/GlobalFileMetadataCache.h"

#include <QFileInfo>

#include <algorithm>

namespace rc {

namespace LibrarySymlinkResolution {
namespace {

using Index = FCPMissingReferenceParser::ExpectedSizeIndex;

QString volumesPrefix() { return platform::volumeInfo().volumesFolder() + u'/'; }

QStringList roots(const MountedRoots &mounted) { return mounted ? *mounted : platform::mountedVolumeRoots(); }

FCPMediaFile hydrateFromTarget(const FCPMediaFile &entry, const QString &target)
{
    if (entry.sizeBytes != -1 || !entry.isSymlink)
        return entry;
    if (const auto cached = GlobalFileMetadataCache::lookupRecord(standardizedPath(target));
        cached && cached->sizeBytes >= 1)
        return entry.withUpdatedSize(cached->sizeBytes, cached->modificationDate);
    const auto attributes = platform::entryAttributes(target);
    if (!attributes)
        return entry;
    return entry.withUpdatedSize(attributes->size, QDateTime::fromMSecsSinceEpoch(attributes->modifiedMs, Qt::UTC));
}

FCPMediaFile hydrateFromExpectedMetadata(const FCPMediaFile &entry, const std::optional<Index> &index)
{
    if (entry.sizeBytes >= 1 || !entry.isSymlink || !index)
        return entry;
    const auto expected = FCPMissingReferenceParser::expectedMetadata(*index, entry.url);
    if (!expected || expected->sizeBytes < 1)
        return entry;
    return entry.withUpdatedSize(expected->sizeBytes,
                                 expected->modificationDate ? expected->modificationDate : entry.modificationDate);
}

struct Slot {
    QList<FCPMediaFile> hydrated;
    QList<QPair<QUuid, LinkResolutionState>> states;
    QList<QPair<QUuid, QString>> unmounted;
    qint64 healthy = 0;
};

LinkResolutionState existingState(const FCPMediaFile &entry, const QString &path)
{
    return rc::extensionMatchesMediaType(entry.mediaType, path) ? LinkResolutionState::healthy
                                                                           : LinkResolutionState::incompatible;
}

void resolveOne(const FCPMediaFile &input, bool refresh, const MountedVolumeIndex &volumes,
                const std::optional<Index> &index, Slot &slot)
{
    const auto add = [&](const FCPMediaFile &entry, LinkResolutionState state) {
        slot.hydrated.append(entry);
        slot.states.append({entry.id, state});
        if (state == LinkResolutionState::healthy)
            ++slot.healthy;
    };
    if (input.isMissingReference) {
        add(input, platform::existsFollowingLinks(input.url) ? LinkResolutionState::healthy : LinkResolutionState::missing);
        return;
    }
    FCPMediaFile entry = input;
    std::optional<QString> destination = entry.symlinkTarget;
    if (refresh) {
        if (const auto read = platform::symbolicLinkDestination(entry.url)) {
            if (read != entry.symlinkTarget) {
                entry = entry.withSymlinkTarget(*read);
                entry.isMissingReference = false;
            }
            destination = read;
        }
    }
    if (!destination || destination->isEmpty()) {
        add(entry, LinkResolutionState::ambiguous);
        return;
    }
    const QString absolute = resolveSymlinkDestinationPath(*destination, entry.url);
    if (platform::existsFollowingLinks(absolute)) {
        const LinkResolutionState state = existingState(entry, absolute);
        add(hydrateFromExpectedMetadata(hydrateFromTarget(entry, absolute), index), state);
        return;
    }
    const auto volume = platform::volumesFolderComponent(absolute);
    if (!volume) {
        add(hydrateFromExpectedMetadata(entry, index), LinkResolutionState::missing);
        return;
    }
    for (const QString &candidate : alternativeMountPaths(absolute, volumes)) {
        if (!platform::existsFollowingLinks(candidate))
            continue;
        const LinkResolutionState state = existingState(entry, candidate);
        add(hydrateFromExpectedMetadata(hydrateFromTarget(entry, candidate), index), state);
        return;
    }
    const bool present = !volume->isEmpty() &&
                         (platform::entryAttributes(volumesPrefix() + *volume).value_or(platform::EntryAttributes{}).isDirectory ||
                          !volumes.value(volume->toLower()).isEmpty() ||
                          !volumes.value(baseVolumeName(*volume).toLower()).isEmpty());
    if (volume->isEmpty() || present) {
        add(hydrateFromExpectedMetadata(entry, index), LinkResolutionState::missing);
        return;
    }
    slot.unmounted.append({entry.id, *volume});
    add(hydrateFromExpectedMetadata(entry, index), LinkResolutionState::unmounted);
}

} // namespace

QString baseVolumeName(const QString &name)
{
    const qsizetype dash = name.lastIndexOf(u'-');
    if (dash < 0)
        return name;
    const QString tail = name.mid(dash + 1);
    bool numeric = false;
    tail.toLongLong(&numeric);
    const bool plainDigits = !tail.isEmpty() && (tail[0].isDigit() || tail[0] == u'+' || tail[0] == u'-');
    return numeric && plainDigits ? name.left(dash) : name;
}

std::optional<VolumePath> parseVolumePath(const QString &path)
{
    const QString prefix = volumesPrefix();
    if (!path.startsWith(prefix))
        return std::nullopt;
    const QString rest = path.mid(prefix.size());
    const qsizetype slash = rest.indexOf(u'/');
    VolumePath out;
    out.volumeName = slash < 0 ? rest : rest.left(slash);
    out.relativePath = slash < 0 ? QString() : rest.mid(slash + 1);
    if (out.volumeName.isEmpty())
        return std::nullopt;
    out.mountRoot = prefix + out.volumeName;
    return out;
}

MountedVolumeIndex mountedVolumeIndex(const MountedRoots &mounted)
{
    MountedVolumeIndex index;
    for (const QString &root : roots(mounted)) {
        const QString path = standardizedPath(root);
        QStringList names;
        const QString last = QFileInfo(path).fileName();
        names << last << baseVolumeName(last);
        if (const auto name = cachedVolumeName(path))
            names << *name << baseVolumeName(*name);
        for (const QString &name : names)
            if (!name.isEmpty())
                index[name.toLower()].append(path);
    }
    return index;
}

QStringList alternativeMountPaths(const QString &path, const MountedVolumeIndex &index)
{
    const auto parsed = parseVolumePath(path);
    if (!parsed)
        return {};
    QStringList mounts = index.value(parsed->volumeName.toLower());
    mounts += index.value(baseVolumeName(parsed->volumeName).toLower());
    QStringList candidates;
    for (const QString &mount : mounts) {
        if (mount == parsed->mountRoot)
            continue;
        const QString candidate = parsed->relativePath.isEmpty() ? mount : mount + u'/' + parsed->relativePath;
        if (!candidates.contains(candidate))
            candidates.append(candidate);
    }
    return candidates;
}

SymlinkEnrichmentResult resolveLibrarySymlinks(const QList<FCPMediaFile> &entries,
                                               const std::optional<QString> &libraryPath, bool refreshLinks,
                                               int parallelism, const MountedRoots &mounted)
{
    SymlinkEnrichmentResult result;
    if (entries.isEmpty())
        return result;
    const MountedVolumeIndex volumes = mountedVolumeIndex(mounted);
    std::optional<Index> index;
    if (libraryPath) {
        Index built = FCPMissingReferenceParser::expectedSizeIndex(*libraryPath);
        if (!built.holdsNoSizes())
            index = std::move(built);
    }
    const qsizetype p = qMax(parallelism, 1);
    const qsizetype chunkSize = qMax<qsizetype>((entries.size() + p - 1) / p, 1);
    const QList<QList<FCPMediaFile>> chunks = chunked(entries, chunkSize);
    QList<Slot> chunkSlots(chunks.size());
    parallelFor(chunks.size(), [&](qsizetype i) {
        for (const FCPMediaFile &entry : chunks[i])
            resolveOne(entry, refreshLinks, volumes, index, chunkSlots[i]);
    });
    for (const Slot &slot : chunkSlots) {
        result.hydratedFiles += slot.hydrated;
        for (const auto &[id, state] : slot.states)
            result.resolution.stateById.insert(id, state);
        for (const auto &[id, name] : slot.unmounted)
            result.resolution.unmountedVolumeNames.insert(id, name);
        result.resolution.validCount += slot.healthy;
    }
    return result;
}

QSet<QString> mountedVolumeNames(const MountedRoots &mounted)
{
    QStringList standardized;
    for (const QString &root : roots(mounted))
        standardized.append(standardizedPath(root));
    return platform::volumeNamesOf(standardized);
}

LinkResolutionResult quickResolveLinkStates(const QList<FCPMediaFile> &entries, const QSet<QUuid> &brokenIds,
                                            const MountedRoots &mounted)
{
    LinkResolutionResult result;
    const QSet<QString> names = mountedVolumeNames(mounted);
    for (const FCPMediaFile &entry : entries) {
        QString path;
        if (entry.isMissingReference) {
            path = entry.url;
        } else if (!entry.symlinkTarget) {
            result.stateById.insert(entry.id, LinkResolutionState::ambiguous);
            continue;
        } else {
            path = resolveSymlinkDestinationPath(*entry.symlinkTarget, entry.url);
        }
        const auto volume = platform::volumesFolderComponent(path);
        LinkResolutionState state = brokenIds.contains(entry.id) ? LinkResolutionState::missing
                                                                 : LinkResolutionState::healthy;
        if (volume && !volume->isEmpty() && !names.contains(volume->toLower())) {
            state = LinkResolutionState::unmounted;
            result.unmountedVolumeNames.insert(entry.id, *volume);
        }
        result.stateById.insert(entry.id, state);
        if (state == LinkResolutionState::healthy)
            ++result.validCount;
    }
    return result;
}

QList<FCPMediaFile> hydrateSymlinkSizesFromCache(const QList<FCPMediaFile> &entries)
{
    QList<FCPMediaFile> out;
    out.reserve(entries.size());
    for (const FCPMediaFile &entry : entries) {
        if (entry.sizeBytes != -1 || !entry.isSymlink || !entry.symlinkTarget) {
            out.append(entry);
            continue;
        }
        const QString target = resolveSymlinkDestinationPath(*entry.symlinkTarget, entry.url);
        const auto cached = GlobalFileMetadataCache::lookupRecord(target);
        out.append(cached && cached->sizeBytes >= 1 ? entry.withUpdatedSize(cached->sizeBytes, cached->modificationDate)
                                                    : entry);
    }
    return out;
}

std::optional<QString> existingLinkTargetURL(const QString &linkPath)
{
    const std::optional<QString> destination = platform::symbolicLinkDestination(linkPath);
    if (!destination || destination->isEmpty())
        return std::nullopt;
    const QString path = resolveSymlinkDestinationPath(*destination, linkPath);
    if (!QFileInfo::exists(path))
        return std::nullopt;
    return path;
}

QSet<QUuid> brokenLinkIds(const QHash<QUuid, LinkResolutionState> &states)
{
    QSet<QUuid> ids;
    for (auto it = states.constBegin(); it != states.constEnd(); ++it)
        if (*it == LinkResolutionState::missing || *it == LinkResolutionState::incompatible ||
            *it == LinkResolutionState::ambiguous)
            ids.insert(it.key());
    return ids;
}

QSet<QUuid> unmountedLinkIds(const QHash<QUuid, LinkResolutionState> &states)
{
    QSet<QUuid> ids;
    for (auto it = states.constBegin(); it != states.constEnd(); ++it)
        if (*it == LinkResolutionState::unmounted)
            ids.insert(it.key());
    return ids;
}

LinkResolutionSummary tally(const QHash<QUuid, LinkResolutionState> &states)
{
    LinkResolutionSummary summary;
    for (LinkResolutionState state : states) {
        switch (state) {
        case LinkResolutionState::healthy:
            ++summary.healthyCount;
            break;
        case LinkResolutionState::unmounted:
            ++summary.unmountedCount;
            break;
        case LinkResolutionState::missing:
            ++summary.missingCount;
            break;
        case LinkResolutionState::incompatible:
            ++summary.incompatibleCount;
            break;
        case LinkResolutionState::ambiguous:
            ++summary.ambiguousCount;
            break;
        }
    }
    return summary;
}

void recordFileLocation(FCPLibraryStorageManager &store, const QString &libraryPath, const QUuid &entryId,
                        const QString &filePath, bool exists, const MountedRoots &mounted)
{
    recordFileLocations(store, libraryPath, {{entryId, filePath, exists}}, mounted);
}

void recordFileLocations(FCPLibraryStorageManager &store, const QString &libraryPath,
                         const QList<FileObservation> &observations, const MountedRoots &mounted)
{
    // The mount table is read only when some file is absent.
    const bool anyAbsent = std::any_of(observations.cbegin(), observations.cend(),
                                       [](const FileObservation &observation) { return !observation.exists; });
    recordFileLocations(store, libraryPath, observations, anyAbsent ? mountedVolumeNames(mounted) : QSet<QString>());
}

void recordFileLocations(FCPLibraryStorageManager &store, const QString &libraryPath,
                         const QList<FileObservation> &observations, const QSet<QString> &mountedNames)
{
    if (observations.isEmpty())
        return;
    auto record = store.libraryData(libraryPath);
    if (!record)
        return;
    QHash<QString, FileExistenceState> map = record->fileExistenceMap.value_or(QHash<QString, FileExistenceState>());
    QSet<QString> broken = record->brokenSymlinkIds.value_or(QSet<QString>());
    // A file looked at on its volume says the volume is there.
    QSet<QString> unmounted = record->unmountedVolumeSymlinkIds.value_or(QSet<QString>());
    bool changed = false;
    for (const FileObservation &observation : observations) {
        if (!observation.exists && !platform::isPathVolumeMounted(observation.filePath, mountedNames))
            continue;
        const QString key = standardizedPath(observation.filePath);
        const QString idText = observation.entryId.toString(QUuid::WithoutBraces).toUpper();
        const FileExistenceState state = observation.exists ? FileExistenceState::healthy : FileExistenceState::missing;
        if (map.value(key, FileExistenceState::unknown) == state && broken.contains(idText) == !observation.exists
            && !unmounted.contains(idText))
            continue;
        changed = true;
        map.insert(key, state);
        if (observation.exists)
            broken.remove(idText);
        else
            broken.insert(idText);
        if (unmounted.remove(idText) && record->unmountedVolumeNames)
            record->unmountedVolumeNames->remove(idText);
    }
    if (!changed)
        return;
    if (record->unmountedVolumeSymlinkIds)
        record->unmountedVolumeSymlinkIds = unmounted;
    record->version = 9;
    record->fileExistenceMap = map;
    record->brokenSymlinkIds = broken;
    store.saveLibraryData(libraryPath, *record);
}

} // namespace LibrarySymlinkResolution
} // namespace rc
