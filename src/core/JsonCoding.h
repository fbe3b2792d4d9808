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

DecodeError missingKey(const QString &path);
DecodeError typeMismatch(const QString &path, const QString &expected);
DecodeError corrupted(const QString &path, const QString &detail);
QString joinPath(const QString &path, const QString &key);
QString joinPath(const QString &path, qsizetype index);

// ---- value forms -----------------------------------------------------------

QString dateText(const QDateTime &date);                 // truncated to the second
std::optional<QDateTime> parseDateText(const QString &text);
QDateTime truncatedToSecond(const QDateTime &date);
QString uuidText(const QUuid &uuid);                     // upper case, no braces
std::optional<QUuid> parseUuidText(const QString &text);

// ---- the codec trait ---------------------------------------------------------
// ValueCodec<T>::encode(const T&) -> QJsonValue and
// ValueCodec<T>::decode(const QJsonValue&, path) -> Decoded<T>.
// Records are picked up through their own toJson()/fromJson(); enumerations
// through EnumTexts (raw text values) or EnumCases (cases without raw values).

template<typename T, typename = void>
struct ValueCodec;

template<typename T>
concept JsonRecord = requires(const T &t, const QJsonValue &v, const QString &p) {
    { t.toJson() } -> std::convertible_to<QJsonValue>;
    { T::fromJson(v, p) } -> std::same_as<Decoded<T>>;
};
// Records that are written and never read back (reports).
template<typename T>
concept WrittenOnlyRecord = !JsonRecord<T> && requires(const T &t) {
    { t.toJson() } -> std::convertible_to<QJsonValue>;
};

template<>
struct ValueCodec<bool> {
    static QJsonValue encode(bool v) { return v; }
    static Decoded<bool> decode(const QJsonValue &v, const QString &path);
};
template<>
struct ValueCodec<qint64> {
    static QJsonValue encode(qint64 v) { return v; }
    static Decoded<qint64> decode(const QJsonValue &v, const QString &path);
};
template<>
struct ValueCodec<int> {
    static QJsonValue encode(int v) { return v; }
    static Decoded<int> decode(const QJsonValue &v, const QString &path);
};
template<>
struct ValueCodec<double> {
    static QJsonValue encode(double v) { return v; }
    static Decoded<double> decode(const QJsonValue &v, const QString &path);
};
template<>
struct ValueCodec<QString> {
    static QJsonValue encode(const QString &v) { return v; }
    static Decoded<QString> decode(const QJsonValue &v, const QString &path);
};
template<>
struct ValueCodec<QDateTime> {
    static QJsonValue encode(const QDateTime &v) { return dateText(v); }
    static Decoded<QDateTime> decode(const QJsonValue &v, const QString &path);
};
template<>
struct ValueCodec<QUuid> {
    static QJsonValue encode(const QUuid &v) { return uuidText(v); }
    static Decoded<QUuid> decode(const QJsonValue &v, const QString &path);
};
template<>
struct ValueCodec<QByteArray> {
    static QJsonValue encode(const QByteArray &v) { return QString::fromLatin1(v.toBase64()); }
    static Decoded<QByteArray> decode(const QJsonValue &v, const QString &path);
};
template<>
struct ValueCodec<QUrl> {
    static QJsonValue encode(const QUrl &v) { return v.toString(QUrl::FullyEncoded); }
    static Decoded<QUrl> decode(const QJsonValue &v, const QString &path);
};

// A file URL that the record keeps as its absolute path (records hold paths,
// the files hold URL texts such as "file:///Volumes/Media/a%20b.mov").
// Written as the file URL text; read from a "file:" URL, a trailing slash
// (the form the Mac writes for folders) dropped. Any other URL fails.
struct FileURL {
    QString path;
};

