#pragma once

// The streaming forms of the shared coder: values written straight into
// bytes (StreamWriter) and read straight from bytes (PullReader), for the
// large store files. StreamCodec<T> mirrors ValueCodec<T> value form by value
// form; a record joins with
//     void writeJson(json::StreamWriter &out) const;
//     static bool readJson(json::PullReader &in, T &out);
// and any other record goes through its tree (toJson/fromJson) for its own
// value only. The tree form stays the reference for errors: a streaming read
// only says whether the value decodes, and where it does not, the value's
// text is decoded again through the tree to name the fault exactly as the
// tree path names it (decodeStreamed, decodeStreamedAt).

#include "core/JsonCoding.h"
#include "core/JsonPullReader.h"
#include "core/JsonStreamWriter.h"
#include "core/ParallelMap.h"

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

// The elements of a long list whose records opted in (LongLists):
// a library's 100,000 media files are one list of one record, which the
// store's split of its file by member cannot share out over threads. From
// the current element to the end of the array, each element's text is
// found by skipping it (the reader's own syntax rules), then the texts are
// decoded side by side into the list's new tail. True when every element
// decoded; false, with the list as it was, otherwise: the caller then reads
// the same elements one after the other from where it stood, so a fault
// reads exactly as it always did.
template<typename T>
bool readRestOfListInParallel(PullReader &in, bool &first, QList<T> &list)
{
    std::vector<std::pair<const char *, const char *>> texts;
    do {
        const char *begin = in.position();
        in.skipValue();
        texts.emplace_back(begin, in.position());
    } while (!in.syntaxError() && in.nextElement(first));
    if (in.syntaxError())
        return false;
    const qsizetype head = list.size();
    list.reserve(head + qsizetype(texts.size())); // exactly: no room to spare
    list.resize(head + qsizetype(texts.size()));
    T *const tail = list.data() + head;
    std::atomic<bool> failed = false;
    constexpr qsizetype kChunk = 512;
    const qsizetype chunks = (qsizetype(texts.size()) + kChunk - 1) / kChunk;
    parallelFor(chunks, [&](qsizetype chunk) {
        const size_t end = std::min(texts.size(), size_t(chunk + 1) * size_t(kChunk));
        for (size_t i = size_t(chunk) * size_t(kChunk); i < end && !failed.load(std::memory_order_relaxed); ++i) {
            PullReader element(texts[i].first, texts[i].second);
            if (!StreamCodec<T>::read(element, tail[i]) || element.syntaxError() || !element.atEnd())
                failed = true;
        }
    });
    if (failed) {
        list.resize(head);
        return false;
    }
    return true;
}

template<typename T>
struct StreamCodec<QList<T>> {
    // Elements read one after the other before a list counts as long.
    static constexpr qsizetype kSequentialHead = 2048;

    // Any container of T (sets too) as an array, in its own order.
    template<typename C>
    static void write(StreamWriter &out, const C &items)
    {
        out.append('[');
        bool first = true;
        for (const T &item : items) {
            if (!first)
                out.append(',');
            first = false;
            StreamCodec<T>::write(out, item);
        }
        out.append(']');
    }
    static bool read(PullReader &in, QList<T> &out)
    {
        if (!in.beginArray())
            return false;
        QList<T> list;
        bool ok = true;
        bool first = true;
        while (in.nextElement(first)) {
            if (!ok) {
                in.skipValue();
                continue;
            }
            if constexpr (LongLists<T>::value) {
                if (list.size() == kSequentialHead) {
                    const PullReader resume = in;
                    const bool resumeFirst = first;
                    if (readRestOfListInParallel(in, first, list)) {
                        out = std::move(list);
                        return true;
                    }
                    in = resume;
                    first = resumeFirst;
                }
            }
            // Read in place: records of the large files are big to move.
            if (!StreamCodec<T>::read(in, list.emplaceBack())) {
                list.removeLast();
                ok = false;
            }
        }
        if (!ok || in.syntaxError())
            return false;
        // A list grown one element at a time keeps up to a third of its room
        // unused: for a library's files, 100 bytes a file for as long as the
        // record is held.
        if constexpr (LongLists<T>::value)
            if (list.capacity() - list.size() > list.size() / 16)
                list.squeeze();
        out = std::move(list);
        return true;
    }
};

