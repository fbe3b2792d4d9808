#pragma once

#include "model/FCPMediaFile.h"
#include "pages/libraries/views/MediaListRules.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace rc {

// The inputs page 1 gives a media list section.
struct MediaListInputs {
    QList<FCPMediaFile> files;
    // The library the list belongs to: with the files' count and ends it
    // tells one list from another of the same length.
    QString libraryPath;
    MediaListMarks marks;
    QString emptyMessage;
    std::optional<QUuid> selectedFileId;
    QSet<QUuid> selectedFileIds;
    std::optional<qint64> validSymlinkCount;
    std::optional<qint64> totalSymlinkFileCount;
};

// The identity of a shown list: its library, its length and its two ends.
// Two libraries with equal counts give different keys.
QString mediaListKey(const QString &libraryPath, const QList<FCPMediaFile> &files);

} // namespace rc
