#include "model/LibrarySnapshotID.h"

#include "core/JsonMembers.h"
#include "core/BookmarkResolution.h"
#include "core/ParallelMap.h"
#include "core/UnicodeText.h"

#include <QCryptographicHash>
#include <QThread>

#include <algorithm>
#include <functional>

namespace rc {
namespace {

constexpr auto kMembers = json::members<LibrarySnapshotID>(json::required("hash", &LibrarySnapshotID::hash));

} // namespace
namespace {

constexpr char US = 0x1F;
constexpr char RS = 0x1E;

// UTF-16 units in Unicode scalar order: surrogates (U+D800..DFFF, which
// encode U+10000 and above) must sort after U+E000..U+FFFF.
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

// Texts in canonical order; canonically equal texts then by their own form,
// so the digest never depends on the order the caller gave them in.
void sortTexts(QStringList &texts)
{
    struct Keyed {
        QString canonical;
        QString text;
    };
    QList<Keyed> keyed;
    keyed.reserve(texts.size());
    for (QString &t : texts)
        keyed.append({canonicalText(t), std::move(t)});
    std::sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        if (a.canonical != b.canonical)
            return scalarLess(a.canonical, b.canonical);
        return scalarLess(a.text, b.text);
    });
    for (qsizetype i = 0; i < keyed.size(); ++i)
        texts[i] = std::move(keyed[i].text);
}

QString sizeText(qint64 bytes)
{
    return bytes < 0 ? QStringLiteral("?") : QString::number(bytes);
}

void appendSorted(QByteArray &bytes, QStringList texts)
{
    sortTexts(texts);
    for (const QString &t : texts) {
        bytes += t.toUtf8();
        bytes += RS;
    }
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
        const QString unitSeparator = QString(QChar(0x1F));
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
            QStringList texts;
            texts.reserve(links);
            for (const FCPMediaFile &f : *e.symbolicLinkFiles) {
                const QString target = f.symlinkTarget && !f.symlinkTarget->isEmpty() ? *f.symlinkTarget : emptySet;
                texts.append(target + unitSeparator + sizeText(f.sizeBytes));
            }
            appendSorted(bytes, std::move(texts));
        }
        bytes += US;
        if (originals > 0) {
            QStringList texts;
            texts.reserve(originals);
            for (const FCPMediaFile &f : *e.originalFiles)
                texts.append(f.url + unitSeparator + sizeText(f.sizeBytes));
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
