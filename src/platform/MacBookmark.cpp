#include "platform/MacBookmark.h"
#include "platform/AppleEpoch.h"

#include "platform/PathContainment.h"
#include "platform/VolumeInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUrl>

#include <cmath>
#include <cstring>

namespace rc::platform {
namespace {

constexpr quint32 kTypeString = 0x0101;
constexpr quint32 kTypeArray = 0x0601;
constexpr quint32 kTypeNumber = 0x0300; // the subtype is the low byte
constexpr quint32 kTypeDate = 0x0400;
constexpr quint32 kTypeURL = 0x0901;
constexpr quint32 kTypeRelativeURL = 0x0902;
constexpr quint32 kTypeNull = 0x0A01;
constexpr quint32 kTypeTOC = 0xFFFFFFFE;

constexpr quint32 kKeyPathComponents = 0x1004;
constexpr quint32 kKeyFileIDs = 0x1005;
constexpr quint32 kKeyTargetCreationDate = 0x1040;
constexpr quint32 kKeyVolumePath = 0x2002;
constexpr quint32 kKeyVolumeURL = 0x2005;
constexpr quint32 kKeyVolumeName = 0x2010;
constexpr quint32 kKeyVolumeUUID = 0x2011;
constexpr quint32 kKeyVolumeCreationDate = 0x2013;
constexpr quint32 kKeyBookmarkCreationDate = 0xF030;

constexpr quint64 kMinHeaderLength = 48;
constexpr int kMaxTOCLinks = 16;
// A record can point at itself or at others in loops; every read of a record
// counts, and a blob that needs more reads than this is refused.
constexpr int kMaxRecordReads = 8192;
constexpr quint32 kMaxArrayElements = 4096;

struct Record {
    quint32 type = 0;
    quint64 payload = 0; // absolute position of the payload
    quint32 length = 0;
};

// All positions are 64-bit and checked before each read, so no sum of
// fields taken from the blob can wrap around or reach past its end.
class Reader
{
public:
    Reader(const unsigned char *data, quint64 length, quint64 header) : m_data(data), m_length(length), m_header(header)
    {
    }

    bool budgetExceeded() const { return m_reads > kMaxRecordReads; }

    bool fits(quint64 position, quint64 bytes) const
    {
        return position <= m_length && m_length - position >= bytes;
    }

    std::optional<quint32> u32(quint64 position) const
    {
        if (position > m_length || m_length - position < 4)
            return std::nullopt;
        const unsigned char *p = m_data + position;
        return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
    }

    std::optional<Record> record(quint32 offset)
    {
        if (++m_reads > kMaxRecordReads)
            return std::nullopt;
        const quint64 start = m_header + offset;
        const auto length = u32(start);
        const auto type = u32(start + 4);
        if (!length || !type || m_length - (start + 8) < *length)
            return std::nullopt;
        return Record{*type, start + 8, *length};
    }

    std::optional<QString> text(quint32 offset, quint32 wantedType)
    {
        const auto r = record(offset);
        if (!r || r->type != wantedType)
            return std::nullopt;
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString result = decoder.decode(QByteArrayView(m_data + r->payload, qsizetype(r->length)));
        if (decoder.hasError())
            return std::nullopt;
        return result;
    }

    std::optional<QList<quint32>> arrayElements(quint32 offset)
    {
        const auto r = record(offset);
        if (!r || r->type != kTypeArray || r->length % 4 != 0 || r->length / 4 > kMaxArrayElements)
            return std::nullopt;
        QList<quint32> elements;
        elements.reserve(r->length / 4);
        for (quint32 i = 0; i < r->length / 4; ++i)
            elements.append(*u32(r->payload + 4ull * i));
        return elements;
    }

    std::optional<QStringList> stringArray(quint32 offset)
    {
        const auto elements = arrayElements(offset);
        if (!elements)
            return std::nullopt;
        QStringList strings;
        for (const quint32 element : *elements) {
            auto s = text(element, kTypeString);
            if (!s)
                return std::nullopt;
            strings.append(*s);
        }
        return strings;
    }

