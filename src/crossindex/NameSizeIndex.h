#pragma once

#include "storage/MediaSourceReference.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace rc {

// The reverse index by name-size key (the lower-cased canonical file name,
// U+0000, the size in decimal: ReverseIndexBuilder::nameSizeKey). Its lists are
// filed under a 64-bit digest of the key's text rather than the text: the
// text was one more allocation per file of every library (70-80 bytes for
// as long as the index lives), and the digest of a file's key is made from
// its name and size without building the text. Two keys whose digests meet
// share a list; every answer checks each reference's own key, so the index
// answers as one filed by the texts would.
class NameSizeIndex
{
public:
    using Digest = quint64;

    // The digest of a file's key; nothing below 1 byte, as for the key.
    static std::optional<Digest> digestOf(const QString &fileName, qint64 sizeBytes);
    // The digest of a key's text.
    static Digest digestOfKey(QStringView key);

    // The references whose key is `key` (shared with the index when no other
    // key meets it).
    QList<MediaSourceReference> references(const QString &key) const;
    bool contains(const QString &key) const;
    bool isEmpty() const { return m_lists.isEmpty(); }
    // Every key some reference has, made from the references.
    QSet<QString> keys() const;

    void reserve(qsizetype size) { m_lists.reserve(size); }
    // The reference `one` (a list of one, shared when the digest is new)
    // under its digest.
    void append(Digest digest, const QList<MediaSourceReference> &one);
    // Drops the library's references under the digest.
    void dropLibrary(Digest digest, const QString &libraryPath);

private:
    QHash<Digest, QList<MediaSourceReference>> m_lists;
};

} // namespace rc
