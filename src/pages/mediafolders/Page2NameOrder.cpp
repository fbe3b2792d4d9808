#include "pages/mediafolders/Page2NameOrder.h"

#include "core/FinderOrder.h"

#include <QByteArray>
#include <QCollatorSortKey>
#include <QString>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace rc {

namespace {

// Names of printable ASCII only are keyed by a table taken from the
// collation itself: each character's rank among the single characters (equal
// ones, such as a letter's two cases, share a rank), and each run of digits
// as the digits' rank, its length without leading zeros and its digits, as
// the numeric order compares them. Such keys compare as bytes, far cheaper to
// make than the collation's own. The table is used only when it orders a
// corpus of names exactly as the collation does; otherwise, and for any
// other name, the collation's keys are used.
class AsciiKeys
{
public:
    AsciiKeys() { m_usable = build() && agreesWithCollation(); }

    // The most bytes the key of a name of `length` characters can take (a
    // lone digit between letters takes three).
    static qsizetype keyCapacity(qsizetype length) { return 3 * length; }

    // Writes the key of `name` at `out`, which has keyCapacity bytes; the
    // key's length, or -1 when the name cannot be keyed by the table.
    qsizetype writeKey(QStringView name, char *out) const
    {
        if (!m_usable)
            return -1;
        const char16_t *c = reinterpret_cast<const char16_t *>(name.utf16());
        const qsizetype size = name.size();
        char *at = out;
        for (qsizetype i = 0; i < size;) {
            const char16_t ch = c[i];
            if (ch < kFirst || ch > kLast)
                return -1;
            if (ch < u'0' || ch > u'9') {
                *at++ = char(m_rank[ch - kFirst]);
                ++i;
                continue;
            }
            qsizetype end = i;
            while (end < size && c[end] >= u'0' && c[end] <= u'9')
                ++end;
            qsizetype first = i;
            while (first + 1 < end && c[first] == u'0')
                ++first; // leading zeros do not count; a lone zero stays
            const qsizetype digits = end - first;
            if (digits > kLongestNumber)
                return -1;
            *at++ = char(m_rank[u'0' - kFirst]);
            *at++ = char(digits);
            for (qsizetype d = first; d < end; ++d)
                *at++ = char(c[d] - u'0' + 1);
            i = end;
        }
        return at - out;
    }
    std::optional<QByteArray> key(QStringView name) const
    {
        QByteArray out(keyCapacity(name.size()), Qt::Uninitialized);
        const qsizetype length = writeKey(name, out.data());
        if (length < 0)
            return std::nullopt;
        out.truncate(length);
        return out;
    }

private:
    static constexpr char16_t kFirst = 0x20;
    static constexpr char16_t kLast = 0x7e;
    static constexpr qsizetype kLongestNumber = 200;

    bool build()
    {
        std::array<QString, kLast - kFirst + 1> chars;
        for (char16_t c = kFirst; c <= kLast; ++c)
            chars[c - kFirst] = QString(QChar(c));
        std::array<int, kLast - kFirst + 1> order;
        for (int i = 0; i < int(order.size()); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return finderCompare(chars[a], chars[b]) < 0; });
        int rank = 1;
        for (std::size_t i = 0; i < order.size(); ++i) {
            // A character the collation ignores cannot be keyed by a rank.
            if (finderCompare(chars[order[i]], QString()) == 0)
                return false;
            if (i > 0 && finderCompare(chars[order[i - 1]], chars[order[i]]) != 0)
                ++rank;
            m_rank[order[i]] = quint8(rank);
        }
        // The digits keep together: a number then compares with any other
        // character by the rank of its digits alone.
        const quint8 low = m_rank[u'0' - kFirst];
        const quint8 high = m_rank[u'9' - kFirst];
        for (char16_t c = kFirst; c <= kLast; ++c) {
            const bool digit = c >= u'0' && c <= u'9';
            const quint8 r = m_rank[c - kFirst];
            if (!digit && r >= low && r <= high)
                return false;
        }
        return true;
    }

