#pragma once

// The streaming forms of plain values: the same JSON as JsonCoding.h's
// codecs, written to a StreamWriter and pulled from a PullReader.

#include "core/JsonCoding.h"
#include "core/JsonPullReader.h"
#include "core/JsonStreamWriter.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <algorithm>
#include <array>
#include <atomic>
#include <string_view>
#include <utility>
#include <vector>

namespace rc::json {

template<typename T>
concept StreamRecord = requires(const T &t, T &m, StreamWriter &w, PullReader &r) {
    { t.writeJson(w) } -> std::same_as<void>;
    { T::readJson(r, m) } -> std::same_as<bool>;
};

// Reads one value through its tree: the text is checked by this reader,
// parsed by Qt and decoded by the tree codec.
template<typename T>
bool readThroughTree(PullReader &in, T &out)
{
    if (in.peek() == PullReader::Kind::Invalid) {
        in.skipValue();
        return false;
    }
    const char *begin = in.position();
    in.skipValue();
    if (in.syntaxError())
        return false;
    const auto tree = PullReader::treeOf(begin, in.position());
    if (!tree)
        return false;
    auto decoded = ValueCodec<T>::decode(*tree, QString());
    if (!decoded)
        return false;
    out = std::move(*decoded);
    return true;
}

// Anything without a streaming form of its own.
template<typename T, typename = void>
struct StreamCodec {
    static void write(StreamWriter &out, const T &value) { out.writeTree(ValueCodec<T>::encode(value)); }
    static bool read(PullReader &in, T &out) { return readThroughTree(in, out); }
};

template<StreamRecord T>
struct StreamCodec<T> {
    static void write(StreamWriter &out, const T &value) { value.writeJson(out); }
    static bool read(PullReader &in, T &out) { return T::readJson(in, out); }
};

template<>
struct StreamCodec<bool> {
    static void write(StreamWriter &out, bool v) { out.writeBool(v); }
    static bool read(PullReader &in, bool &out) { return in.readBool(out); }
};
template<>
struct StreamCodec<qint64> {
    static void write(StreamWriter &out, qint64 v) { out.writeInteger(v); }
    static bool read(PullReader &in, qint64 &out) { return in.readInteger(out); }
};
template<>
struct StreamCodec<int> {
    static void write(StreamWriter &out, int v) { out.writeInteger(v); }
    static bool read(PullReader &in, int &out)
    {
        qint64 wide;
        if (!in.readInteger(wide) || wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
            return false;
        out = int(wide);
        return true;
    }
};
template<>
struct StreamCodec<double> {
    static void write(StreamWriter &out, double v) { out.writeDouble(v); }
    static bool read(PullReader &in, double &out) { return in.readDouble(out); }
};
template<>
struct StreamCodec<QString> {
    static void write(StreamWriter &out, const QString &v) { out.writeString(v); }
    static bool read(PullReader &in, QString &out) { return in.readString(out); }
};
template<>
struct StreamCodec<QDateTime> {
    static void write(StreamWriter &out, const QDateTime &v) { out.writeDate(v); }
    static bool read(PullReader &in, QDateTime &out);
};
template<>
struct StreamCodec<QUuid> {
    static void write(StreamWriter &out, const QUuid &v) { out.writeUuid(v); }
    static bool read(PullReader &in, QUuid &out);
};
template<>
struct StreamCodec<QByteArray> {
    static void write(StreamWriter &out, const QByteArray &v) { out.writeBase64(v); }
    static bool read(PullReader &in, QByteArray &out);
};
template<>
struct StreamCodec<FileURL> {
    static void write(StreamWriter &out, const FileURL &v) { out.writeFileURL(v.path); }
    static bool read(PullReader &in, FileURL &out);
};

template<TextEnum E>
struct StreamCodec<E> {
    static void write(StreamWriter &out, E value)
    {
        for (const auto &[v, text] : EnumTexts<E>::values)
            if (v == value)
                return out.writeString(QString::fromUtf8(text));
        out.writeString(QString());
    }
    static bool read(PullReader &in, E &out)
    {
        PullReader::StringRef text;
        if (!in.readStringRef(text))
            return false;
        for (const auto &[v, t] : EnumTexts<E>::values) {
            const bool same = text.isAscii ? text.ascii == QByteArrayView(t) : text.text == QString::fromUtf8(t);
            if (same) {
                out = v;
                return true;
            }
        }
        return false;
    }
};

// {"case":{}}: the members that name a case must be exactly one (a key put
// twice is one member, as in the tree), and its value an object.
template<CaseEnum E>
struct StreamCodec<E> {
    static void write(StreamWriter &out, E value)
    {
        for (const auto &[v, name] : EnumCases<E>::values)
            if (v == value) {
                out.append("{\"", 2);
                out.append(name, qsizetype(std::char_traits<char>::length(name)));
                out.append("\":{}}", 5);
                return;
            }
        out.append("{}", 2);
    }
    static bool read(PullReader &in, E &out)
    {
        if (!in.beginObject())
            return false;
        constexpr size_t n = EnumCases<E>::values.size();
        std::array<bool, n> seen{};
        std::array<bool, n> isObject{};
        bool first = true;
        QByteArrayView key;
        while (in.nextMember(first, key)) {
            size_t index = n;
            for (size_t i = 0; i < n; ++i)
                if (key == QByteArrayView(EnumCases<E>::values[i].second))
                    index = i;
            if (index == n) {
                in.skipValue();
                continue;
            }
            seen[index] = true;
            isObject[index] = in.peek() == PullReader::Kind::Object;
            in.skipValue();
        }
        if (in.syntaxError() || std::count(seen.begin(), seen.end(), true) != 1)
            return false;
        const size_t index = size_t(std::find(seen.begin(), seen.end(), true) - seen.begin());
        if (!isObject[index])
            return false;
        out = EnumCases<E>::values[index].first;
        return true;
    }
};

} // namespace rc::json
