#include "linkstatus/LinkStatusEntryBuilder.h"

#include "core/PathNormalizer.h"
#include "core/PathContainment.h"
#include "core/StandardizedPath.h"
#include "core/VolumePaths.h"
#include "linkstatus/KnownLocations.h"
#include "linkstatus/LinkStatusPaths.h"
#include "model/FileSizeFormat.h"
#include "model/VolumeNames.h"
#include "relink/RelinkOrdering.h"
#include "relink/RelinkVolumes.h"

#include <QDateTime>
#include <QSet>

namespace rc {
namespace {

const QLatin1String kBundleInside(".fcpbundle/");

struct Found {
    QList<FileLocation> locations;
    QList<CandidateMatchingMode> modes;
};

FileLocation madeLocation(const QString &volume, const QString &path, const QDateTime &now)
{
    FileLocation location;
    location.volumeName = volume;
    location.volumeUUID = volume;
    location.absolutePath = path;
    location.isAvailable = true;
    location.lastSeen = now;
    return location;
}

bool outsideBundlesAndTrash(const QString &path)
{
    return !path.toLower().contains(kBundleInside) && !isTrashOrRecyclePath(path);
}

QList<FileLocation> knownCandidates(const QHash<QString, QList<FileLocation>> &known, const QString &key,
                                    const QString &lowerName)
{
    QList<FileLocation> kept;
    for (const FileLocation &location : locationsMatchingName(known.value(key), lowerName)) {
        if (location.isAvailable && outsideBundlesAndTrash(location.absolutePath))
            kept.append(location);
    }
    return kept;
}

// Index hits made locations: the size must match when `size` is at least 1,
// the hit must lie outside `bundle` (empty: no test) and on a named volume.
QList<FileLocation> indexCandidates(const QList<IndexedFile> &hits, qint64 size, const QString &bundle,
                                    const QDateTime &now)
{
    QList<FileLocation> kept;
    for (const IndexedFile &hit : hits) {
        if (size >= 1 && hit.sizeBytes != size)
            continue;
        if (!bundle.isEmpty()) {
            const QString lower = hit.path.toLower();
            if (isSameOrInside(lower, bundle))
                continue;
        }
        const std::optional<QString> volume = cachedVolumeName(hit.url);
        if (!volume)
            continue;
        const QString path = standardizedPath(hit.path);
        if (outsideBundlesAndTrash(path))
            kept.append(madeLocation(*volume, path, now));
    }
    return kept;
}

void append(Found &found, QSet<QString> &seen, const QList<FileLocation> &locations, CandidateMatchingMode mode)
{
    for (const FileLocation &location : locations) {
        if (seen.contains(location.absolutePath))
            continue;
        seen.insert(location.absolutePath);
        found.locations.append(location);
        found.modes.append(mode);
    }
}

Found withinMediaFolders(const Found &found, const QStringList &roots)
{
    if (roots.isEmpty())
        return found;
    Found kept;
    for (qsizetype i = 0; i < found.locations.size(); ++i) {
        const QString path = standardizedPath(found.locations[i].absolutePath);
        for (const QString &root : roots) {
            if (isSameOrInside(path, root)) {
                kept.locations.append(found.locations[i]);
                kept.modes.append(found.modes[i]);
                break;
            }
        }
    }
    return kept;
}

// The copies of a file of size `size` named `name`, passing over `seen`.
Found candidatesFor(const LinkStatusBuildInputs &inputs, const QString &name, qint64 size, const QString &bundle,
                    QSet<QString> &seen, bool searchWhenSizeUnknown, const QDateTime &now)
{
    Found found;
    const QString lowerName = name.toLower();
    if (size >= 1) {
        append(found, seen, knownCandidates(inputs.knownLocations, sizeKey(name, size), lowerName),
               CandidateMatchingMode::exactName);
        append(found, seen, indexCandidates(inputs.mediaIndex.exactNameIndex.value(lowerName), size, bundle, now),
               CandidateMatchingMode::exactName);
        const QString normalized = PathNormalizer::stripCopySuffix(name).toLower();
        append(found, seen, indexCandidates(inputs.mediaIndex.nameIndex.value(normalized), size, bundle, now),
               CandidateMatchingMode::normalizedName);
    } else if (searchWhenSizeUnknown) {
        append(found, seen, knownCandidates(inputs.knownLocations, nameOnlyKey(name), lowerName),
               CandidateMatchingMode::exactName);
        append(found, seen, indexCandidates(inputs.mediaIndex.exactNameIndex.value(lowerName), 0, bundle, now),
               CandidateMatchingMode::exactName);
    }
    return withinMediaFolders(found, inputs.mediaFolderRoots);
}

QString bundleOf(const QString &linkPath)
{
    const QString lower = linkPath.toLower();
    if (const qsizetype at = lower.indexOf(kBundleInside); at >= 0)
        return lower.left(at + kBundleInside.size() - 1);
    if (lower.endsWith(QLatin1String(".fcpbundle")))
        return lower;
    return {};
}

LinkStatusEntry linkRow(const LinkStatusBuildInputs &inputs, const FCPMediaFile &link, const QDateTime &now)
{
    LinkStatusEntry row;
    row.id = link.id;
    row.file = link;
    row.resolutionState = inputs.resolutionStates.value(link.id, LinkResolutionState::healthy);
    if (!link.symlinkTarget) {
        row.resolvedSizeBytes = link.sizeBytes;
        row.cachedSizeString = formatFileSize(link.sizeBytes, NoSizeText::emptyBelowOne);
        return row;
    }
    // A relative destination counts from the link's own folder.
    const QString target = absoluteLinkDestination(*link.symlinkTarget, link.url);
    const QString standardized = standardizedPath(target);
    const auto measured = inputs.measuredSizes.constFind(link.id);
    const qint64 size = measured != inputs.measuredSizes.cend() ? *measured : link.sizeBytes;
    QSet<QString> seen{standardized};
    Found found = candidatesFor(inputs, link.name, size, bundleOf(link.url), seen, true, now);
    found.locations.prepend(madeLocation(volumeNameFromPath(standardized), standardized, now));
    found.modes.prepend(CandidateMatchingMode::exactName);
    int current = 0;
    for (qsizetype i = 0; i < found.locations.size(); ++i) {
        if (found.locations[i].absolutePath == standardized) {
            current = int(i);
            break;
        }
    }
    row.currentTargetPath = target;
    row.currentVolumeName = volumeNameFromPath(target);
    row.allLocations = found.locations;
    row.allLocationModes = found.modes;
    row.currentLocationIndex = current;
    row.selectedLocationIndex = current;
    row.resolvedSizeBytes = size;
    row.cachedRelativePath = relativeFolderPath(target);
    row.cachedSizeString = formatFileSize(size, NoSizeText::emptyBelowOne);
    return row;
}

LinkStatusEntry originalRow(const LinkStatusBuildInputs &inputs, const FCPMediaFile &original, const QDateTime &now)
{
    const QString path = original.url;
    QSet<QString> seen{standardizedPath(path)};
    const Found found = candidatesFor(inputs, original.name, original.sizeBytes, QString(), seen, false, now);
    LinkStatusEntry row;
    row.id = original.id;
    row.file = original;
    row.currentTargetPath = path;
    row.currentVolumeName = volumeNameFromPath(path);
    row.allLocations = found.locations;
    row.allLocationModes = found.modes;
    row.resolvedSizeBytes = original.sizeBytes;
    row.isOriginal = true;
    row.cachedRelativePath = relativeFolderPath(path);
    row.cachedSizeString = formatFileSize(original.sizeBytes, NoSizeText::emptyBelowOne);
    return row;
}

} // namespace

QList<FileLocation> locationsMatchingName(const QList<FileLocation> &locations, const QString &lowerName)
{
    QList<FileLocation> matching;
    for (const FileLocation &location : locations) {
        const QString &path = location.absolutePath;
        if (path.mid(path.lastIndexOf(u'/') + 1).toLower() == lowerName)
            matching.append(location);
    }
    return matching;
}

QList<LinkStatusEntry> buildLinkStatusEntries(const LinkStatusBuildInputs &inputs)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<LinkStatusEntry> rows;
    rows.reserve(inputs.links.size() + inputs.originals.size());
    for (const FCPMediaFile &link : inputs.links)
        rows.append(linkRow(inputs, link, now));
    for (const FCPMediaFile &original : inputs.originals)
        rows.append(originalRow(inputs, original, now));
    sortLinkStatusEntries(rows, inputs.sortField, inputs.sortDirection);
    return rows;
}

} // namespace rc
