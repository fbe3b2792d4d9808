#include "support/MacBookmarkWriter.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace rc::test {
namespace {

void appendU32(QByteArray &bytes, quint32 value)
{
    char raw[4];
    qToLittleEndian(value, raw);
    bytes.append(raw, 4);
}

void patchU32(QByteArray &bytes, qsizetype position, quint32 value)
{
    qToLittleEndian(value, bytes.data() + position);
}

} // namespace

MacBookmarkWriter::MacBookmarkWriter()
{
    appendU32(m_body, 0); // the first TOC's offset, patched by finish()
}

quint32 MacBookmarkWriter::nextOffset() const
{
    return quint32(m_body.size());
}

quint32 MacBookmarkWriter::addRecord(quint32 type, const QByteArray &payload)
{
    const quint32 offset = nextOffset();
    appendU32(m_body, quint32(payload.size()));
    appendU32(m_body, type);
    m_body.append(payload);
    while (m_body.size() % 4 != 0)
        m_body.append('\0');
    return offset;
}

quint32 MacBookmarkWriter::addString(const QString &text)
{
    return addRecord(kTypeString, text.toUtf8());
}

quint32 MacBookmarkWriter::addArray(const QList<quint32> &elements)
{
    QByteArray payload;
    for (const quint32 element : elements)
        appendU32(payload, element);
    return addRecord(kTypeArray, payload);
}

quint32 MacBookmarkWriter::addStringArray(const QStringList &strings)
{
    QList<quint32> elements;
    for (const QString &s : strings)
        elements.append(addString(s));
    return addArray(elements);
}

quint32 MacBookmarkWriter::addInteger(qint64 value)
{
    char raw[8];
    qToLittleEndian(value, raw);
    return addRecord(kTypeInt64, QByteArray(raw, 8));
}

quint32 MacBookmarkWriter::addDate(const QDateTime &time)
{
    const double seconds = double(time.toMSecsSinceEpoch()) / 1000.0 - 978307200.0;
    quint64 bits = 0;
    std::memcpy(&bits, &seconds, sizeof bits);
    char raw[8];
    qToBigEndian(bits, raw);
    return addRecord(kTypeDate, QByteArray(raw, 8));
}

quint32 MacBookmarkWriter::addURL(const QString &url)
{
    return addRecord(kTypeURL, url.toUtf8());
}

quint32 MacBookmarkWriter::addNull()
{
    return addRecord(kTypeNull, {});
}

void MacBookmarkWriter::setEntry(quint32 key, quint32 valueOffset)
{
    for (auto &entry : m_entries) {
        if (entry.first == key) {
            entry.second = valueOffset;
            return;
        }
    }
    m_entries.append({key, valueOffset});
}

QByteArray MacBookmarkWriter::finish() const
{
    auto entries = m_entries;
    std::sort(entries.begin(), entries.end());
    QByteArray body = m_body;
    const quint32 toc = quint32(body.size());
    appendU32(body, quint32(12 + 12 * entries.size()));
    appendU32(body, kTypeTOC);
    appendU32(body, 1); // the primary TOC
    appendU32(body, 0); // no next TOC
    appendU32(body, quint32(entries.size()));
    for (const auto &[key, offset] : entries) {
        appendU32(body, key);
        appendU32(body, offset);
        appendU32(body, 0);
    }
    patchU32(body, 0, toc);

    QByteArray blob("book");
    appendU32(blob, 0); // total, patched below
    blob.append("\x00\x00\x04\x10", 4);
    appendU32(blob, kHeaderLength);
    blob.append(QByteArray(32, '\0'));
    blob.append(body);
    patchU32(blob, 4, quint32(blob.size()));
    return blob;
}

QByteArray macBookmarkBlob(const MacBookmarkFields &fields)
{
    QStringList components = fields.path.split(u'/', Qt::SkipEmptyParts);
    QString defaultVolume = QStringLiteral("/");
    QString defaultName = QStringLiteral("Macintosh HD");
    if (components.size() >= 2 && components.first() == u"Volumes") {
        defaultVolume = QStringLiteral("/Volumes/") + components.at(1);
        defaultName = components.at(1);
    }
    const QString volumePath = fields.volumePath.value_or(defaultVolume);
    if (fields.componentsRelativeToVolume && volumePath != u"/")
        components = components.mid(volumePath.split(u'/', Qt::SkipEmptyParts).size());

    MacBookmarkWriter writer;
    writer.setEntry(0x1004, writer.addStringArray(components));
    if (fields.withFileIDs) {
        QList<quint32> ids;
        for (qsizetype i = 0; i < components.size(); ++i)
            ids.append(writer.addInteger(0x100000000LL + 1000 + i)); // above 32 bits on purpose
        writer.setEntry(0x1005, writer.addArray(ids));
    }
    writer.setEntry(0x1040, writer.addDate(fields.creationDate));
    writer.setEntry(0x2002, writer.addString(volumePath));
    writer.setEntry(0x2005, writer.addURL(QStringLiteral("file://") + (volumePath == u"/" ? QString() : volumePath) + u'/'));
    writer.setEntry(0x2010, writer.addString(fields.volumeName.value_or(defaultName)));
    writer.setEntry(0x2011, writer.addString(fields.volumeUUID));
    writer.setEntry(0xF030, writer.addDate(fields.creationDate.addSecs(60)));
    return writer.finish();
}

QByteArray macBookmarkBlob(const QString &path)
{
    MacBookmarkFields fields;
    fields.path = path;
    return macBookmarkBlob(fields);
}

} // namespace rc::test
