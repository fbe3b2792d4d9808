#include "pages/management/Page3SnapshotBuilder.h"

#include "core/FinderOrder.h"
#include "core/ParallelMap.h"
#include "core/PathNormalizer.h"
#include "model/VolumeNames.h"
#include "platform/VolumeInfo.h"
#include "pages/management/EventName.h"

#include <QCollatorSortKey>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace rc {

std::optional<QString> resolvedLinkTarget(const FCPMediaFile &file)
{
    if (!file.symlinkTarget)
        return std::nullopt;
    return resolveSymlinkDestinationPath(*file.symlinkTarget, file.url);
}

QString linkTargetDisplayFolder(const FCPMediaFile &link, const QString &volumesFolder)
{
    const std::optional<QString> target = resolvedLinkTarget(link);
    if (!target)
        return {};
    const qsizetype slash = target->lastIndexOf(u'/');
    const QString folder = slash <= 0 ? QStringLiteral("/") : target->left(slash);
    return volumePrefixedDisplayPath(folder, volumesFolder);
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
    const QString volumesFolder = platform::volumeInfo().volumesFolder();

    // The originals then the links, read in place rather than joined into a
    // copy.
    const qsizetype originals = originalFiles.size();
    const qsizetype count = originals + linkFiles.size();
    const auto fileAt = [&](qsizetype i) -> const FCPMediaFile & {
        return i < originals ? originalFiles.at(i) : linkFiles.at(i - originals);
    };
    constexpr qsizetype kChunk = 4096;
    const qsizetype chunks = (count + kChunk - 1) / kChunk;
    const auto inChunks = [&](const std::function<void(qsizetype)> &body) {
        parallelFor(chunks, [&](qsizetype chunk) {
            const qsizetype end = std::min(count, (chunk + 1) * kChunk);
            for (qsizetype i = chunk * kChunk; i < end; ++i)
                body(i);
        });
    };

    // Kind, then name by precomputed keys: the same order as
    // mediaKindThenNameOrder, without a collator call per comparison.
    std::vector<std::optional<QCollatorSortKey>> keys(static_cast<size_t>(count));
    inChunks([&](qsizetype i) { keys[size_t(i)] = finderSortKey(fileAt(i).name); });
    std::vector<qsizetype> order(static_cast<size_t>(count));
    for (qsizetype i = 0; i < count; ++i)
        order[size_t(i)] = i;
    parallelStableSort(order, [&](qsizetype a, qsizetype b) {
        const MediaKind kindA = fileAt(a).mediaType, kindB = fileAt(b).mediaType;
        if (kindA != kindB)
            return int(kindA) < int(kindB);
        return keys[size_t(a)]->compare(*keys[size_t(b)]) < 0;
    });
    keys.clear();
    snapshot.flatFiles = parallelCopied<FCPMediaFile>(count, [&](qsizetype i) -> const FCPMediaFile & {
        return fileAt(order[size_t(i)]);
    });

    // The texts of each file, pure, computed in parallel.
    struct FileTexts {
        QString event;
        QString volume;
        std::optional<QString> displayFolder;
    };
    std::vector<FileTexts> texts(static_cast<size_t>(count));
    inChunks([&](qsizetype i) {
        const FCPMediaFile &file = snapshot.flatFiles.at(i);
        const std::optional<QString> target = file.isSymlink ? resolvedLinkTarget(file) : std::nullopt;
        FileTexts &out = texts[size_t(i)];
        out.event = eventName(file, snapshot.eventPathMap, sortedEventPaths, unknownLabel);
        out.volume = volumeNameFromPath(target ? *target : file.url, volumesFolder);
        if (target)
            out.displayFolder = linkTargetDisplayFolder(file, volumesFolder);
    });

    // Groups in the order their first file comes.
    QHash<QString, qsizetype> groupIndex;
    QList<EventGroup> groups;
    std::vector<std::vector<qsizetype>> groupMembers;
    for (qsizetype i = 0; i < count; ++i) {
        const QString &event = texts[size_t(i)].event;
        auto found = groupIndex.constFind(event);
        if (found == groupIndex.cend()) {
            found = groupIndex.insert(event, groups.size());
            groups.append(EventGroup{event, event, {}});
            groupMembers.emplace_back();
        }
        groupMembers[size_t(found.value())].push_back(i);
    }

    // Each map, and each group's list, is filled by one task in the files'
    // order (so a repeated id keeps its last file, as one pass would); the
    // tasks run side by side.
    const QList<FCPMediaFile> &flat = snapshot.flatFiles;
    const std::vector<std::function<void()>> fills{
        [&] {
            snapshot.fileByID.reserve(count);
            for (const FCPMediaFile &file : flat)
                snapshot.fileByID.insert(file.id, file);
        },
        [&] {
            snapshot.fileEventNameMap.reserve(count);
            for (qsizetype i = 0; i < count; ++i)
                snapshot.fileEventNameMap.insert(flat.at(i).id, texts[size_t(i)].event);
        },
        [&] {
            snapshot.fileVolumeNameMap.reserve(count);
            for (qsizetype i = 0; i < count; ++i)
                snapshot.fileVolumeNameMap.insert(flat.at(i).id, texts[size_t(i)].volume);
        },
        [&] {
            for (qsizetype i = 0; i < count; ++i) {
                if (texts[size_t(i)].displayFolder)
                    snapshot.symlinkDisplayPathMap.insert(flat.at(i).id, *texts[size_t(i)].displayFolder);
            }
        },
        [&] {
            for (const FCPMediaFile &file : flat) {
                if (!file.isSymlink)
                    snapshot.originalLibraryNameMap.insert(file.id, libraryName);
            }
        },
    };
    const qsizetype mapTasks = qsizetype(fills.size());
    EventGroup *const groupData = groups.data();
    parallelFor(mapTasks + groups.size(), [&](qsizetype task) {
        if (task < mapTasks) {
            fills[size_t(task)]();
            return;
        }
        const std::vector<qsizetype> &members = groupMembers[size_t(task - mapTasks)];
        groupData[task - mapTasks].files = parallelCopied<FCPMediaFile>(
            qsizetype(members.size()), [&](qsizetype i) -> const FCPMediaFile & { return flat.at(members[size_t(i)]); });
    });
    std::stable_sort(groups.begin(), groups.end(),
                     [](const EventGroup &a, const EventGroup &b) { return finderCompare(a.eventName, b.eventName) < 0; });
    snapshot.groupedFiles = std::move(groups);
    snapshot.snapshotVersion = 2;
    snapshot.createdAt = now;
    snapshot.mediaSignature = Page3PreprocessSnapshot::mediaListSignature(originalFiles, linkFiles);
    return snapshot;
}

} // namespace rc
