#include "model/LibrarySnapshotID.h"

#include "core/JsonMembers.h"
#include "core/BookmarkResolution.h"
#include "core/ParallelMap.h"
#include "core/Sha256.h"
#include "core/UnicodeText.h"

#include <QThread>

#include <algorithm>
#include <charconv>
#include <functional>
#include <string_view>
#include <vector>

namespace rc {
namespace {

constexpr auto kMembers = json::members<LibrarySnapshotID>(json::required("hash", &LibrarySnapshotID::hash));

} // namespace
namespace {

constexpr char US = 0x1F;
constexpr char RS = 0x1E;

// The texts of one file list (a path or link target, the unit separator and
// a size, as UTF-8) side by side in one buffer, each with its canonical form:
// the same bytes, for the usual text that is already canonical. The
// canonical form of the whole is the path's with the same ending: the
// separator is a starter that composes with nothing before it. One buffer
// rather than two arrays a file: a library of 100,000 files made 300,000
// allocations here, each under the allocator's arena lock beside the
// start's decoding threads.
class KeyedTexts
{
public:
    explicit KeyedTexts(qsizetype count)
    {
        m_spans.reserve(size_t(count));
        m_bytes.reserve(count * 96);
    }

    void add(const QString &path, qint64 size)
    {
        char ending[24];
        ending[0] = US;
        qsizetype endingSize = 1;
        if (size < 0) {
            ending[endingSize++] = '?';
        } else {
            const auto written = std::to_chars(ending + 1, ending + sizeof ending, size);
            endingSize = written.ptr - ending;
        }
        const qsizetype textAt = m_bytes.size();
        if (appendAscii(path)) {
            m_bytes.append(ending, endingSize);
            const Span text{textAt, m_bytes.size() - textAt};
            m_spans.push_back({text, text});
            return;
        }
        m_bytes.truncate(textAt);
        m_bytes += path.toUtf8();
        m_bytes.append(ending, endingSize);
        const Span text{textAt, m_bytes.size() - textAt};
        const QString canonical = canonicalText(path);
        if (canonical == path) {
            m_spans.push_back({text, text});
            return;
        }
        const qsizetype canonicalAt = m_bytes.size();
        m_bytes += canonical.toUtf8();
        m_bytes.append(ending, endingSize);
        m_spans.push_back({Span{canonicalAt, m_bytes.size() - canonicalAt}, text});
    }

    // Canonical order, canonically equal texts then by their own form, so
    // the digest never depends on the order the caller gave them in. Both in
    // Unicode scalar order, which is the order of their UTF-8 bytes: compared
    // bytewise, two long paths in one folder find their first difference at
    // memcmp's speed. A list that is in order already (a record as the
    // analysis wrote it) is only checked.
    void appendSortedTo(QByteArray &out)
    {
        const auto less = [this](const Keyed &a, const Keyed &b) {
            const int order = view(a.canonical).compare(view(b.canonical));
            return order != 0 ? order < 0 : view(a.text) < view(b.text);
        };
        if (!std::is_sorted(m_spans.begin(), m_spans.end(), less))
            std::sort(m_spans.begin(), m_spans.end(), less);
        out.reserve(out.size() + m_bytes.size() + qsizetype(m_spans.size()));
        for (const Keyed &t : m_spans) {
            out.append(m_bytes.constData() + t.text.at, t.text.size);
            out += RS;
        }
    }

private:
    struct Span {
        qsizetype at = 0;
        qsizetype size = 0;
    };
    struct Keyed {
        Span canonical;
        Span text;
    };

    std::string_view view(const Span &span) const
    {
        return std::string_view(m_bytes.constData() + span.at, size_t(span.size));
    }

    // False, with bytes appended that the caller drops, once a character
    // outside ASCII comes: ASCII is its own UTF-8 and already canonical.
    bool appendAscii(const QString &path)
    {
        const qsizetype at = m_bytes.size();
        m_bytes.resize(at + path.size());
        char *to = m_bytes.data() + at;
        for (const QChar c : path) {
            if (c.unicode() >= 0x80)
                return false;
            *to++ = char(c.unicode());
        }
        return true;
    }

    QByteArray m_bytes;
    std::vector<Keyed> m_spans;
};

// Library keys in the same order, as UTF-16 units taken to scalar order
// (surrogates, which encode U+10000 and above, after U+E000..U+FFFF).
inline char16_t scalarOrderUnit(char16_t c)
{
    if (c >= 0xE000)
        return char16_t(c - 0x800);
    if (c >= 0xD800)
        return char16_t(c + 0x2000);
    return c;
}

bool scalarLess(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const char16_t *x = reinterpret_cast<const char16_t *>(a.constData());
    const char16_t *y = reinterpret_cast<const char16_t *>(b.constData());
    for (qsizetype i = 0; i < n; ++i)
        if (x[i] != y[i])
            return scalarOrderUnit(x[i]) < scalarOrderUnit(y[i]);
    return a.size() < b.size();
}

} // namespace

LibrarySnapshotID LibrarySnapshotID::compute(QList<Entry> entries)
{
    if (entries.isEmpty())
        return {};
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        const QString x = canonicalText(a.key), y = canonicalText(b.key);
        return x != y ? scalarLess(x, y) : scalarLess(a.key, b.key);
    });

    // Each library's part of the digest input is made on its own (sorting its
    // texts is most of the work), a few libraries side by side, and fed in
    // the libraries' order: the same bytes as one pass over them.
    const std::function<QByteArray(const Entry &)> part = [](const Entry &e) {
        const QString emptySet = QString(QChar(0x2205));
        const qsizetype originals = e.originalFiles ? e.originalFiles->size() : 0;
        const qsizetype links = e.symbolicLinkFiles ? e.symbolicLinkFiles->size() : 0;
        QByteArray bytes;
        bytes += e.key.toUtf8();
        bytes += US;
        bytes += QByteArray::number(originals);
        bytes += US;
        bytes += QByteArray::number(links);
        bytes += US;
        if (links > 0) {
            KeyedTexts texts(links);
            for (const FCPMediaFile &f : *e.symbolicLinkFiles) {
                const bool hasTarget = f.symlinkTarget && !f.symlinkTarget->isEmpty();
                texts.add(hasTarget ? *f.symlinkTarget : emptySet, f.sizeBytes);
            }
            texts.appendSortedTo(bytes);
        }
        bytes += US;
        if (originals > 0) {
            KeyedTexts texts(originals);
            for (const FCPMediaFile &f : *e.originalFiles)
                texts.add(f.url, f.sizeBytes);
            texts.appendSortedTo(bytes);
        }
        bytes += RS;
        return bytes;
    };
    Sha256 digest;
    // A bounded group at a time, so that the parts waiting to be fed stay few.
    const qsizetype group = std::max(2, QThread::idealThreadCount());
    for (qsizetype from = 0; from < entries.size(); from += group) {
        const QList<Entry> slice = entries.mid(from, group);
        for (const QByteArray &bytes : parallelMapped(slice, part))
            digest.addData(bytes);
    }
    return {digestHexBytes(digest.result()).join(QString())};
}

QJsonValue LibrarySnapshotID::toJson() const
{
    return json::toJson<kMembers>(*this);
}

json::Decoded<LibrarySnapshotID> LibrarySnapshotID::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kMembers>(value, path);
}

} // namespace rc
