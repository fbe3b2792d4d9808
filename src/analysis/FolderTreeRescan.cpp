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

std::optional<MediaFile> FolderTreeRescan::makeMediaFile(const QString &path, const QString &root)
{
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
    if (platform::isSymbolicLink(path))
        return std::nullopt;
    const QFileInfo info(path);
    MediaFile file;
    file.id = QUuid::createUuid();
    file.url = path;
    file.name = info.fileName();
    file.sizeBytes = info.exists() ? info.size() : 0;
    file.size = file.sizeBytes < 1 ? QStringLiteral("-") : formatFileSize(file.sizeBytes);
    file.mediaType = kind;
    file.relativePath = pathBelow(path, root).value_or(path);
    if (info.exists()) {
        file.creationDate = info.birthTime().isValid() ? std::optional(info.birthTime().toUTC()) : std::nullopt;
        file.modificationDate = info.lastModified().toUTC();
    }
    return file;
}

} // namespace rc
