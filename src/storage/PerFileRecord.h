#pragma once

#include "core/JsonCoding.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <string_view>

namespace rc {

namespace json {
class MemberReader;
class StreamObject;
} // namespace json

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

    // The same members without a tree. The record's result is its one other
    // member, required, and its key sorts before the file members, so the
    // record puts it first and these follow.
    void writeFileFields(json::StreamObject &out) const;
    // Reads the record's object; `readResult` is called on the member named
    // `resultKey` and reads it with MemberReader::required.
    bool readFileRecord(json::PullReader &in, std::string_view resultKey,
                        const std::function<void(json::MemberReader &)> &readResult);
};

} // namespace rc