template<typename T>
struct StreamCodec<QSet<T>> {
    static void write(StreamWriter &out, const QSet<T> &set) { StreamCodec<QList<T>>::write(out, set); }
    static bool read(PullReader &in, QSet<T> &out)
    {
        QList<T> list;
        if (!StreamCodec<QList<T>>::read(in, list))
            return false;
        out = QSet<T>(list.cbegin(), list.cend());
        return true;
    }
};

// Text-keyed dictionaries: members in QJsonObject's key order (UTF-16 code
// units, as QString compares).
template<typename V>
struct StreamCodec<QHash<QString, V>> {
    static void write(StreamWriter &out, const QHash<QString, V> &hash)
    {
        QList<typename QHash<QString, V>::const_iterator> members;
        members.reserve(hash.size());
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            members.append(it);
        std::sort(members.begin(), members.end(), [](const auto &a, const auto &b) { return a.key() < b.key(); });
        out.append('{');
        bool first = true;
        for (const auto &it : members) {
            if (!first)
                out.append(',');
            first = false;
            out.writeString(it.key());
            out.append(':');
            StreamCodec<V>::write(out, it.value());
        }
        out.append('}');
    }
    static bool read(PullReader &in, QHash<QString, V> &out)
    {
        if (!in.beginObject())
            return false;
        QHash<QString, V> hash;
        bool ok = true;
        bool first = true;
        QByteArrayView key;
        while (in.nextMember(first, key)) {
            if (!ok) {
                in.skipValue();
                continue;
            }
            QString text = QString::fromUtf8(key.data(), key.size());
            V value{};
            if (StreamCodec<V>::read(in, value))
                hash.insert(std::move(text), std::move(value)); // a key put twice: the last one counts
            else
                ok = false;
        }
        if (!ok || in.syntaxError())
            return false;
        out = std::move(hash);
        return true;
    }
};

// Other keys: one array alternating key and value, in the hash's order.
template<typename K, typename V>
    requires(!std::is_same_v<K, QString>)
struct StreamCodec<QHash<K, V>> {
    static void write(StreamWriter &out, const QHash<K, V> &hash)
    {
        out.append('[');
        bool first = true;
        for (auto it = hash.cbegin(); it != hash.cend(); ++it) {
            if (!first)
                out.append(',');
            first = false;
            StreamCodec<K>::write(out, it.key());
            out.append(',');
            StreamCodec<V>::write(out, it.value());
        }
        out.append(']');
    }
    static bool read(PullReader &in, QHash<K, V> &out)
    {
        if (!in.beginArray())
            return false;
        QHash<K, V> hash;
        bool ok = true;
        bool first = true;
        qsizetype count = 0;
        K key{};
        while (in.nextElement(first)) {
            if (!ok) {
                in.skipValue();
                continue;
            }
            if (count++ % 2 == 0) {
                ok = StreamCodec<K>::read(in, key);
            } else {
                V value{};
                ok = StreamCodec<V>::read(in, value);
                if (ok)
                    hash.insert(std::move(key), std::move(value));
            }
        }
        if (!ok || count % 2 != 0 || in.syntaxError())
            return false;
        out = std::move(hash);
        return true;
    }
};

template<typename T, size_t N>
StreamObject &StreamObject::put(const char (&key)[N], const T &value)
{
    beginMember(QLatin1StringView(key, N - 1));
    StreamCodec<T>::write(m_out, value);
    return *this;
}

// ---- reading records ---------------------------------------------------------------

// The members of one record's object, with ObjectReader's rules: missing or
// null reads as absent, a present member of the wrong type fails the record,
// unknown members are skipped, and a key given twice counts with its last
// value. `names` lists the record's keys; the index of the current member's
// key picks the field. Files written by the streaming or the tree writer
// list the keys in sorted order, so the names are best listed sorted too:
// then each key is found at the first try.
class MemberReader
{
public:
    template<size_t N>
    MemberReader(PullReader &in, const std::array<std::string_view, N> &names)
        : m_in(in), m_names(names.data()), m_count(int(N))
    {
        static_assert(N <= 64);
        m_failed = !in.beginObject();
        m_closed = m_failed;
    }