    // An integer of any width; nothing for other records (or null).
    std::optional<qint64> integer(const Record &r) const
    {
        if ((r.type & 0xFFFFFF00u) != kTypeNumber)
            return std::nullopt;
        const int width = [&] {
            switch (r.type & 0xFF) {
            case 1: return 1;
            case 2: return 2;
            case 3: return 4;
            case 4: return 8;
            default: return 0;
            }
        }();
        if (width == 0 || r.length < quint32(width))
            return std::nullopt;
        quint64 bits = 0;
        for (int i = width - 1; i >= 0; --i)
            bits = (bits << 8) | m_data[r.payload + quint64(i)];
        // Sign-extend from the record's width.
        const int shift = 64 - 8 * width;
        return qint64(bits << shift) >> shift;
    }

    std::optional<QList<std::optional<qint64>>> integerArray(quint32 offset)
    {
        const auto elements = arrayElements(offset);
        if (!elements)
            return std::nullopt;
        QList<std::optional<qint64>> numbers;
        for (const quint32 element : *elements) {
            const auto r = record(element);
            if (!r)
                return std::nullopt;
            if (r->type == kTypeNull) {
                numbers.append(std::nullopt);
                continue;
            }
            const auto n = integer(*r);
            if (!n)
                return std::nullopt;
            numbers.append(*n);
        }
        return numbers;
    }

    // Dates are the one big-endian field: a double of seconds since 2001.
    std::optional<QDateTime> date(quint32 offset)
    {
        const auto r = record(offset);
        if (!r || r->type != kTypeDate || r->length < 8)
            return std::nullopt;
        quint64 bits = 0;
        for (int i = 0; i < 8; ++i)
            bits = (bits << 8) | m_data[r->payload + quint64(i)];
        double seconds = 0;
        std::memcpy(&seconds, &bits, sizeof seconds);
        // Beyond a few thousand years a value is garbage, not a date.
        if (!std::isfinite(seconds) || std::fabs(seconds) > 1e11)
            return std::nullopt;
        return QDateTime::fromMSecsSinceEpoch(qint64(std::llround((seconds + double(kAppleEpochOffsetSeconds)) * 1000.0)), Qt::UTC);
    }

