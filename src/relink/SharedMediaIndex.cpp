#include "relink/SharedMediaIndex.h"

#include "core/PathNormalizer.h"
#include "core/StandardizedPath.h"
#include "storage/GlobalFileMetadataCache.h"

#include <QSet>

namespace rc {
namespace {

template<typename Visit>
void walkFiles(const QList<MediaSubfolder> &subfolders, const Visit &visit)
{
    for (const MediaSubfolder &subfolder : subfolders) {
        for (const MediaFile &file : subfolder.files)
            visit(file);
        walkFiles(subfolder.subfolders, visit);
    }
}

template<typename Visit>
void walkUsableFolders(const QList<MediaFolder> &folders, const Visit &visit)
{
    for (const MediaFolder &folder : folders) {
        if (!folder.isAccessible || folder.isOffline)
            continue;
        for (const MediaFile &file : folder.files)
            visit(file);
        walkFiles(folder.subfolders, visit);
    }
}

// The copy-suffix pattern costs a regular-expression pass; a name without
// "(fcp" in any letter case cannot carry the suffix.
QString strippedLowerName(const QString &lowerName)
{
    if (!lowerName.contains(QLatin1String("(fcp")))
        return lowerName;
    return PathNormalizer::stripCopySuffix(lowerName);
}

} // namespace

qint64 cachedFileSize(const QString &path)
{
    const std::optional<StoredFileMetadata> record = GlobalFileMetadataCache::lookupRecord(standardizedPath(path));
    return record && record->sizeBytes > 0 ? record->sizeBytes : 0;
}

QStringList pathsNeedingStat(const QList<MediaFolder> &folders)
{
    QStringList paths;
    QSet<QString> seen;
    walkUsableFolders(folders, [&](const MediaFile &file) {
        if (file.sizeBytes > 0 || cachedFileSize(file.url) > 0 || seen.contains(file.url))
            return;
        seen.insert(file.url);
        paths.append(file.url);
    });
    return paths;
}

SharedMediaIndex buildSharedMediaIndex(const QList<MediaFolder> &folders, const QHash<QString, qint64> &sizesRead)
{
    SharedMediaIndex index;
    qsizetype count = 0;
    walkUsableFolders(folders, [&](const MediaFile &) { ++count; });
    // Sized once: growing three tables of 200,000 keys step by step rehashes
    // each of them about eighteen times.
    index.nameIndex.reserve(count);
    index.exactNameIndex.reserve(count);
    index.sizeTypeIndex.reserve(count);
    walkUsableFolders(folders, [&](const MediaFile &file) {
        qint64 size = file.sizeBytes;
        if (size <= 0)
            size = cachedFileSize(file.url);
        if (size <= 0)
            size = sizesRead.value(file.url, 0);
        // One shared text for both members: no path is copied per file.
        const IndexedFile entry{file.url, size > 0 ? size : 0, file.url, file.mediaType};
        // A name already in lower case is shared too, not copied.
        const QString lowerName = file.name.toLower();
        index.nameIndex[strippedLowerName(lowerName)].append(entry);
        index.exactNameIndex[lowerName].append(entry);
        if (entry.sizeBytes > 0)
            index.sizeTypeIndex[SizeTypeKey{entry.sizeBytes, entry.mediaType}].append(entry);
    });
    return index;
}

} // namespace rc
