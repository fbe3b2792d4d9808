#pragma once

// Writes macOS bookmark blobs ("book" data, as NSURL bookmark creation
// returns them) for fixtures: a low-level record builder for hostile cases,
// and one call for the ordinary blob of a path.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace rc::test {

class MacBookmarkWriter
{
public:
    static constexpr quint32 kTypeString = 0x0101;
    static constexpr quint32 kTypeData = 0x0201;
    static constexpr quint32 kTypeInt64 = 0x0304;
    static constexpr quint32 kTypeDate = 0x0400;
    static constexpr quint32 kTypeArray = 0x0601;
    static constexpr quint32 kTypeURL = 0x0901;
    static constexpr quint32 kTypeNull = 0x0A01;
    static constexpr quint32 kTypeTOC = 0xFFFFFFFE;
    static constexpr int kHeaderLength = 48;

    MacBookmarkWriter();

    // Each returns the record's offset from the end of the header.
    quint32 addRecord(quint32 type, const QByteArray &payload);
    quint32 addString(const QString &text);
    quint32 addArray(const QList<quint32> &elements);
    quint32 addStringArray(const QStringList &strings);
    quint32 addInteger(qint64 value);
    quint32 addDate(const QDateTime &time); // big-endian double since 2001
    quint32 addURL(const QString &url);
    quint32 addNull();
    // The offset the next record will get.
    quint32 nextOffset() const;

    // An entry of the primary TOC; entries are written sorted by key.
    void setEntry(quint32 key, quint32 valueOffset);

    // Appends the primary TOC (identifier 1, no next TOC) and patches the
    // header: the finished blob.
    QByteArray finish() const;

    // Offset (from the end of the header) of the primary TOC in finish()'s
    // blob, for tests that patch it.
    quint32 tocOffset() const { return nextOffset(); }

private:
    QByteArray m_body; // everything after the header
    QList<std::pair<quint32, quint32>> m_entries;
};

struct MacBookmarkFields {
    QString path;                         // absolute, as the Mac records it
    std::optional<QString> volumePath;    // default: "/Volumes/NAME" of the path, else "/"
    std::optional<QString> volumeName;    // default: NAME, or "Macintosh HD"
    QString volumeUUID = QStringLiteral("0F8E2C3A-5B1D-4C7E-9A2B-3C4D5E6F7A8B");
    bool withFileIDs = true;
    // Record the components relative to the volume, as one third-party
    // writer does.
    bool componentsRelativeToVolume = false;
    QDateTime creationDate = QDateTime(QDate(2023, 5, 17), QTime(9, 30), Qt::UTC);
};

// The ordinary blob: the components and their ids, the target creation
// date, the volume path, URL, name and UUID.
QByteArray macBookmarkBlob(const MacBookmarkFields &fields);
QByteArray macBookmarkBlob(const QString &path);

} // namespace rc::test
