#include "model/CompactDuplicationRecord.h"

namespace rc {
namespace {

// Location flags.
constexpr quint8 kPackedAvailable = 1;
constexpr quint8 kPackedHasFingerprint = 2;
constexpr quint8 kPackedPathEndsInName = 4; // only the folder is held
constexpr quint8 kPackedUuidIsName = 8;     // the UUID repeats the volume name

void putPackedNumber(QByteArray &out, quint64 value)
{
    while (value >= 0x80) {
        out.append(char(quint8(value) | 0x80));
        value >>= 7;
    }
    out.append(char(quint8(value)));
}

quint64 toZigzag(qint64 value)
{
    return (quint64(value) << 1) ^ quint64(value >> 63);
}

qint64 fromZigzag(quint64 value)
{
    return qint64(value >> 1) ^ -qint64(value & 1);
}

// A text as UTF-8, or as UTF-16 when UTF-8 would not give it back (a lone
// surrogate): the low bit of its length says which.
void putPackedText(QByteArray &out, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    if (QString::fromUtf8(utf8) == text) {
        putPackedNumber(out, quint64(utf8.size()) << 1);
        out.append(utf8);
        return;
    }
    const qsizetype bytes = text.size() * qsizetype(sizeof(char16_t));
    putPackedNumber(out, (quint64(bytes) << 1) | 1);
    out.append(reinterpret_cast<const char *>(text.utf16()), bytes);
}

// A date to the millisecond, 0 for a null or invalid one.
void putPackedDate(QByteArray &out, const QDateTime &date)
{
    putPackedNumber(out, date.isValid() ? toZigzag(date.toMSecsSinceEpoch()) + 1 : 0);
}

class PackedRecordReader
{
public:
    explicit PackedRecordReader(const QByteArray &bytes) : m_at(bytes.constData()), m_end(bytes.constData() + bytes.size()) {}

    quint64 number()
    {
        quint64 value = 0;
        for (int shift = 0; m_at < m_end && shift < 64; shift += 7) {
            const quint8 byte = quint8(*m_at++);
            value |= quint64(byte & 0x7f) << shift;
            if (!(byte & 0x80))
                break;
        }
        return value;
    }
    quint8 byte() { return m_at < m_end ? quint8(*m_at++) : 0; }
    QString text()
    {
        const quint64 header = number();
        const qsizetype size = qsizetype(std::min<quint64>(header >> 1, quint64(m_end - m_at)));
        const char *start = m_at;
        m_at += size;
        if (header & 1)
            return QString(reinterpret_cast<const QChar *>(start), size / qsizetype(sizeof(char16_t)));
        return QString::fromUtf8(start, size);
    }
    QDateTime date()
    {
        const quint64 value = number();
        return value == 0 ? QDateTime() : QDateTime::fromMSecsSinceEpoch(fromZigzag(value - 1), Qt::UTC);
    }

private:
    const char *m_at;
    const char *m_end;
};

} // namespace

CompactDuplicationRecord::CompactDuplicationRecord(const FileDuplicationInfo &info)
{
    QByteArray out;
    out.reserve(64 + info.identity.name.size() + info.locations.size() * 64);
    putPackedNumber(out, quint64(info.locations.size()));
    putPackedText(out, info.identity.name);
    putPackedNumber(out, toZigzag(info.identity.sizeBytes));
    putPackedDate(out, info.createdAt);
    putPackedDate(out, info.lastUpdated);
    const QString nameTail = u'/' + info.identity.name;
    for (const FileLocation &location : info.locations) {
        const bool endsInName = !info.identity.name.isEmpty() && location.absolutePath.endsWith(nameTail);
        const bool uuidIsName = location.volumeUUID == location.volumeName;
        quint8 flags = 0;
        flags |= location.isAvailable ? kPackedAvailable : 0;
        flags |= location.contentFingerprint ? kPackedHasFingerprint : 0;
        flags |= endsInName ? kPackedPathEndsInName : 0;
        flags |= uuidIsName ? kPackedUuidIsName : 0;
        out.append(char(flags));
        putPackedText(out, location.volumeName);
        if (!uuidIsName)
            putPackedText(out, location.volumeUUID);
        putPackedText(out, endsInName ? location.absolutePath.chopped(nameTail.size()) : location.absolutePath);
        putPackedDate(out, location.lastSeen);
        if (location.contentFingerprint)
            putPackedText(out, *location.contentFingerprint);
    }
    out.squeeze();
    m_bytes = std::move(out);
}

FileDuplicationInfo CompactDuplicationRecord::expanded() const
{
    FileDuplicationInfo info;
    if (m_bytes.isEmpty())
        return info;
    PackedRecordReader in(m_bytes);
    const qsizetype count = qsizetype(in.number());
    info.identity.name = in.text();
    info.identity.sizeBytes = fromZigzag(in.number());
    info.createdAt = in.date();
    info.lastUpdated = in.date();
    const QString nameTail = u'/' + info.identity.name;
    info.locations.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        FileLocation location;
        const quint8 flags = in.byte();
        location.isAvailable = flags & kPackedAvailable;
        location.volumeName = in.text();
        location.volumeUUID = flags & kPackedUuidIsName ? location.volumeName : in.text();
        location.absolutePath = in.text();
        if (flags & kPackedPathEndsInName)
            location.absolutePath += nameTail;
        location.lastSeen = in.date();
        if (flags & kPackedHasFingerprint)
            location.contentFingerprint = in.text();
        info.locations.append(std::move(location));
    }
    return info;
}

qsizetype CompactDuplicationRecord::locationCount() const
{
    return m_bytes.isEmpty() ? 0 : qsizetype(PackedRecordReader(m_bytes).number());
}

bool CompactDuplicationRecord::readJson(json::PullReader &in, CompactDuplicationRecord &out)
{
    FileDuplicationInfo info;
    if (!FileDuplicationInfo::readJson(in, info))
        return false;
    out = CompactDuplicationRecord(info);
    return true;
}

} // namespace rc
