#pragma once

#include "model/FCPMediaFile.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace rc {

// The name of a media file's waveform record: the first 16 hex digits of the
// SHA-256 of "<path>:<size in bytes>:<date>", where the path has its links
// resolved when the file is marked as a link, and the date is the
// modification time in seconds since 1970 as the shortest decimal that reads
// back to the same double, always with a fraction part ("1714556710.0",
// "0.25"), or "0" when the file has no date. A file that changes size or date
// gets a new name; its old record is never read again.
QString waveformCacheKey(const FCPMediaFile &file);

// The key text before hashing, and its date part.
QString waveformCacheKeyText(const QString &path, qint64 sizeBytes, const std::optional<QDateTime> &modified);
QString waveformDateText(const std::optional<QDateTime> &modified);

} // namespace rc
