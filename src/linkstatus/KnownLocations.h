#pragma once

#include "model/FCPMediaFile.h"
#include "model/FileLocation.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>
#include <utility>

namespace rc {

class FileDuplicationView;

// The size of one link's target: its recorded size, else the known one, else
// the metadata cache's for the target, else (target on a mounted volume)
// the file's own; nothing when none is above 0. Any thread.
std::optional<std::pair<QUuid, qint64>> symlinkTargetSize(const FCPMediaFile &link, const QHash<QUuid, qint64> &known,
                                                          const QSet<QString> &mountedRoots);

// min(max(processors, 2), 8).
int linkTargetSizeWidth(int activeProcessors);

// The target sizes found for the links, at most `width` probes at a time.
// Blocks; run it off the main thread.
QHash<QUuid, qint64> resolveSymlinkSizes(const QList<FCPMediaFile> &links, const QHash<QUuid, qint64> &known,
                                         int width);

// The duplicate keys of a file: its name lower-cased without the copy
// suffix, "_" and the size; the name-only key ends in "_0".
QString sizeKey(const QString &name, qint64 size);
QString nameOnlyKey(const QString &name);

// Every known place of each file (the links first, then the originals) by
// duplicate key: from the library's stored record where it covers the file,
// else from the duplicate tracker, asked at most twice (by size, by name).
// A key once written is never replaced. `tracker` may be null (no places
// known). Any thread.
QHash<QString, QList<FileLocation>> collectKnownLocations(
    const QList<FCPMediaFile> &files, const QHash<QUuid, qint64> &measuredSizes,
    const std::optional<QHash<QString, QList<FileLocation>>> &storedLocations, const FileDuplicationView *tracker);

} // namespace rc
