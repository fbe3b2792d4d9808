#include "analysis/FolderTreeRescan.h"

#include "core/MediaExtensions.h"
#include "core/PathContainment.h"
#include "model/FileSizeFormat.h"
#include "platform/SymbolicLink.h"

#include <QFileInfo>

namespace rc {
namespace {

bool goneOrLink(const QString &path)
{
    return platform::isSymbolicLink(path) || !QFileInfo::exists(path);
}

} // namespace

QList<MediaFile> FolderTreeRescan::mergeCachedFilesWithDisk(const QList<MediaFile> &saved,
                                                            const QList<MediaFile> &changed, bool prune)
{
    QHash<QString, qsizetype> changedIndex;
    for (qsizetype i = 0; i < changed.size(); ++i)
        changedIndex.insert(changed[i].url, i);
    QList<MediaFile> merged;
    QSet<QString> seen;
    for (const MediaFile &file : saved) {
        const auto it = changedIndex.constFind(file.url);
        const MediaFile &chosen = it != changedIndex.cend() ? changed[*it] : file;
        if (prune && goneOrLink(chosen.url))
            continue;
        seen.insert(file.url);
        merged.append(chosen);
    }
    for (const MediaFile &file : changed)
        if (!seen.contains(file.url) && !(prune && goneOrLink(file.url)))
            merged.append(file);
    return merged;
}

QList<MediaSubfolder> FolderTreeRescan::restoreSubfolderTree(const QList<MediaSubfolder> &saved,
                                                             const QList<MediaSubfolder> &changed, bool prune)
{
    QHash<QString, qsizetype> changedIndex;
    for (qsizetype i = 0; i < changed.size(); ++i)
        changedIndex.insert(changed[i].url, i);
    QList<MediaSubfolder> merged;
    QSet<QString> seen;
    for (const MediaSubfolder &sub : saved) {
        seen.insert(sub.url);
        if (prune && goneOrLink(sub.url))
            continue;
        const auto it = changedIndex.constFind(sub.url);
        if (it == changedIndex.cend()) {
            MediaSubfolder kept = sub;
            if (prune) {
                kept.subfolders = restoreSubfolderTree(sub.subfolders, {}, true);
                kept.files = mergeCachedFilesWithDisk(sub.files, {}, true);
            }
            merged.append(kept);
            continue;
        }
        MediaSubfolder both = changed[*it];
        both.subfolders = restoreSubfolderTree(sub.subfolders, changed[*it].subfolders, prune);
        both.files = mergeCachedFilesWithDisk(sub.files, changed[*it].files, prune);
        merged.append(both);
    }
    for (const MediaSubfolder &sub : changed)
        if (!seen.contains(sub.url) && !(prune && goneOrLink(sub.url)))
            merged.append(sub);
    return merged;
}

platform::DirEntry FolderTreeRescan::readNewFile(const QString &path) const
{
    platform::DirEntry entry;
    entry.path = path;
    const QFileInfo info(path);
    entry.name = info.fileName();
    if (platform::isSymbolicLink(path)) {
        entry.type = platform::DirEntry::Type::symlink;
        return entry;
    }
    if (!info.exists())
        return entry;
    entry.type = info.isDir() ? platform::DirEntry::Type::directory
                 : info.isFile() ? platform::DirEntry::Type::file
                                 : platform::DirEntry::Type::other;
    entry.size = info.size();
    if (const QDateTime born = info.birthTime(); born.isValid())
        entry.createdMs = born.toMSecsSinceEpoch();
    if (const QDateTime modified = info.lastModified(); modified.isValid())
        entry.modifiedMs = modified.toMSecsSinceEpoch();
    return entry;
}

std::optional<MediaFile> FolderTreeRescan::makeMediaFile(const platform::DirEntry &read, const QString &root)
{
    const QString &path = read.path;
    const QString extension = lowerCaseExtension(path);
    MediaKind kind;
    if (videoExtensions().contains(extension))
        kind = MediaKind::video;
    else if (audioExtensions().contains(extension))
        kind = MediaKind::audio;
    else if (imageExtensions().contains(extension))
        kind = MediaKind::image;
    else
        return std::nullopt;
    if (read.isSymlink())
        return std::nullopt;
    MediaFile file;
    file.id = QUuid::createUuid();
    file.url = path;
    file.name = read.name;
    file.sizeBytes = read.size;
    file.size = formatFileSize(file.sizeBytes, NoSizeText::dashBelowOne);
    file.mediaType = kind;
    file.relativePath = pathBelow(path, root).value_or(path);
    if (read.createdMs)
        file.creationDate = QDateTime::fromMSecsSinceEpoch(*read.createdMs, Qt::UTC);
    if (read.modifiedMs)
        file.modificationDate = QDateTime::fromMSecsSinceEpoch(*read.modifiedMs, Qt::UTC);
    return file;
}

} // namespace rc
