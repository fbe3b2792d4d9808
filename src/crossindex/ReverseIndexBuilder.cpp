#include "crossindex/ReverseIndexBuilder.h"

#include "core/ParallelMap.h"
#include "core/RealFolderPaths.h"
#include "core/UsageKeys.h"
#include "core/VolumePaths.h"

namespace rc::ReverseIndexBuilder {
namespace {

const QList<FCPMediaFile> &filesOf(const std::optional<QList<FCPMediaFile>> &files)
{
    static const QList<FCPMediaFile> none;
    return files ? *files : none;
}

// The file's reference as the list of one that all its pairs share.
QList<MediaSourceReference> referenceOf(const QString &libraryPath, const QString &libraryName, MatchType type,
                                        const FCPMediaFile &file)
{
    return {MediaSourceReference{libraryPath, libraryName, type, file.name, file.sizeBytes, file.mediaType,
                                 NLEType::finalCutPro}};
}

} // namespace

QString libraryDisplayName(const QString &libraryPath)
{
    QString last = libraryPath;
    while (last.size() > 1 && last.endsWith(u'/'))
        last.chop(1);
    last = last.section(u'/', -1);
    const qsizetype dot = last.lastIndexOf(u'.');
    return dot > 0 ? last.left(dot) : last;
}

std::optional<QString> nameSizeKey(const QString &fileName, qint64 sizeBytes)
{
    if (sizeBytes <= 0)
        return std::nullopt;
    return usageNameSizeKey(fileName, sizeBytes);
}

LibraryContribution contribution(const QString &libraryPath, const StoredLibraryData &record,
                                 bool withVolumeKeys)
{
    LibraryContribution c;
    c.libraryPath = libraryPath;
    c.files.originalFiles = record.originalFiles;
    c.files.symbolicLinkFiles = record.symbolicLinkFiles;
    const QString name = libraryDisplayName(libraryPath);
    const QList<FCPMediaFile> &originals = filesOf(record.originalFiles);
    const QList<FCPMediaFile> &links = filesOf(record.symbolicLinkFiles);

    // Each file's reference is made once, and shared by its pairs.
    QList<QList<MediaSourceReference>> references;
    references.reserve(originals.size() + links.size());
    for (const FCPMediaFile &f : originals)
        references.append(referenceOf(libraryPath, name, MatchType::original, f));
    for (const FCPMediaFile &f : links)
        references.append(referenceOf(libraryPath, name, MatchType::symlink, f));
    const auto fileAt = [&](qsizetype i) -> const FCPMediaFile & {
        return i < originals.size() ? originals.at(i) : links.at(i - originals.size());
    };

    c.nameSizePairs.reserve(references.size());
    for (qsizetype i = 0; i < references.size(); ++i)
        if (auto digest = NameSizeIndex::digestOf(fileAt(i).name, fileAt(i).sizeBytes))
            c.nameSizePairs.append({*digest, references.at(i)});

    c.pathPairs.reserve(references.size());
    for (qsizetype i = 0; i < originals.size(); ++i)
        c.pathPairs.append({usagePathKey(originals.at(i).url), references.at(i)});
    RealFolderPaths realFolders;
    for (qsizetype i = 0; i < links.size(); ++i) {
        const FCPMediaFile &f = links.at(i);
        const std::optional<QString> target = usageLinkTargetKey(f.symlinkTarget, f.url);
        if (!target)
            continue;
        const QList<MediaSourceReference> &reference = references.at(originals.size() + i);
        c.pathPairs.append({*target, reference});
        // Through a linked folder the file is also asked about under the
        // real folder's path (a folder scan's spelling).
        if (const std::optional<QString> real = realFolders.realPath(*target))
            c.pathPairs.append({usagePathKey(*real), reference});
    }
    if (!withVolumeKeys)
        return c;
    // One read block for the whole library rather than one per file.
    QStringList uncached;
    QList<qsizetype> uncachedPairs;
    PathCacheQueue::shared().sync([&] {
        for (qsizetype i = 0; i < c.pathPairs.size(); ++i) {
            const ReferencePair &pair = c.pathPairs.at(i);
            const CachedVolumeKey cached = cachedVolumeKey(pair.first);
            if (cached.state == CachedVolumeKey::State::cachedKey && !cached.key.isEmpty())
                c.volumeKeyPairs.append({cached.key, pair.shared});
            else if (cached.state == CachedVolumeKey::State::notCached) {
                uncached.append(pair.first);
                uncachedPairs.append(i);
            }
        }
    });
    if (uncached.isEmpty())
        return c;
    // Without the key the stored analyses would call unused a file of a
    // second mount point that the deletion refuses.
    const QList<QString> keys = volumeKeysInOrder(uncached);
    for (qsizetype i = 0; i < keys.size(); ++i)
        if (!keys.at(i).isNull())
            c.volumeKeyPairs.append({keys.at(i), c.pathPairs.at(uncachedPairs.at(i)).shared});
    return c;
}

QSet<QString> nameSizeKeys(const StoredLibraryData &record)
{
    QSet<QString> keys;
    for (const auto *files : {&record.originalFiles, &record.symbolicLinkFiles})
        for (const FCPMediaFile &f : filesOf(*files))
            if (auto key = nameSizeKey(f.name, f.sizeBytes))
                keys.insert(*key);
    return keys;
}

ReverseIndexData build(const QHash<QString, StoredLibraryData> &libraries)
{
    // The libraries' pairs are independent: made side by side, then merged
    // in the dictionary's order.
    const QStringList paths = libraries.keys();
    const QList<LibraryContribution> parts =
        parallelMapped(paths, [&libraries](const QString &path) {
            return contribution(path, libraries.value(path));
        });
    return ReverseIndexData::fromContributions(parts);
}

} // namespace rc::ReverseIndexBuilder
