#pragma once

#include "core/JsonDecoded.h"

#include <QString>

namespace rc {

// What makes two files count as one for duplicate tracking: name and size.
// Names compare as Unicode texts (an NFD name from a Mac volume equals the
// NFC name typed here).
struct FileIdentity {
    QString name;
    qint64 sizeBytes = 0;

    bool operator==(const FileIdentity &other) const;

    QJsonValue toJson() const;
    static json::Decoded<FileIdentity> fromJson(const QJsonValue &value, const QString &path);
    // The same form without a tree (the large store files); `out` is a
    // default-built record.
    void writeJson(json::StreamWriter &out) const;
    static bool readJson(json::PullReader &in, FileIdentity &out);
};

size_t qHash(const FileIdentity &identity, size_t seed = 0) noexcept;

} // namespace rc
