#pragma once

#include "model/MediaKind.h"

#include <QList>
#include <QString>
#include <QUuid>

namespace rc {

// One file the metadata preloader is asked to read ahead of need.
struct PreloadFile {
    QUuid id;
    QString url;         // the path as listed; may name a symbolic link
    MediaKind mediaType = MediaKind::video;
    qint64 sizeBytes = 0; // as listed; the cache record's size when the file cannot be measured
    bool isSymlink = false;
};

// The text path without its last piece, not standardized ("/a/b/c.mov" ->
// "/a/b", "/c.mov" -> "/").
QString parentPathText(const QString &path);

struct ReorderedQueues {
    QList<PreloadFile> videoAudio;
    QList<PreloadFile> images;
    qsizetype moved = 0; // files of the folder in both queues
};

// The files directly in `folderPath` (their parent path text equal to it)
// move to the front of each queue, the rest keeping their order behind them.
// In the video and audio queue the moved files go videos first, then audio,
// larger files first within a kind (ties keep their order); moved images
// keep their order.
ReorderedQueues reorderQueues(const QString &folderPath, const QList<PreloadFile> &videoAudio,
                              const QList<PreloadFile> &images);

} // namespace rc
