#pragma once

#include "model/FCPLibraryInfo.h"

#include <QString>

#include <expected>
#include <optional>

namespace rc {

// The regenerable files the editor keeps beside a library's media. The raw
// value is the folder name inside an event (and, for render and analysis
// files, inside an external cache root).
enum class CacheType { renderFiles, transcodedMedia, proxyMedia, analysisFiles };

QString cacheTypeRawValue(CacheType type);
// Exact match of the four folder names; any other text (a case variant too)
// gives nothing.
std::optional<CacheType> cacheTypeFromRawValue(const QString &raw);
QString cacheTypeLocalizedName(CacheType type);

enum class CacheGroup { renderCache, convertedMedia };

QString cacheGroupRawValue(CacheGroup group);
std::optional<CacheGroup> cacheGroupFromRawValue(const QString &raw);
QString cacheGroupLocalizedName(CacheGroup group);
QString cacheGroupRegenerationText(CacheGroup group);
// renderCache: render then analysis files; convertedMedia: optimized then proxy.
QList<CacheType> cacheTypesOfGroup(CacheGroup group);

// The first file-system failure of a cache deletion, as the system told it.
struct CacheDeletionError {
    QString path;    // the entry or folder that could not be listed or removed
    int code = 0;    // errno
    QString message; // the system's text for the code

    QString description() const; // "<message>: <path>"
};

namespace FCPLibraryAnalyzer {

// Bytes of each cache kind of the library: what deleteCache of that kind
// would free (the same folders, see CacheFolders.h). Render and analysis
// files in the cache root (the external one when the settings name it, else
// the bundle), optimized and proxy media in the external media root when
// there is one, else in the bundle. Never fails; unreadable parts count 0.
FCPRenderStats renderStats(const QString &libraryPath);

// Empties the folders that hold `type` for the library and keeps the folders.
// Only real folders where the editor puts that cache are touched: in the
// bundle, "<event>/<name>" (and, for proxies, "<event>/Transcoded Media/Proxy
// Media"); in an external cache root, "<name>" or "<folder>/<name>"; in an
// external media root, its "Final Cut Optimized Media" or "Final Cut Proxy
// Media". A symbolic link is never followed (a link inside an emptied folder
// is removed as a link), and a same-named folder elsewhere (a user's folder in
// "Original Media") keeps its contents. Deleting optimized media leaves the
// "Proxy Media" inside "Transcoded Media" in place. The first failure stops
// the deletion; what was removed before it stays removed.
std::expected<void, CacheDeletionError> deleteCache(CacheType type, const QString &libraryPath);

} // namespace FCPLibraryAnalyzer
} // namespace rc