    // The next member the record knows (its index in `names`); false at the
    // end of the object or once the record has failed (the rest of the
    // object is then skipped).
    bool next();
    int index() const { return m_index; }

    template<typename T>
    void required(T &field)
    {
        if (takeNull()) {
            m_present &= ~bit();
            return;
        }
        if (StreamCodec<T>::read(m_in, field))
            m_present |= bit();
        else
            m_failed = true;
    }
    template<typename T>
    void optional(std::optional<T> &field)
    {
        if (takeNull()) {
            field.reset();
            return;
        }
        T value{};
        if (StreamCodec<T>::read(m_in, value))
            field = std::move(value);
        else
            m_failed = true;
    }
    template<typename T>
    void withDefault(T &field, T fallback)
    {
        if (takeNull()) {
            field = std::move(fallback);
            return;
        }
        if (!StreamCodec<T>::read(m_in, field))
            m_failed = true;
    }
    // A member the record looks at only in some cases: whether it decodes,
    // without failing the record. Null or missing gives false.
    template<typename T>
    bool attempt(T &field)
    {
        if (takeNull())
            return false;
        return StreamCodec<T>::read(m_in, field);
    }

    // A member the record writes but does not read back.
    void skip() { m_in.skipValue(); }

    void fail() { m_failed = true; }
    bool failed() const { return m_failed || m_in.syntaxError(); }
    bool has(int index) const { return m_present & (quint64(1) << index); }
    // After the loop: nothing failed and every member of `requiredMask`
    // (bit i for names[i]) was there.
    bool finish(quint64 requiredMask) const { return !failed() && (m_present & requiredMask) == requiredMask; }

    template<typename... I>
    static constexpr quint64 mask(I... indices)
    {
        return ((quint64(1) << int(indices)) | ... | 0);
    }

private:
    quint64 bit() const { return quint64(1) << m_index; }
    bool takeNull();
    int find(QByteArrayView key);

    PullReader &m_in;
    const std::string_view *m_names;
    int m_count;
    int m_hint = 0;
    int m_index = -1;
    bool m_first = true;
    bool m_failed = false;
    bool m_closed = false;
    quint64 m_present = 0;
};

// ---- whole values --------------------------------------------------------------------

// The bytes of sharedJSONEncoder().encode(value), written without a tree.
// A value that cannot be written is encoded again through its tree, which
// names the member at fault.
template<typename T>
std::expected<QByteArray, EncodeError> encodeStreamed(const T &value, qsizetype reserve = 0)
{
    QByteArray out;
    out.reserve(std::max<qsizetype>(reserve, 256));
    {
        StreamWriter writer(out);
        StreamCodec<T>::write(writer, value);
        if (writer.failed())
            return sharedJSONEncoder().encode(value);
    }
    return out;
}

// What sharedJSONDecoder().decode<T>(bytes) gives, read without a tree when
// the text is strict JSON that decodes; otherwise the tree path decides, with
// its own result and error.
template<typename T>
Decoded<T> decodeStreamed(QByteArrayView bytes)
{
    PullReader in(bytes);
    T value{};
    if (StreamCodec<T>::read(in, value) && in.atEnd())
        return value;
    return sharedJSONDecoder().decode<T>(QByteArray::fromRawData(bytes.data(), bytes.size()));
}

// One value inside a larger text, for the readers of store files that take
// records one by one. Nothing when the text is broken at this value (the
// caller falls back for the whole text); else the value, or the error the
// tree path gives for the value's own text under `path`.
template<typename T>
std::optional<Decoded<T>> decodeStreamedAt(PullReader &in, const QString &path)
{
    if (in.peek() == PullReader::Kind::Invalid) {
        in.skipValue();
        return std::nullopt;
    }
    const char *begin = in.position();
    T value{};
    if (StreamCodec<T>::read(in, value))
        return Decoded<T>(std::move(value));
    if (in.syntaxError())
        return std::nullopt;
    const auto tree = PullReader::treeOf(begin, in.position());
    if (!tree)
        return std::nullopt;
    return ValueCodec<T>::decode(*tree, path);
}

} // namespace rc::json
