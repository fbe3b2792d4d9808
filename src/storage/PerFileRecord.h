#pragma once

#include "core/JsonMembers.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace rc {

// What every record of a per-file store holds besides its result: which file
// it was worked out for, that file's modification date at the time, and when
// it was stored. The record types describe these members first
// (kPerFileRecordMembers), then their result.
struct PerFileRecord {
    static constexpr qint64 kCurrentVersion = 2;

    qint64 version = kCurrentVersion;
    std::optional<QString> volumeName;
    std::optional<QString> relativePath; // below the volume root, no leading "/"
    QString filePath;
    QDateTime fileModificationDate;
    QDateTime storedAt;

    // Names the file by its own volume, as a single save does.
    void describeFile(const QString &fileURL, const QDateTime &modificationDate, const QDateTime &now);

    // Current version, and the file's date less than 1 s from the recorded
    // one (stored dates carry whole seconds).
    bool matchesFileDate(const QDateTime &currentModificationDate) const;
};

// The members above, as a per-file record's description starts:
//     json::members<StoredFileAnalysis>(kPerFileRecordMembers, json::required("analysisResult", ...))
// Any version is read; older ones are re-keyed on load and never valid.
inline constexpr auto kPerFileRecordMembers =
    json::members<PerFileRecord>(json::required("version", &PerFileRecord::version),
                                 json::optional("volumeName", &PerFileRecord::volumeName),
                                 json::optional("relativePath", &PerFileRecord::relativePath),
                                 json::required("filePath", &PerFileRecord::filePath),
                                 json::required("fileModificationDate", &PerFileRecord::fileModificationDate),
                                 json::required("storedAt", &PerFileRecord::storedAt));

} // namespace rc
