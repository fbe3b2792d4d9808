#include "pages/libraries/views/MediaListRules.h"
#include "model/FileSizeFormat.h"

#include "core/Localizable.h"
#include "model/UiText.h"
#include "model/VolumeNames.h"
#include "pages/management/Page3SnapshotBuilder.h"

#include <QFileInfo>

namespace rc {

bool isSymlinkList(const QList<FCPMediaFile> &files)
{
    return !files.isEmpty() && files.first().isSymlink;
}

UiText mediaHeaderCount(const QList<FCPMediaFile> &files, const MediaListMarks &marks,
                        std::optional<qint64> validSymlinkCount, std::optional<qint64> totalSymlinkFileCount,
                        qint64 calculatedValidCount)
{
    const qint64 shown = files.size();
    if (!isSymlinkList(files))
        return UiText::fromKey(QStringLiteral("item_count %lld"), {shown});
    qint64 valid = 0;
    if (totalSymlinkFileCount && *totalSymlinkFileCount != shown) {
        qint64 broken = 0;
        qint64 unmounted = 0;
        for (const FCPMediaFile &file : files) {
            // An id in both sets counts in both.
            broken += marks.brokenFileIds.contains(file.id) ? 1 : 0;
            unmounted += marks.unmountedVolumeFileIds.contains(file.id) ? 1 : 0;
        }
        valid = std::max<qint64>(shown - broken - unmounted, 0);
    } else {
        valid = validSymlinkCount.value_or(calculatedValidCount);
    }
    return UiText::fromKey(QStringLiteral("symlink_count %lld %lld"), {valid, shown});
}

bool isUnavailable(const FCPMediaFile &file, const MediaListMarks &marks)
{
    return file.isMissingReference || marks.brokenFileIds.contains(file.id)
           || marks.unmountedVolumeFileIds.contains(file.id) || marks.missingFileIds.contains(file.id);
}

bool isRowSelected(const FCPMediaFile &file, const std::optional<QUuid> &focusedId,
                   const std::optional<QUuid> &selectedFileId, const QSet<QUuid> &selectedFileIds)
{
    if (focusedId == file.id)
        return true;
    if (selectedFileIds.isEmpty())
        return selectedFileId == file.id;
    return selectedFileIds.contains(file.id);
}

std::optional<QString> displayTargetFolder(const FCPMediaFile &file, const MediaListMarks &marks)
{
    const auto mapped = marks.symlinkDisplayPathMap.constFind(file.id);
    if (mapped != marks.symlinkDisplayPathMap.cend())
        return *mapped;
    const std::optional<QString> target = resolvedLinkTarget(file);
    if (!target)
        return std::nullopt;
    const QString folder = QFileInfo(*target).path();
    if (folder.isEmpty() || folder == QStringLiteral("."))
        return std::nullopt;
    return volumePrefixedDisplayPath(folder);
}

std::optional<QString> arrowPart(const FCPMediaFile &file, const MediaListMarks &marks)
{
    if (file.isSymlink) {
        if (const auto folder = displayTargetFolder(file, marks))
            return UiText::format(QStringLiteral(" → %@/"), {*folder});
    }
    if (isUnavailable(file, marks))
        return localized(QStringLiteral(" → ?"));
    return std::nullopt;
}

SizeCell sizeCell(const FCPMediaFile &file, const MediaListMarks &marks, const std::optional<QString> &loadedSize,
                  bool isLoading)
{
    const bool marked = marks.brokenFileIds.contains(file.id) || marks.unmountedVolumeFileIds.contains(file.id);
    if (!marked) {
        if (file.isSymlink && file.sizeBytes == -1) {
            if (loadedSize)
                return {*loadedSize};
            if (isLoading)
                return {std::nullopt};
            return {localized(QStringLiteral("?"))};
        }
        return {shownFileSize(file.sizeBytes, file.size)};
    }
    if (file.sizeBytes < 0)
        return {loadedSize.value_or(QStringLiteral("?"))};
    return {shownFileSize(file.sizeBytes, file.size)};
}

std::optional<QString> unreachableVolumeName(const FCPMediaFile &file, const MediaListMarks &marks)
{
    const QString named = marks.unmountedVolumeNames.value(file.id);
    if (!named.isEmpty())
        return named;
    if (file.isMissingReference)
        return std::nullopt;
    if (!file.isSymlink)
        return volumeNameFromPath(file.url);
    const std::optional<QString> target = resolvedLinkTarget(file);
    if (!target)
        return std::nullopt;
    return volumeNameFromPath(*target);
}

QString revealPath(const FCPMediaFile &file)
{
    if (file.isSymlink)
        return resolvedLinkTarget(file).value_or(file.url);
    return file.url;
}

} // namespace rc
