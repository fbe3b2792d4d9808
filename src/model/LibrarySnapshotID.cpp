#include "model/LibrarySnapshotID.h"

#include "core/JsonMembers.h"
#include "core/BookmarkResolution.h"
#include "core/UnicodeText.h"

#include <QCryptographicHash>

#include <algorithm>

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

void feedSorted(QCryptographicHash &digest, QStringList texts)
{
    sortTexts(texts);
    for (const QString &t : texts) {
        digest.addData(t.toUtf8());
        digest.addData(QByteArrayView(&RS, 1));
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

    const QString emptySet = QString(QChar(0x2205));
    const QString unitSeparator = QString(QChar(0x1F));
    const QByteArrayView us(&US, 1);
    const QByteArrayView rs(&RS, 1);
    QCryptographicHash digest(QCryptographicHash::Sha256);
    for (const Entry &e : entries) {
        const qsizetype originals = e.originalFiles ? e.originalFiles->size() : 0;
        const qsizetype links = e.symbolicLinkFiles ? e.symbolicLinkFiles->size() : 0;
        digest.addData(e.key.toUtf8());
        digest.addData(us);
        digest.addData(QByteArray::number(originals));
        digest.addData(us);
        digest.addData(QByteArray::number(links));
        digest.addData(us);
        if (links > 0) {
            QStringList texts;
            texts.reserve(links);
            for (const FCPMediaFile &f : *e.symbolicLinkFiles) {
                const QString target = f.symlinkTarget && !f.symlinkTarget->isEmpty() ? *f.symlinkTarget : emptySet;
                texts.append(target + unitSeparator + sizeText(f.sizeBytes));
            }
            feedSorted(digest, std::move(texts));
        }
        digest.addData(us);
        if (originals > 0) {
            QStringList texts;
            texts.reserve(originals);
            for (const FCPMediaFile &f : *e.originalFiles)
                texts.append(f.url + unitSeparator + sizeText(f.sizeBytes));
            feedSorted(digest, std::move(texts));
        }
        digest.addData(rs);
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
