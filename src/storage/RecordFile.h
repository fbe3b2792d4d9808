#pragma once

// Reading and encoding a store file whose root object maps store keys to
// records (the per-file stores). The records of such a file are independent,
// so one that does not decode costs that record alone; only a file that is
// not JSON, or whose root is not an object, is unreadable as a whole.

#include "core/JsonCoding.h"
#include "storage/StoreFile.h"

#include <QHash>
#include <QJsonObject>
#include <QString>

#include <expected>
#include <functional>

namespace rc {

template<typename R>
struct RecordFileRead {
    enum class Status { missing, read, unreadable };
    Status status = Status::missing;
    QHash<QString, R> records;
    QString error; // why the file is unreadable
};

using SkippedRecordFn = std::function<void(const QString &key, const json::DecodeError &error)>;

template<typename R>
RecordFileRead<R> readRecordFile(const QString &path, const SkippedRecordFn &onSkipped)
{
    using Read = RecordFileRead<R>;
    Read out;
    const auto content = readStoreFile(path);
    if (!content) {
        out.status = Read::Status::unreadable;
        out.error = content.error();
        return out;
    }
    if (!content->exists)
        return out;
    const auto root = json::sharedJSONDecoder().parse(content->bytes);
    if (!root || !root->isObject()) {
        out.status = Read::Status::unreadable;
        out.error = root ? json::typeMismatch(QString(), QStringLiteral("object")).toString() : root.error().toString();
        return out;
    }
    out.status = Read::Status::read;
    const QJsonObject object = root->toObject();
    out.records.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it) {
        auto record = R::fromJson(it.value(), it.key());
        if (record)
            out.records.insert(it.key(), std::move(*record));
        else if (onSkipped)
            onSkipped(it.key(), record.error());
    }
    return out;
}

template<typename R>
std::expected<QByteArray, QString> encodeRecordFile(const QHash<QString, R> &records)
{
    auto bytes = json::sharedJSONEncoder().encode(records);
    if (!bytes)
        return std::unexpected(bytes.error().toString());
    return std::move(*bytes);
}

} // namespace rc
