#pragma once

// The keyed-JSON forms of plain values (see JsonCoding.h for the rules):
// the errors, the value texts, and the codec of each scalar, enumeration,
// file URL and record type.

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

} // namespace rc::json
