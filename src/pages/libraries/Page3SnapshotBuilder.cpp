#include "pages/libraries/Page3SnapshotBuilder.h"

#include "core/FinderOrder.h"
#include "core/PathNormalizer.h"
#include "model/VolumeNames.h"
#include "pages/libraries/EventName.h"

#include <QCollatorSortKey>

#include <algorithm>
#include <vector>

namespace rc {

std::optional<QString> resolvedLinkTarget(const FCPMediaFile &file)
{
    if (!file.symlinkTarget)
        return std::nullopt;
    return resolveSymlinkDestinationPath(*file.symlinkTarget, file.url);
}

QString linkTargetDisplayFolder(const FCPMediaFile &link)
{
    const std::optional<QString> target = resolvedLinkTarget(link);
    if (!target)
        return {};
    const qsizetype slash = target->lastIndexOf(u'/');
    const QString folder = slash <= 0 ? QStringLiteral("/") : target->left(slash);
    return volumePrefixedDisplayPath(folder);
}

Page3PreprocessSnapshot makePage3PreprocessSnapshot(const QList<FCPMediaFile> &originalFiles,
                                                    const QList<FCPMediaFile> &linkFiles,
                                                    const QList<FCPEvent> &events, const QString &libraryName,
                                                    const QString &unknownLabel, const QDateTime &now)
{
    Page3PreprocessSnapshot snapshot;
    for (const FCPEvent &event : events)
        snapshot.eventPathMap.insert(event.url, event.name);
    const QStringList sortedEventPaths = eventPathsLongestFirst(snapshot.eventPathMap);

    // Kind, then name by precomputed keys: the same order as
    // mediaKindThenNameOrder, without a collator call per comparison.
    QList<FCPMediaFile> all = originalFiles + linkFiles;
    std::vector<std::pair<qsizetype, QCollatorSortKey>> order;
    order.reserve(size_t(all.size()));
    for (qsizetype i = 0; i < all.size(); ++i)
        order.emplace_back(i, finderSortKey(all.at(i).name));
    std::stable_sort(order.begin(), order.end(), [&](const auto &a, const auto &b) {
        const MediaKind kindA = all.at(a.first).mediaType, kindB = all.at(b.first).mediaType;
        if (kindA != kindB)
            return int(kindA) < int(kindB);
        return a.second.compare(b.second) < 0;
    });
    snapshot.flatFiles.reserve(all.size());
    for (const auto &[index, key] : order)
        snapshot.flatFiles.append(all.at(index));

    QHash<QString, qsizetype> groupIndex;
    QList<EventGroup> groups;
    snapshot.fileByID.reserve(snapshot.flatFiles.size());
    snapshot.fileEventNameMap.reserve(snapshot.flatFiles.size());
    snapshot.fileVolumeNameMap.reserve(snapshot.flatFiles.size());
    for (const FCPMediaFile &file : std::as_const(snapshot.flatFiles)) {
        const std::optional<QString> target = file.isSymlink ? resolvedLinkTarget(file) : std::nullopt;
        if (target)
            snapshot.symlinkDisplayPathMap.insert(file.id, linkTargetDisplayFolder(file));
        if (!file.isSymlink)
            snapshot.originalLibraryNameMap.insert(file.id, libraryName);
        snapshot.fileByID.insert(file.id, file);
        const QString event = eventName(file, snapshot.eventPathMap, sortedEventPaths, unknownLabel);
        snapshot.fileEventNameMap.insert(file.id, event);
        snapshot.fileVolumeNameMap.insert(file.id, volumeNameFromPath(target ? *target : file.url));
        auto found = groupIndex.constFind(event);
        if (found == groupIndex.cend()) {
            found = groupIndex.insert(event, groups.size());
            groups.append(EventGroup{event, event, {}});
        }
        groups[found.value()].files.append(file);
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const EventGroup &a, const EventGroup &b) { return finderCompare(a.eventName, b.eventName) < 0; });
    snapshot.groupedFiles = std::move(groups);
    snapshot.snapshotVersion = 2;
    snapshot.createdAt = now;
    return snapshot;
}

} // namespace rc
