#pragma once

// The one JSON coder of the system. Records give a toJson() and a static
// fromJson(), derived from the one description of their members
// (core/JsonMembers.h); this file turns Qt values into their keyed-JSON forms
// and back with one set of rules, shared by every store:
//  - dates: ISO-8601 in UTC with whole seconds ("2024-05-01T09:30:00Z");
//  - UUIDs: 36 upper-case characters, no braces;
//  - byte data: Base64; URLs: their absolute text;
//  - a number that is not finite cannot be written (the whole value fails);
//  - optional members: left out when absent; missing or null reads as absent;
//  - a required member that is missing, null or mistyped fails the record.

#include "core/JsonDecoded.h"
#include "core/JsonEnumTexts.h"
#include "core/JsonObjectIO.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <array>
#include <concepts>
#include <expected>
#include <optional>
#include <type_traits>
#include <utility>

namespace rc::json {

// ---- the shared coder --------------------------------------------------------

// Appends the compact JSON of `value` (QJsonDocument's Compact bytes) to
// `out`; false at the first number that is not finite (`out` then holds a
// partial text).
bool appendCompactJson(QByteArray &out, const QJsonValue &value);
// Appends `text` as a JSON string, quotes included, escaped as Qt escapes.
void appendJsonString(QByteArray &out, QStringView text);
// The same into `out`, which has room for 2 + 6 * text.size() bytes; gives
// the end of what was written.
char *writeJsonString(char *out, QStringView text);

class JSONEncoder
{
public:
    // Compact JSON bytes, or the first non-finite number's path.
    std::expected<QByteArray, EncodeError> encodeJson(const QJsonValue &value) const;

    template<typename T>
    std::expected<QByteArray, EncodeError> encode(const T &value) const
    {
        return encodeJson(ValueCodec<T>::encode(value));
    }
};

class JSONDecoder
{
public:
    Decoded<QJsonValue> parse(const QByteArray &bytes) const;

    template<typename T>
    Decoded<T> decode(const QByteArray &bytes) const
    {
        auto root = parse(bytes);
        if (!root)
            return std::unexpected(root.error());
        return ValueCodec<T>::decode(*root, QString());
    }
};

const JSONEncoder &sharedJSONEncoder();
const JSONDecoder &sharedJSONDecoder();

// Decodes a JSON array entry by entry: an entry that fails costs that entry
// alone. `skipped` receives each failure for the caller's log line.
template<typename T>
QList<T> decodeEach(const QJsonArray &array, const QString &path, QList<DecodeError> *skipped = nullptr)
{
    QList<T> out;
    out.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        auto item = ValueCodec<T>::decode(array.at(i), joinPath(path, i));
        if (item)
            out.append(std::move(*item));
        else if (skipped)
            skipped->append(item.error());
    }
    return out;
}

} // namespace rc::json