    std::optional<QString> url(quint32 offset)
    {
        const auto r = record(offset);
        if (!r)
            return std::nullopt;
        if (r->type == kTypeURL)
            return text(offset, kTypeURL);
        if (r->type != kTypeRelativeURL || r->length < 8)
            return std::nullopt;
        // The base must be an absolute URL itself: no chains of relatives.
        const auto base = text(*u32(r->payload), kTypeURL);
        const auto relative = text(*u32(r->payload + 4), kTypeString);
        if (!base || !relative)
            return std::nullopt;
        return QUrl(*base).resolved(QUrl(*relative)).toString();
    }

private:
    const unsigned char *m_data;
    quint64 m_length;
    quint64 m_header;
    int m_reads = 0;
};

struct TOCEntry {
    quint32 key;
    quint32 offset;
};

// The entries of the primary TOC (identifier 1; the first TOC when no TOC
// of the chain has that identifier). The whole chain is checked, so a
// broken or looping chain gives nothing even after the primary TOC.
std::optional<QList<TOCEntry>> primaryTOC(Reader &reader, quint64 header)
{
    const auto first = reader.u32(header);
    if (!first)
        return std::nullopt;
    QList<quint32> seen;
    std::optional<QList<TOCEntry>> chosen;
    bool chosenIsPrimary = false;
    quint32 offset = *first;
    for (int link = 0;; ++link) {
        if (link >= kMaxTOCLinks || seen.contains(offset))
            return std::nullopt;
        seen.append(offset);
        const auto r = reader.record(offset);
        // The record's length field is only a hint (one writer gets it
        // wrong); the entry count decides, checked against the blob's end.
        if (!r || r->type != kTypeTOC)
            return std::nullopt;
        const auto id = reader.u32(r->payload);
        const auto next = reader.u32(r->payload + 4);
        const auto count = reader.u32(r->payload + 8);
        const quint64 entries = r->payload + 12;
        if (!id || !next || !count || !reader.fits(entries, 12ull * *count))
            return std::nullopt;
        if (!chosenIsPrimary && (!chosen || *id == 1)) {
            QList<TOCEntry> list;
            list.reserve(qsizetype(*count));
            for (quint32 i = 0; i < *count; ++i)
                list.append({*reader.u32(entries + 12ull * i), *reader.u32(entries + 12ull * i + 4)});
            chosen = std::move(list);
            chosenIsPrimary = *id == 1;
        }
        if (*next == 0)
            return chosen;
        offset = *next;
    }
}

std::optional<quint32> valueOffset(const QList<TOCEntry> &toc, quint32 key)
{
    for (const TOCEntry &entry : toc)
        if (entry.key == key) // named keys have bit 31 set and never match
            return entry.offset;
    return std::nullopt;
}

bool isUsableComponent(const QString &name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(QChar(0));
}

bool isCleanAbsolutePath(const QString &path)
{
    return path.startsWith(u'/') && !path.contains(QChar(0)) && QDir::cleanPath(path) == path;
}

std::optional<QString> joinedPath(const QStringList &components)
{
    for (const QString &component : components)
        if (!isUsableComponent(component))
            return std::nullopt;
    return u'/' + components.join(u'/');
}

// 0x2002 is a string, or (one document says) an array of components.
std::optional<QString> volumePathValue(Reader &reader, quint32 offset)
{
    if (auto text = reader.text(offset, kTypeString))
        return isCleanAbsolutePath(*text) ? std::optional<QString>(*text) : std::nullopt;
    if (auto components = reader.stringArray(offset))
        return joinedPath(*components);
    return std::nullopt;
}

std::optional<QString> volumePathFromURL(const QString &text)
{
    const QUrl url(text);
    if (!url.isValid() || !url.isLocalFile())
        return std::nullopt;
    QString path = url.path();
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return isCleanAbsolutePath(path) ? std::optional<QString>(path) : std::nullopt;
}

std::optional<MacBookmark> parse(const unsigned char *data, quint64 length)
{
    if (length < 8 || std::memcmp(data, "book", 4) != 0)
        return std::nullopt;
    Reader whole(data, length, 0);
    quint64 header = 0;
    quint64 end = length;
    if (length >= 16 && std::memcmp(data + 8, "mark", 4) == 0) {
        // Alias files: "book\0\0\0\0mark\0\0\0\0", then the header length.
        const auto h = whole.u32(16);
        if (!h || *h < 20)
            return std::nullopt;
        header = *h;
    } else {
        const auto total = whole.u32(4);
        const auto h = whole.u32(12);
        if (!total || !h || *h < kMinHeaderLength || *total > length)
            return std::nullopt;
        header = *h;
        end = *total; // bytes past the stated total are not part of the blob
    }
    if (end < 4 || header > end - 4)
        return std::nullopt;

    Reader reader(data, end, header);
    const auto toc = primaryTOC(reader, header);
    if (!toc)
        return std::nullopt;

    MacBookmark result;
    const auto componentsAt = valueOffset(*toc, kKeyPathComponents);
    if (!componentsAt)
        return std::nullopt;
    const auto components = reader.stringArray(*componentsAt);
    if (!components)
        return std::nullopt;
    const auto path = joinedPath(*components);
    if (!path)
        return std::nullopt;
    result.path = *path;

    if (const auto at = valueOffset(*toc, kKeyVolumePath))
        result.volumePath = volumePathValue(reader, *at);
    if (const auto at = valueOffset(*toc, kKeyVolumeURL))
        result.volumeURL = reader.url(*at);
    if (!result.volumePath && result.volumeURL)
        result.volumePath = volumePathFromURL(*result.volumeURL);
    if (result.volumePath && *result.volumePath != u"/") {
        const QString &volume = *result.volumePath;
        if (result.path == volume) {
            result.pathInVolume = QString();
        } else if (std::optional<QString> below = pathBelow(result.path, volume)) {
            result.pathInVolume = *below;
        } else {
            // A writer that records the components relative to the volume.
            result.pathInVolume = components->join(u'/');
            result.path = components->isEmpty() ? volume : volume + result.path;
        }
    }

    if (const auto at = valueOffset(*toc, kKeyVolumeName))
        result.volumeName = reader.text(*at, kTypeString);
    if (const auto at = valueOffset(*toc, kKeyVolumeUUID))
        result.volumeUUID = reader.text(*at, kTypeString);
    if (const auto at = valueOffset(*toc, kKeyTargetCreationDate))
        result.targetCreationDate = reader.date(*at);
    if (const auto at = valueOffset(*toc, kKeyVolumeCreationDate))
        result.volumeCreationDate = reader.date(*at);
    if (const auto at = valueOffset(*toc, kKeyBookmarkCreationDate))
        result.bookmarkCreationDate = reader.date(*at);
    if (const auto at = valueOffset(*toc, kKeyFileIDs))
        result.fileIDs = reader.integerArray(*at).value_or(QList<std::optional<qint64>>{});
    if (reader.budgetExceeded())
        return std::nullopt;
    return result;
}

std::unexpected<BookmarkError> failure(const QString &description)
{
    return std::unexpected(BookmarkError{description});
}

} // namespace

bool looksLikeMacBookmark(const QByteArray &data)
{
    return data.startsWith("book");
}

std::optional<MacBookmark> readMacBookmark(const char *data, qsizetype length)
{
    if (!data || length <= 0)
        return std::nullopt;
    return parse(reinterpret_cast<const unsigned char *>(data), quint64(length));
}

std::optional<MacBookmark> readMacBookmark(const QByteArray &data)
{
    return readMacBookmark(data.constData(), data.size());
}

QString macBookmarkLocalPath(const MacBookmark &bookmark)
{
    static const QString macVolumes = QStringLiteral("/Volumes");
    const std::optional<QString> mountFolder = topFolderBelow(bookmark.path, macVolumes);
    if (!mountFolder)
        return bookmark.path;
    const QString mountName = mountFolder->mid(macVolumes.size() + 1);
    const QString rest = bookmark.path.mid(mountFolder->size());
    // The name is the volume's identity across machines; the Mac's mount
    // folder may carry a suffix ("Media 1") when two volumes share a name.
    QString name = mountName;
    if (bookmark.volumeName && isUsableComponent(*bookmark.volumeName)
        && bookmark.volumePath == *mountFolder)
        name = *bookmark.volumeName;
    return volumeInfo().volumesFolder() + u'/' + name + rest;
}

std::expected<ResolvedBookmark, BookmarkError> resolveMacBookmarkWithoutMounting(const QByteArray &data)
{
    const auto bookmark = readMacBookmark(data);
    if (!bookmark)
        return failure(QStringLiteral("The data is not a readable macOS bookmark."));
    const QString local = macBookmarkLocalPath(*bookmark);
    const QString volumes = volumeInfo().volumesFolder();
    if (const std::optional<QString> root = topFolderBelow(local, volumes)) {
        if (!volumeInfo().isVolumeMounted(*root))
            return failure(QStringLiteral("The volume “%1” is not mounted.").arg(root->mid(volumes.size() + 1)));
    }
    for (const QString &candidate : {local, local.normalized(QString::NormalizationForm_C)}) {
        if (QFileInfo::exists(candidate))
            return ResolvedBookmark{candidate, false};
    }
    return failure(QStringLiteral("No file at “%1”.").arg(local));
}

} // namespace rc::platform
