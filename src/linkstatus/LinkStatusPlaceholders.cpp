#include "linkstatus/LinkStatusPlaceholders.h"

#include "core/PathNormalizer.h"
#include "fileops/LibrarySymlinkResolution.h"
#include "model/FileSizeFormat.h"
#include "model/VolumeNames.h"
#include "relink/RelinkOrdering.h"
#include "relink/RelinkVolumes.h"

namespace rc {

QHash<QUuid, LinkResolutionState> resolutionStatesOf(const QList<FCPMediaFile> &links, const QSet<QUuid> &brokenIds,
                                                     const QSet<QUuid> &unmountedIds)
{
    QHash<QUuid, LinkResolutionState> states;
    for (const FCPMediaFile &link : links) {
        if (unmountedIds.contains(link.id))
            states.insert(link.id, LinkResolutionState::unmounted);
        else if (brokenIds.contains(link.id))
            states.insert(link.id, LinkResolutionState::missing);
        else
            states.insert(link.id, LinkResolutionState::healthy);
    }
    return states;
}

QHash<QUuid, LinkResolutionState> withBrokenReasons(const QList<FCPMediaFile> &links,
                                                    QHash<QUuid, LinkResolutionState> states)
{
    QList<FCPMediaFile> broken;
    for (const FCPMediaFile &link : links)
        if (states.value(link.id) == LinkResolutionState::missing && !link.isMissingReference)
            broken.append(link);
    if (broken.isEmpty())
        return states;
    const LinkResolutionResult read =
        LibrarySymlinkResolution::resolveLibrarySymlinks(broken, std::nullopt, false, 1).resolution;
    for (auto it = read.stateById.cbegin(); it != read.stateById.cend(); ++it)
        if (*it == LinkResolutionState::incompatible || *it == LinkResolutionState::ambiguous)
            states.insert(it.key(), *it);
    return states;
}

LinkStatusEntry makePlaceholderEntry(const FCPMediaFile &link, const QHash<QString, PlaceholderData> &placeholders,
                                     const QHash<QUuid, LinkResolutionState> &states)
{
    LinkStatusEntry row;
    row.id = link.id;
    row.file = link;
    row.resolutionState = states.value(link.id, LinkResolutionState::healthy);
    const auto placeholder = placeholders.constFind(link.id.toString(QUuid::WithoutBraces).toUpper());
    if (placeholder != placeholders.cend()) {
        row.currentTargetPath = placeholder->currentTargetPath;
        row.currentVolumeName = placeholder->currentVolumeName;
        row.resolvedSizeBytes = placeholder->resolvedSizeBytes;
        row.cachedRelativePath = placeholder->cachedRelativePath;
        row.cachedSizeString = placeholder->cachedSizeString;
        // A snapshot written before targets were resolved holds the link's
        // relative text.
        if (!row.currentTargetPath.isEmpty() && !row.currentTargetPath.startsWith(u'/')) {
            row.currentTargetPath = absoluteLinkDestination(row.currentTargetPath, link.url);
            row.currentVolumeName = volumeNameFromPath(row.currentTargetPath);
            row.cachedRelativePath = relativeFolderPath(row.currentTargetPath);
        }
        return row;
    }
    if (link.symlinkTarget && !link.symlinkTarget->isEmpty()) {
        row.currentTargetPath = absoluteLinkDestination(*link.symlinkTarget, link.url);
        row.currentVolumeName = volumeNameFromPath(row.currentTargetPath);
        row.cachedRelativePath = relativeFolderPath(row.currentTargetPath);
    }
    row.resolvedSizeBytes = link.sizeBytes;
    row.cachedSizeString = formatFileSize(link.sizeBytes, NoSizeText::emptyBelowOne);
    return row;
}

QList<LinkStatusEntry> buildPlaceholderEntries(const QList<FCPMediaFile> &links, const QList<FCPMediaFile> &originals,
                                               const QHash<QUuid, LinkResolutionState> &states,
                                               const QHash<QString, PlaceholderData> &placeholders,
                                               LibrarySortField field, LibrarySortDirection direction)
{
    QList<LinkStatusEntry> rows;
    rows.reserve(links.size() + originals.size());
    for (const FCPMediaFile &link : links)
        rows.append(makePlaceholderEntry(link, placeholders, states));
    for (const FCPMediaFile &original : originals) {
        LinkStatusEntry row;
        row.id = original.id;
        row.file = original;
        row.currentTargetPath = original.url;
        row.currentVolumeName = volumeNameFromPath(original.url);
        row.resolvedSizeBytes = original.sizeBytes;
        row.isOriginal = true;
        row.cachedRelativePath = relativeFolderPath(original.url);
        row.cachedSizeString = formatFileSize(original.sizeBytes, NoSizeText::emptyBelowOne);
        rows.append(row);
    }
    sortLinkStatusEntries(rows, field, direction);
    return rows;
}

} // namespace rc
