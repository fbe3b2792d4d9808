#pragma once

// The keyed-JSON forms of lists, sets and dictionaries of coded values, and
// encodeValue/decodeValue, the one entry to every codec.

#include "core/JsonValueCodec.h"

namespace rc::json {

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

} // namespace rc::json
