#pragma once

// A list or text-keyed dictionary member read entry by entry
// (json::fromJsonEachEntry): the shape is checked as a required member's is,
// and each entry that does not decode fails alone.

#include "core/JsonMemberKeys.h"
#include "core/JsonObjectIO.h"
#include "core/JsonSkippedEntry.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <string_view>

namespace rc::json::detail {

template<typename T>
inline constexpr bool kIsEntryList = false;
template<typename V>
inline constexpr bool kIsEntryList<QList<V>> = true;
template<typename T>
inline constexpr bool kIsEntryDictionary = false;
template<typename V>
inline constexpr bool kIsEntryDictionary<QHash<QString, V>> = true;

// Reads the member `key` of the reader's object into `out`, listing the
// entries that failed in `skipped`; false when the member is missing or null
// (a required one then fails the reader).
template<typename Value>
bool decodeEachEntry(ObjectReader &reader, std::string_view key, bool required, Value &out,
                     QList<SkippedEntry> *skipped)
{
    if (!reader.ok())
        return true;
    const QLatin1StringView k = latin1(key);
    const QJsonValue v = reader.object().value(k);
    if (v.isUndefined() || v.isNull()) {
        if (required)
            reader.fail(missingKey(joinPath(reader.path(), QString(k))));
        return false;
    }
    const QString path = joinPath(reader.path(), QString(k));
    if constexpr (kIsEntryList<Value>) {
        using Entry = typename Value::value_type;
        if (!v.isArray()) {
            reader.fail(typeMismatch(path, QStringLiteral("array")));
            return true;
        }
        const QJsonArray array = v.toArray();
        out.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i) {
            auto entry = ValueCodec<Entry>::decode(array.at(i), joinPath(path, i));
            if (entry)
                out.append(std::move(*entry));
            else
                skipped->append({QString(), entry.error()});
        }
    } else {
        using Entry = typename Value::mapped_type;
        if (!v.isObject()) {
            reader.fail(typeMismatch(path, QStringLiteral("object")));
            return true;
        }
        const QJsonObject object = v.toObject();
        out.reserve(object.size());
        for (auto it = object.begin(); it != object.end(); ++it) {
            auto entry = ValueCodec<Entry>::decode(it.value(), joinPath(path, it.key()));
            if (entry)
                out.insert(it.key(), std::move(*entry));
            else
                skipped->append({it.key(), entry.error()});
        }
    }
    return true;
}

} // namespace rc::json::detail