    bool agreesWithCollation()
    {
        m_usable = true;
        QStringList corpus;
        for (char16_t a = kFirst; a <= kLast; ++a) {
            corpus.append(QString(QChar(a)));
            for (char16_t b = kFirst; b <= kLast; ++b)
                corpus.append(QString(QChar(a)) + QChar(b));
        }
        for (const char *name : {"0", "00", "01", "001", "1", "2", "9", "10", "010", "100", "099", "a1", "a01", "a2",
                                 "a10", "a 1", "a1b", "a1 b", "a-1", "a_1", "1.5", "1.10", "1.9", "V2.0", "V10.0",
                                 "Clip 9.mov", "Clip 10.mov", "clip 10.mov", "Clip10.mov", "Clip 9a.mov",
                                 "Clip 09b.mov", "12345678901234567890", "12345678901234567891", "9999", "a0b",
                                 "a00b", "ab", "a b", "A.b", "a~b", "A001C003_220101_R1AB.mov", "IMG_0001.JPG"})
            corpus.append(QString::fromLatin1(name));
        QList<QByteArray> keys;
        keys.reserve(corpus.size());
        for (const QString &name : std::as_const(corpus))
            keys.append(*key(name));
        QList<qsizetype> order(corpus.size());
        for (qsizetype i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return keys[a] < keys[b]; });
        // Neighbours in the keys' order in the collation's order, equal
        // exactly where the keys are: then the two orders are one.
        for (qsizetype i = 1; i < order.size(); ++i) {
            const int byCollation = finderCompare(corpus[order[i - 1]], corpus[order[i]]);
            const bool equalKeys = keys[order[i - 1]] == keys[order[i]];
            if (byCollation > 0 || (byCollation == 0) != equalKeys)
                return false;
        }
        return true;
    }

    std::array<quint8, kLast - kFirst + 1> m_rank{};
    bool m_usable = false;
};

const AsciiKeys &asciiKeys()
{
    // finderCompare keeps one collator per thread; so does the table.
    thread_local const AsciiKeys keys;
    return keys;
}

template<typename Key, typename Less>
QList<qsizetype> orderBy(const QList<Key> &keys, const QList<int> &groups, Less less)
{
    QList<qsizetype> order(keys.size());
    for (qsizetype i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        if (!groups.isEmpty() && groups[a] != groups[b])
            return groups[a] < groups[b];
        return less(keys[a], keys[b]);
    });
    return order;
}

} // namespace

QList<qsizetype> finderNameOrder(const QList<QStringView> &names, const QList<int> &groups)
{
    Q_ASSERT(groups.isEmpty() || groups.size() == names.size());
    const AsciiKeys &ascii = asciiKeys();
    // Every key in one buffer, sorted as byte strings: no allocation per
    // name, and the index breaks ties, so a plain sort keeps equal names in
    // their order.
    qsizetype capacity = 0;
    for (QStringView name : names)
        capacity += AsciiKeys::keyCapacity(name.size());
    QByteArray arena(capacity, Qt::Uninitialized);
    char *const bytes = arena.data();
    qsizetype used = 0;
    // The first eight bytes as one number decide most comparisons. No key
    // byte is 0, so the zeros that pad a short key order it first, as a
    // shorter key does.
    struct Entry {
        quint64 head;
        int group;
        qsizetype begin;
        qsizetype length;
        qsizetype index;
    };
    auto headOf = [](const char *key, qsizetype length) {
        quint64 head = 0;
        for (qsizetype i = 0; i < 8; ++i)
            head = (head << 8) | (i < length ? quint8(key[i]) : 0);
        return head;
    };
    QList<Entry> entries;
    entries.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        const qsizetype length = ascii.writeKey(names.at(i), bytes + used);
        if (length < 0)
            break;
        entries.append(Entry{headOf(bytes + used, length), groups.isEmpty() ? 0 : groups.at(i), used, length, i});
        used += length;
    }
    if (entries.size() == names.size()) {
        std::sort(entries.begin(), entries.end(), [bytes](const Entry &a, const Entry &b) {
            if (a.group != b.group)
                return a.group < b.group;
            if (a.head != b.head)
                return a.head < b.head;
            const qsizetype common = std::min(a.length, b.length);
            if (common > 8) {
                const int order = std::memcmp(bytes + a.begin + 8, bytes + b.begin + 8, size_t(common - 8));
                if (order != 0)
                    return order < 0;
            }
            if (a.length != b.length)
                return a.length < b.length;
            return a.index < b.index;
        });
        QList<qsizetype> order;
        order.reserve(entries.size());
        for (const Entry &entry : std::as_const(entries))
            order.append(entry.index);
        return order;
    }

    QList<QCollatorSortKey> collated;
    collated.reserve(names.size());
    for (QStringView name : names)
        collated.append(finderSortKey(name.toString()));
    return orderBy(collated, groups,
                   [](const QCollatorSortKey &a, const QCollatorSortKey &b) { return a.compare(b) < 0; });
}

} // namespace rc