namespace detail {
// Writes v in decimal so that it ends just before `end` and returns where it
// starts; 20 characters suffice for any qint64 (the sign included).
inline char *decimalDigits(qint64 v, char *end)
{
    char *p = end;
    quint64 magnitude = v < 0 ? quint64(0) - quint64(v) : quint64(v);
    do {
        *--p = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (v < 0)
        *--p = '-';
    return p;
}

// Characters a URL path carries as they are (unreserved, sub-delims, ":",
// "@", "/", and "[" "]", which QUrl also leaves in paths); everything else is
// percent-encoded.
inline bool isPlainPathChar(char16_t c)
{
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
        return true;
    switch (c) {
    case u'-': case u'.': case u'_': case u'~': case u'!': case u'$': case u'&': case u'\'': case u'(':
    case u')': case u'*': case u'+': case u',': case u';': case u'=': case u':': case u'@': case u'/':
    case u'[': case u']':
        return true;
    default:
        return false;
    }
}
} // namespace detail

QString fileURLText(const QString &path);
std::optional<QString> parseFileURLText(const QString &text);

template<>
struct ValueCodec<FileURL> {
    static QJsonValue encode(const FileURL &v) { return fileURLText(v.path); }
    static Decoded<FileURL> decode(const QJsonValue &v, const QString &path);
};

template<JsonRecord T>
struct ValueCodec<T> {
    static QJsonValue encode(const T &v) { return v.toJson(); }
    static Decoded<T> decode(const QJsonValue &v, const QString &path) { return T::fromJson(v, path); }
};

template<WrittenOnlyRecord T>
struct ValueCodec<T> {
    static QJsonValue encode(const T &v) { return v.toJson(); }
};

template<TextEnum E>
struct ValueCodec<E> {
    static QJsonValue encode(E v) { return enumText(v); }
    static Decoded<E> decode(const QJsonValue &v, const QString &path)
    {
        if (!v.isString())
            return std::unexpected(typeMismatch(path, QStringLiteral("string")));
        if (auto e = enumFromText<E>(v.toString()))
            return *e;
        return std::unexpected(corrupted(path, QStringLiteral("no case named \"%1\"").arg(v.toString())));
    }
};

template<CaseEnum E>
struct ValueCodec<E> {
    static QJsonValue encode(E value)
    {
        for (const auto &[v, name] : EnumCases<E>::values)
            if (v == value)
                return QJsonObject{{QString::fromUtf8(name), QJsonObject{}}};
        return QJsonObject{};
    }
    // Members that name no case are ignored; exactly one that names a case
    // must be there, and its value must be an object (its members ignored).
    static Decoded<E> decode(const QJsonValue &v, const QString &path)
    {
        if (!v.isObject())
            return std::unexpected(typeMismatch(path, QStringLiteral("object")));
        const QJsonObject object = v.toObject();
        std::optional<E> found;
        QString foundKey;
        int recognised = 0;
        for (const auto &[e, name] : EnumCases<E>::values) {
            const QLatin1StringView key(name);
            if (object.contains(key)) {
                ++recognised;
                found = e;
                foundKey = key;
            }
        }
        if (recognised != 1)
            return std::unexpected(DecodeError{DecodeError::Kind::TypeMismatch, path,
                                               QStringLiteral("Invalid number of keys found, expected one.")});
        if (!object.value(foundKey).isObject())
            return std::unexpected(typeMismatch(joinPath(path, foundKey), QStringLiteral("object")));
        return *found;
    }
};

// Codecs of plain values use the path only for the error they return, so a
// caller may decode with an empty path first and build the real path only
// when that fails (the hot path of large files: no path text per member).
template<typename T>
inline constexpr bool kPathOnlyInErrors =
    std::is_same_v<T, bool> || std::is_same_v<T, qint64> || std::is_same_v<T, int> || std::is_same_v<T, double> ||
    std::is_same_v<T, QString> || std::is_same_v<T, QDateTime> || std::is_same_v<T, QUuid> ||
    std::is_same_v<T, QByteArray> || std::is_same_v<T, QUrl> || std::is_same_v<T, FileURL> || TextEnum<T> ||
    CaseEnum<T>;

template<typename T>
struct ValueCodec<QList<T>> {
    // Any container of T (sets too) as an array, in its own order.
    template<typename C>
    static QJsonValue encode(const C &items)
    {
        QJsonArray array;
        for (const T &item : items)
            array.append(ValueCodec<T>::encode(item));
        return array;
    }
    static Decoded<QList<T>> decode(const QJsonValue &v, const QString &path)
    {
        if (!v.isArray())
            return std::unexpected(typeMismatch(path, QStringLiteral("array")));
        const QJsonArray array = v.toArray();
        QList<T> out;
        out.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i) {
            const QJsonValue element = array.at(i);
            if constexpr (kPathOnlyInErrors<T>) {
                auto item = ValueCodec<T>::decode(element, QString());
                if (!item)
                    return std::unexpected(ValueCodec<T>::decode(element, joinPath(path, i)).error());
                out.append(std::move(*item));
            } else {
                auto item = ValueCodec<T>::decode(element, joinPath(path, i));
                if (!item)
                    return std::unexpected(item.error());
                out.append(std::move(*item));
            }
        }
        return out;
    }
};

