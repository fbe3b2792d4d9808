#pragma once

#include "core/JsonCoding.h"

namespace rc {

// The array under `key` of a file record that is read entry by entry (see
// json::decodeEach): missing, null or not an array fails the reader like any
// required member; the entries themselves are left to the caller.
inline QJsonArray requiredEntryArray(json::ObjectReader &reader, const QString &key)
{
    if (!reader.ok())
        return {};
    const QJsonValue v = reader.object().value(key);
    if (v.isUndefined() || v.isNull())
        reader.fail(json::missingKey(json::joinPath(reader.path(), key)));
    else if (!v.isArray())
        reader.fail(json::typeMismatch(json::joinPath(reader.path(), key), QStringLiteral("array")));
    return v.toArray();
}

// The records of the array under `key`, read entry by entry: an entry that
// does not decode is left out and handed to `skipped`. A missing or mistyped
// array fails the reader and gives none.
template<typename T>
QList<T> requiredEntries(json::ObjectReader &reader, const QString &key, QList<json::DecodeError> *skipped)
{
    const QJsonArray entries = requiredEntryArray(reader, key);
    if (!reader.ok())
        return {};
    return json::decodeEach<T>(entries, json::joinPath(reader.path(), key), skipped);
}

} // namespace rc
