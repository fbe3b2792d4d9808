#pragma once

#include "model/FCPMediaFile.h"
#include "model/UiText.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>

#include <optional>

namespace rc {

// What decides a media list's rows, apart from the files themselves.
struct MediaListMarks {
    QHash<QUuid, QString> symlinkDisplayPathMap;
    QSet<QUuid> missingFileIds;
    QSet<QUuid> brokenFileIds;
    QSet<QUuid> unmountedVolumeFileIds;
    QHash<QUuid, QString> unmountedVolumeNames;
};

// The list kind comes from the first file alone.
bool isSymlinkList(const QList<FCPMediaFile> &files);

// The header's count: "item_count %lld" for originals; for links
// "symlink_count %lld %lld" with the valid and the shown number. A filtered
// list (the total differs) counts valid links as shown minus broken minus
// unmounted, never below 0; otherwise the known count, else the section's
// own.
UiText mediaHeaderCount(const QList<FCPMediaFile> &files, const MediaListMarks &marks,
                        std::optional<qint64> validSymlinkCount, std::optional<qint64> totalSymlinkFileCount,
                        qint64 calculatedValidCount);

bool isUnavailable(const FCPMediaFile &file, const MediaListMarks &marks);

// The row's selection: the navigator's focus first, then the selection set,
// the single selection only while the set is empty.
bool isRowSelected(const FCPMediaFile &file, const std::optional<QUuid> &focusedId,
                   const std::optional<QUuid> &selectedFileId, const QSet<QUuid> &selectedFileIds);

// The folder a link points into, volume first; none without a target.
std::optional<QString> displayTargetFolder(const FCPMediaFile &file, const MediaListMarks &marks);
// " → folder/", " → ?" for an unavailable file without one, else nothing.
std::optional<QString> arrowPart(const FCPMediaFile &file, const MediaListMarks &marks);

// The size cell: a text, or the spinner while the loader works on it.
struct SizeCell {
    std::optional<QString> text; // none: the spinner
    bool operator==(const SizeCell &) const = default;
};
SizeCell sizeCell(const FCPMediaFile &file, const MediaListMarks &marks,
                  const std::optional<QString> &loadedSize, bool isLoading);

std::optional<QString> unreachableVolumeName(const FCPMediaFile &file, const MediaListMarks &marks);
// The path the reveal button shows: a link's target, else the file.
QString revealPath(const FCPMediaFile &file);

} // namespace rc
