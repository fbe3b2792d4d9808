#pragma once

#include "core/JsonCoding.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace rc {

// What every record of a per-file store holds besides its result: which file
// it was worked out for, that file's modification date at the time, and when
// it was stored. The record types add their result and write these members
// first.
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

protected:
    void writeFileFields(json::ObjectWriter &writer) const;
    void readFileFields(json::ObjectReader &reader);
};

} // namespace rc
