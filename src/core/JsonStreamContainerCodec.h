#pragma once

// The streaming forms of lists, sets and dictionaries, large lists decoded
// in parallel.

#include "core/JsonListScratch.h"
#include "core/JsonStreamValueCodec.h"
#include "core/ParallelMap.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace rc::json {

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
        if constexpr (std::is_same_v<C, QList<T>> && requires(const T &t) { t.fetchForWriting(); }) {
            // Records whose texts lie elsewhere in memory ask for them a few
            // records ahead, so that writing one does not wait for them.
            constexpr qsizetype kAhead = 4;
            const qsizetype count = items.size();
            for (qsizetype i = 0; i < count; ++i) {
                if (i + kAhead < count)
                    items[i + kAhead].fetchForWriting();
                if (i > 0)
                    out.append(',');
                StreamCodec<T>::write(out, items[i]);
            }
            out.append(']');
            return;
        }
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
        if constexpr (!LongLists<T>::value)
            return readGathered(in, out);
        if (!in.beginArray())
            return false;
        QList<T> list;
        bool ok = true;
        bool first = true;
        while (in.nextElement(first)) {
            if constexpr (LongLists<T>::value) {
                if (ok && list.size() == kSequentialHead) {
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
            readElement(in, ok, list);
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

private:
    // The element at hand, read in place at the end of `items` (records of
    // the large files are big to move); once one has failed, the rest of
    // the list is only skipped.
    template<typename C>
    static void readElement(PullReader &in, bool &ok, C &items)
    {
        if (!ok) {
            in.skipValue();
            return;
        }
        if (!StreamCodec<T>::read(in, items.emplace_back())) {
            items.pop_back();
            ok = false;
        }
    }

    static bool readGathered(PullReader &in, QList<T> &out)
    {
        if (!in.beginArray())
            return false;
        ListScratch<T> scratch;
        std::vector<T> &items = scratch.items();
        bool ok = true;
        bool first = true;
        while (in.nextElement(first))
            readElement(in, ok, items);
        if (!ok || in.syntaxError())
            return false;
        QList<T> list;
        list.reserve(qsizetype(items.size()));
        for (T &item : items)
            list.append(std::move(item));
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
        // The entries are gathered first so that the dictionary is made at
        // its size: a large one grew by rehashing everything read so far.
        ListScratch<std::pair<QString, V>> scratch;
        std::vector<std::pair<QString, V>> &entries = scratch.items();
        bool ok = true;
        bool first = true;
        QByteArrayView key;
        while (in.nextMember(first, key)) {
            if (!ok) {
                in.skipValue();
                continue;
            }
            V value{};
            if (StreamCodec<V>::read(in, value))
                entries.emplace_back(QString::fromUtf8(key.data(), key.size()), std::move(value));
            else
                ok = false;
        }
        if (!ok || in.syntaxError())
            return false;
        QHash<QString, V> hash;
        // The room a caller made for what it expects is kept.
        hash.reserve(std::max(out.capacity(), qsizetype(entries.size())));
        for (auto &[text, value] : entries)
            hash.insert(std::move(text), std::move(value)); // a key put twice: the last one counts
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

} // namespace rc::json
