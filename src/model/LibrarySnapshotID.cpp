#include "model/LibrarySnapshotID.h"

#include "core/JsonMembers.h"
#include "core/BookmarkResolution.h"
#include "core/ParallelMap.h"
#include "core/UnicodeText.h"

#include <QCryptographicHash>
#include <QThread>

#include <algorithm>
#include <functional>
#include <string_view>

namespace rc {
namespace {

constexpr auto kMembers = json::members<LibrarySnapshotID>(json::required("hash", &LibrarySnapshotID::hash));

} // namespace
namespace {

constexpr char US = 0x1F;
constexpr char RS = 0x1E;

QByteArray sizeText(qint64 bytes)
{
    return bytes < 0 ? QByteArrayLiteral("?") : QByteArray::number(bytes);
}

// One text of the digest: a path (or link target), the unit separator and
// a size, as UTF-8 in its own form and in its canonical form (the same
// bytes, shared, for the usual text that is already canonical). The
// canonical form of the whole is the path's with the same ending: the
// separator is a starter that composes with nothing before it.
struct Keyed {
    QByteArray canonical;
    QByteArray text;
};

Keyed keyed(const QString &path, qint64 size)
{
    QByteArray ending = sizeText(size);
    ending.prepend(US);
    QByteArray text = path.toUtf8() + ending;
    const QString canonical = canonicalText(path);
    if (canonical.isSharedWith(path) || canonical == path)
        return {text, text};
    return {canonical.toUtf8() + ending, std::move(text)};
}

// Texts in canonical order, canonically equal texts then by their own form,
// so the digest never depends on the order the caller gave them in. Both in
// Unicode scalar order, which is the order of their UTF-8 bytes: compared
// bytewise, two long paths in one folder find their first difference at
// memcmp's speed.
void appendSorted(QByteArray &bytes, QList<Keyed> texts)
{
    const auto view = [](const QByteArray &b) { return std::string_view(b.constData(), size_t(b.size())); };
    std::sort(texts.begin(), texts.end(), [&view](const Keyed &a, const Keyed &b) {
        const int order = view(a.canonical).compare(view(b.canonical));
        return order != 0 ? order < 0 : view(a.text) < view(b.text);
    });
    for (const Keyed &t : std::as_const(texts)) {
        bytes += t.text;
        bytes += RS;
    }
}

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
            QList<Keyed> texts;
            texts.reserve(links);
            for (const FCPMediaFile &f : *e.symbolicLinkFiles) {
                const bool hasTarget = f.symlinkTarget && !f.symlinkTarget->isEmpty();
                texts.append(keyed(hasTarget ? *f.symlinkTarget : emptySet, f.sizeBytes));
            }
            appendSorted(bytes, std::move(texts));
        }
        bytes += US;
        if (originals > 0) {
            QList<Keyed> texts;
            texts.reserve(originals);
            for (const FCPMediaFile &f : *e.originalFiles)
                texts.append(keyed(f.url, f.sizeBytes));
            appendSorted(bytes, std::move(texts));
        }
        bytes += RS;
        return bytes;
    };
    QCryptographicHash digest(QCryptographicHash::Sha256);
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
