#include "analysis/FolderSide.h"

#include "core/PathComponents.h"
#include "core/UnicodeText.h"
#include "core/UsageKeys.h"
#include "core/VolumePaths.h"

namespace rc {

FolderSide FolderSide::make(const QStringList &paths, const QHash<QString, QString> &keysByPath)
{
    FolderSide side;
    side.pathByCanonical.reserve(paths.size());
    for (const QString &path : paths)
        side.pathByCanonical.insert(usagePathKey(path), path);
    side.keyToPath.reserve(keysByPath.size());
    for (auto it = keysByPath.cbegin(); it != keysByPath.cend(); ++it)
        side.keyToPath.insert(canonicalText(it.value()), it.key());
    return side;
}

void FolderSide::addReuseCandidates(const QList<MediaFile> &files)
{
    for (const MediaFile &file : files)
        if (file.sizeBytes >= 1)
            namesBySize.insert(file.sizeBytes,
                               canonicalText(file.url.mid(file.url.lastIndexOf(u'/') + 1).toLower()));
}

std::optional<QString> FolderSide::sharedReuseKey(const QString &libraryFileName, qint64 sizeBytes) const
{
    if (sizeBytes < 1)
        return std::nullopt;
    auto it = namesBySize.constFind(sizeBytes);
    if (it == namesBySize.cend())
        return std::nullopt;
    const QString lower = canonicalText(libraryFileName.toLower());
    for (; it != namesBySize.cend() && it.key() == sizeBytes; ++it)
        if (*it == lower)
            return reuseKey(libraryFileName, sizeBytes);
    return std::nullopt;
}

QSet<QString> sharedReuseKeys(const LibraryRecords &libraries, const FolderSide &side)
{
    QSet<QString> keys;
    for (const StoredLibraryData &record : libraries)
        for (const auto *list : {&record.originalFiles, &record.symbolicLinkFiles})
            if (*list)
                for (const FCPMediaFile &file : **list)
                    if (const std::optional<QString> key = side.sharedReuseKey(file.name, file.sizeBytes))
                        keys.insert(*key);
    return keys;
}

std::optional<QString> FolderSide::folderPath(const QString &libraryPath) const
{
    const auto it = pathByCanonical.constFind(usagePathKey(libraryPath));
    if (it != pathByCanonical.cend())
        return *it;
    return std::nullopt;
}

namespace {

std::optional<QString> folderPathByKey(const FolderSide &side, const QString &path, VolumeKeyResolver &keys)
{
    const std::optional<QString> key = keys.key(path);
    if (!key)
        return std::nullopt;
    const auto it = side.keyToPath.constFind(*key);
    if (it == side.keyToPath.cend())
        return std::nullopt;
    return *it;
}

} // namespace

std::optional<QString> FolderSide::originalFolderPath(const FCPMediaFile &original, VolumeKeyResolver &keys) const
{
    if (std::optional<QString> path = folderPath(original.url))
        return path;
    if (isInsideBundlePath(original.url))
        return std::nullopt;
    return folderPathByKey(*this, original.url, keys);
}

std::optional<QString> FolderSide::linkFolderPath(const FCPMediaFile &link, VolumeKeyResolver &keys) const
{
    const std::optional<QString> target = usageLinkTargetKey(link.symlinkTarget, link.url);
    if (!target)
        return std::nullopt;
    // A link at the folder file itself counts even without a volume name.
    if (std::optional<QString> path = folderPath(*target))
        return path;
    if (std::optional<QString> path = folderPathByKey(*this, *target, keys))
        return path;
    // Through a linked folder: the scan lists the file under the real one.
    const std::optional<QString> real = keys.realPath(*target);
    if (!real)
        return std::nullopt;
    if (std::optional<QString> path = folderPath(*real))
        return path;
    return folderPathByKey(*this, *real, keys);
}

} // namespace rc
