#include "crossindex/ReverseIndexBuilder.h"

#include "core/ParallelMap.h"
#include "core/VolumePaths.h"

namespace rc::ReverseIndexBuilder {
namespace {

const QList<FCPMediaFile> &filesOf(const std::optional<QList<FCPMediaFile>> &files)
{
    static const QList<FCPMediaFile> none;
    return files ? *files : none;
}

MediaSourceReference referenceOf(const QString &libraryPath, const QString &libraryName, MatchType type,
                                 const FCPMediaFile &file)
{
    return MediaSourceReference{libraryPath, libraryName, type, file.name, file.sizeBytes, file.mediaType,
                                NLEType::finalCutPro};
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
    return fileName.toLower() + QChar(u'\0') + QString::number(sizeBytes);
}

LibraryContribution contribution(const QString &libraryPath, const StoredLibraryData &record,
                                 bool withReferencePairs)
{
    LibraryContribution c;
    c.libraryPath = libraryPath;
    c.files.originalFiles = record.originalFiles;
    c.files.symbolicLinkFiles = record.symbolicLinkFiles;
    const QString name = libraryDisplayName(libraryPath);
    const QList<FCPMediaFile> &originals = filesOf(record.originalFiles);
    const QList<FCPMediaFile> &links = filesOf(record.symbolicLinkFiles);

    c.nameSizePairs.reserve(originals.size() + links.size());
    for (const FCPMediaFile &f : originals)
        if (auto key = nameSizeKey(f.name, f.sizeBytes))
            c.nameSizePairs.append({*key, referenceOf(libraryPath, name, MatchType::original, f)});
    for (const FCPMediaFile &f : links)
        if (auto key = nameSizeKey(f.name, f.sizeBytes))
            c.nameSizePairs.append({*key, referenceOf(libraryPath, name, MatchType::symlink, f)});
    if (!withReferencePairs)
        return c;

    c.pathPairs.reserve(originals.size() + links.size());
    for (const FCPMediaFile &f : originals)
        c.pathPairs.append({f.url, referenceOf(libraryPath, name, MatchType::original, f)});
    for (const FCPMediaFile &f : links)
        if (f.symlinkTarget)
            c.pathPairs.append({*f.symlinkTarget, referenceOf(libraryPath, name, MatchType::symlink, f)});
    // One read block for the whole library rather than one per file.
    PathCacheQueue::shared().sync([&c] {
        for (const ReferencePair &pair : std::as_const(c.pathPairs))
            if (auto key = knownVolumeKey(pair.first); key && !key->isEmpty())
                c.volumeKeyPairs.append({*key, pair.second});
    });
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

QSet<QString> nameSizeKeys(const QHash<QString, StoredLibraryData> &libraries)
{
    QSet<QString> keys;
    for (const StoredLibraryData &record : libraries)
        keys.unite(nameSizeKeys(record));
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