// Sets are arrays in the set's own order (which means nothing); read as a
// list, a value given twice counting once.
template<typename T>
struct ValueCodec<QSet<T>> {
    static QJsonValue encode(const QSet<T> &set) { return ValueCodec<QList<T>>::encode(set); }
    static Decoded<QSet<T>> decode(const QJsonValue &v, const QString &path)
    {
        auto list = ValueCodec<QList<T>>::decode(v, path);
        if (!list)
            return std::unexpected(list.error());
        return QSet<T>(list->cbegin(), list->cend());
    }
};

// Text-keyed dictionaries are JSON objects.
template<typename V>
struct ValueCodec<QHash<QString, V>> {
    static QJsonValue encode(const QHash<QString, V> &hash)
    {
        QJsonObject object;
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            object.insert(it.key(), ValueCodec<V>::encode(it.value()));
        return object;
    }
    static Decoded<QHash<QString, V>> decode(const QJsonValue &v, const QString &path)
    {
        if (!v.isObject())
            return std::unexpected(typeMismatch(path, QStringLiteral("object")));
        const QJsonObject object = v.toObject();
        QHash<QString, V> out;
        out.reserve(object.size());
        for (auto it = object.begin(); it != object.end(); ++it) {
            auto item = ValueCodec<V>::decode(it.value(), joinPath(path, it.key()));
            if (!item)
                return std::unexpected(item.error());
            out.insert(it.key(), std::move(*item));
        }
        return out;
    }
};

// Dictionaries with any other key (UUIDs) are one array alternating key and
// value, as the files written on the Mac hold them.
template<typename K, typename V>
    requires(!std::is_same_v<K, QString>)
struct ValueCodec<QHash<K, V>> {
    static QJsonValue encode(const QHash<K, V> &hash)
    {
        QJsonArray array;
        for (auto it = hash.cbegin(); it != hash.cend(); ++it) {
            array.append(ValueCodec<K>::encode(it.key()));
            array.append(ValueCodec<V>::encode(it.value()));
        }
        return array;
    }
    static Decoded<QHash<K, V>> decode(const QJsonValue &v, const QString &path)
    {
        if (!v.isArray())
            return std::unexpected(typeMismatch(path, QStringLiteral("array")));
        const QJsonArray array = v.toArray();
        if (array.size() % 2 != 0)
            return std::unexpected(corrupted(path, QStringLiteral("odd number of key and value items")));
        QHash<K, V> out;
        out.reserve(array.size() / 2);
        for (qsizetype i = 0; i < array.size(); i += 2) {
            auto key = ValueCodec<K>::decode(array.at(i), joinPath(path, i));
            if (!key)
                return std::unexpected(key.error());
            auto value = ValueCodec<V>::decode(array.at(i + 1), joinPath(path, i + 1));
            if (!value)
                return std::unexpected(value.error());
            out.insert(std::move(*key), std::move(*value));
        }
        return out;
    }
};

template<typename T>
QJsonValue encodeValue(const T &value)
{
    return ValueCodec<T>::encode(value);
}

template<typename T>
Decoded<T> decodeValue(const QJsonValue &value, const QString &path = {})
{
    return ValueCodec<T>::decode(value, path);
}

// ---- building and reading keyed objects -----------------------------------

// Literal keys are read as Latin-1 views (no QString built per member) when
// they are ASCII, which every record key is; anything else goes through UTF-8.
inline bool isAsciiKey(const char *key, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i)
        if (static_cast<unsigned char>(key[i]) >= 0x80)
            return false;
    return true;
}

// Writes members in the order they are put; optional members only when present.
// A record never calls this or ObjectReader by hand: it lists its members once
// in a json::members description (core/JsonMembers.h), which reads through
// ObjectReader.
class ObjectWriter
{
public:
    template<typename T>
    ObjectWriter &put(const QString &key, const T &value)
    {
        m_object.insert(key, ValueCodec<T>::encode(value));
        return *this;
    }
    template<typename T>
    ObjectWriter &put(const QString &key, const std::optional<T> &value)
    {
        if (value)
            m_object.insert(key, ValueCodec<T>::encode(*value));
        return *this;
    }
    // Literal keys (all of the records' keys) skip building a QString.
    template<typename T, size_t N>
    ObjectWriter &put(const char (&key)[N], const T &value)
    {
        insertLiteral(key, N - 1, ValueCodec<T>::encode(value));
        return *this;
    }
    template<typename T, size_t N>
    ObjectWriter &put(const char (&key)[N], const std::optional<T> &value)
    {
        if (value)
            insertLiteral(key, N - 1, ValueCodec<T>::encode(*value));
        return *this;
    }
    ObjectWriter &putRaw(const QString &key, const QJsonValue &value)
    {
        m_object.insert(key, value);
        return *this;
    }
    QJsonObject object() const { return m_object; }
    operator QJsonValue() const { return m_object; }

private:
    void insertLiteral(const char *key, qsizetype size, const QJsonValue &value)
    {
        if (isAsciiKey(key, size))
            m_object.insert(QLatin1StringView(key, size), value);
        else
            m_object.insert(QString::fromUtf8(key, size), value);
    }

