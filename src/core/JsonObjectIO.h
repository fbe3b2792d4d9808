#pragma once

// Writing and reading one keyed JSON object member by member, the paths of
// its errors included.

#include "core/JsonContainerCodec.h"

namespace rc::json {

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

} // namespace rc::json
