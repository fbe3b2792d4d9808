#include "pages/libraries/Page3SnapshotBuilder.h"

#include "core/FinderOrder.h"
#include "core/ParallelMap.h"
#include "core/PathNormalizer.h"
#include "model/VolumeNames.h"
#include "pages/libraries/EventName.h"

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
    const QList<FCPMediaFile> all = originalFiles + linkFiles;
    const qsizetype count = all.size();
    constexpr qsizetype kChunk = 4096;
    const qsizetype chunks = (count + kChunk - 1) / kChunk;
    const auto inChunks = [&](const std::function<void(qsizetype)> &body) {
        parallelFor(chunks, [&](qsizetype chunk) {
            const qsizetype end = std::min(count, (chunk + 1) * kChunk);
            for (qsizetype i = chunk * kChunk; i < end; ++i)
                body(i);
        });
    };
    std::vector<std::optional<QCollatorSortKey>> keys(static_cast<size_t>(count));
    inChunks([&](qsizetype i) { keys[size_t(i)] = finderSortKey(all.at(i).name); });
    std::vector<qsizetype> order(static_cast<size_t>(count));
    for (qsizetype i = 0; i < count; ++i)
        order[size_t(i)] = i;
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const MediaKind kindA = all.at(a).mediaType, kindB = all.at(b).mediaType;
        if (kindA != kindB)
            return int(kindA) < int(kindB);
        return keys[size_t(a)]->compare(*keys[size_t(b)]) < 0;
    });
    snapshot.flatFiles.reserve(count);
    for (qsizetype index : order)
        snapshot.flatFiles.append(all.at(index));

    // The texts of each file, pure, computed in parallel; the maps are then
    // filled in one pass.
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
        out.volume = volumeNameFromPath(target ? *target : file.url);
        if (target)
            out.displayFolder = linkTargetDisplayFolder(file);
    });

    // Each map is its own container: the four are filled side by side.
    QList<EventGroup> groups;
    const std::function<void()> fills[] = {
        [&] {
            snapshot.fileByID.reserve(count);
            for (const FCPMediaFile &file : std::as_const(snapshot.flatFiles))
                snapshot.fileByID.insert(file.id, file);
        },
        [&] {
            snapshot.fileEventNameMap.reserve(count);
            for (qsizetype i = 0; i < count; ++i)
                snapshot.fileEventNameMap.insert(snapshot.flatFiles.at(i).id, texts[size_t(i)].event);
        },
        [&] {
            snapshot.fileVolumeNameMap.reserve(count);
            for (qsizetype i = 0; i < count; ++i)
                snapshot.fileVolumeNameMap.insert(snapshot.flatFiles.at(i).id, texts[size_t(i)].volume);
            for (qsizetype i = 0; i < count; ++i) {
                const FCPMediaFile &file = snapshot.flatFiles.at(i);
                if (texts[size_t(i)].displayFolder)
                    snapshot.symlinkDisplayPathMap.insert(file.id, *texts[size_t(i)].displayFolder);
                if (!file.isSymlink)
                    snapshot.originalLibraryNameMap.insert(file.id, libraryName);
            }
        },
        [&] {
            QHash<QString, qsizetype> groupIndex;
            for (qsizetype i = 0; i < count; ++i) {
                const QString &event = texts[size_t(i)].event;
                auto found = groupIndex.constFind(event);
                if (found == groupIndex.cend()) {
                    found = groupIndex.insert(event, groups.size());
                    groups.append(EventGroup{event, event, {}});
                }
                groups[found.value()].files.append(snapshot.flatFiles.at(i));
            }
        },
    };
    parallelFor(std::size(fills), [&](qsizetype job) { fills[job](); });
    std::stable_sort(groups.begin(), groups.end(),
                     [](const EventGroup &a, const EventGroup &b) { return finderCompare(a.eventName, b.eventName) < 0; });
    snapshot.groupedFiles = std::move(groups);
    snapshot.snapshotVersion = 2;
    snapshot.createdAt = now;
    return snapshot;
}

} // namespace rc