    QJsonObject m_object;
};

// Reads members of one object and remembers the first failure (the reader
// under json::members and json::tagged):
//   ObjectReader r(value, path);
//   Value v{r.required<QString>("name"), r.optional<qint64>("size")};
//   return r.finish(std::move(v));
class ObjectReader
{
public:
    ObjectReader(const QJsonValue &value, QString path);

    bool ok() const { return !m_error.has_value(); }
    const QJsonObject &object() const { return m_object; }
    const QString &path() const { return m_path; }

    template<typename T>
    T required(const QString &key)
    {
        return requiredAt<T>(key);
    }
    template<typename T, size_t N>
    T required(const char (&key)[N])
    {
        if (!isAsciiKey(key, N - 1))
            return requiredAt<T>(QString::fromUtf8(key, N - 1));
        return requiredAt<T>(QLatin1StringView(key, N - 1));
    }
    // ASCII keys (the record descriptions' keys).
    template<typename T>
    T required(QLatin1StringView key)
    {
        return requiredAt<T>(key);
    }

    template<typename T>
    std::optional<T> optional(const QString &key)
    {
        return optionalAt<T>(key);
    }
    template<typename T, size_t N>
    std::optional<T> optional(const char (&key)[N])
    {
        if (!isAsciiKey(key, N - 1))
            return optionalAt<T>(QString::fromUtf8(key, N - 1));
        return optionalAt<T>(QLatin1StringView(key, N - 1));
    }
    template<typename T>
    std::optional<T> optional(QLatin1StringView key)
    {
        return optionalAt<T>(key);
    }

    // A member the record accepts missing (or null), with its stated default;
    // a present member of the wrong type still fails.
    template<typename T>
    T withDefault(const QString &key, T fallback)
    {
        auto v = optionalAt<T>(key);
        return v ? std::move(*v) : std::move(fallback);
    }
    template<typename T, size_t N>
    T withDefault(const char (&key)[N], T fallback)
    {
        auto v = optional<T>(key);
        return v ? std::move(*v) : std::move(fallback);
    }

    bool has(const QString &key) const
    {
        const QJsonValue v = m_object.value(key);
        return !v.isUndefined() && !v.isNull();
    }

    void fail(DecodeError error)
    {
        if (ok())
            m_error = std::move(error);
    }

    template<typename T>
    Decoded<T> finish(T &&record)
    {
        if (m_error)
            return std::unexpected(*m_error);
        return std::forward<T>(record);
    }

    DecodeError error() const { return m_error.value_or(DecodeError{}); }

private:
    static QString keyText(const QString &key) { return key; }
    static QString keyText(QLatin1StringView key) { return QString(key); }

    template<typename T, typename K>
    Decoded<T> decodeMember(const QJsonValue &v, K key) const
    {
        if constexpr (kPathOnlyInErrors<T>) {
            auto decoded = ValueCodec<T>::decode(v, QString());
            if (decoded)
                return decoded;
        }
        return ValueCodec<T>::decode(v, joinPath(m_path, keyText(key)));
    }

    template<typename T, typename K>
    T requiredAt(K key)
    {
        if (!ok())
            return T{};
        const QJsonValue v = m_object.value(key);
        if (v.isUndefined() || v.isNull()) {
            m_error = missingKey(joinPath(m_path, keyText(key)));
            return T{};
        }
        auto decoded = decodeMember<T>(v, key);
        if (!decoded) {
            m_error = decoded.error();
            return T{};
        }
        return std::move(*decoded);
    }

    template<typename T, typename K>
    std::optional<T> optionalAt(K key)
    {
        if (!ok())
            return std::nullopt;
        const QJsonValue v = m_object.value(key);
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        auto decoded = decodeMember<T>(v, key);
        if (!decoded) {
            m_error = decoded.error();
            return std::nullopt;
        }
        return std::move(*decoded);
    }

    QJsonObject m_object;
    QString m_path;
    std::optional<DecodeError> m_error;
};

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
