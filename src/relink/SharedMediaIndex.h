#pragma once

#include "model/MediaFolder.h"
#include "model/MediaKind.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace rc {

// One file of a registered media folder, as the candidate search finds it.
// `url` and `path` are the same shared text (the folder tree's own), so the
// index copies no path per file.
struct IndexedFile {
    QString url;
    qint64 sizeBytes = 0; // 0 or less: unknown
    QString path;
    MediaKind mediaType = MediaKind::video;
};

struct SizeTypeKey {
    qint64 sizeBytes = 0;
    MediaKind mediaType = MediaKind::video;
    bool operator==(const SizeTypeKey &) const = default;
};

inline size_t qHash(const SizeTypeKey &key, size_t seed = 0) noexcept
{
    return ::qHash(key.sizeBytes, seed) ^ (size_t(key.mediaType) * 0x9e3779b97f4a7c15ULL);
}

// Every media file of the usable folders by lower-cased name without the
// copy suffix, by lower-cased name, and by size and kind (known sizes only);
// each list in walk order.
struct SharedMediaIndex {
    QHash<QString, QList<IndexedFile>> nameIndex;
    QHash<QString, QList<IndexedFile>> exactNameIndex;
    QHash<SizeTypeKey, QList<IndexedFile>> sizeTypeIndex;
};

// The paths, each once and in walk order, of the usable folders' media files
// whose size neither the tree nor the metadata cache knows. A usable folder
// is accessible and online; its files come first, then each subfolder's,
// depth first.
QStringList pathsNeedingStat(const QList<MediaFolder> &folders);

// The index of the usable folders. A file's size is its own when above 0,
// else the metadata cache's, else the one read into `sizesRead`, else 0.
SharedMediaIndex buildSharedMediaIndex(const QList<MediaFolder> &folders, const QHash<QString, qint64> &sizesRead);

// The size the metadata cache holds for a path (looked up standardized), or 0.
qint64 cachedFileSize(const QString &path);

} // namespace rc
