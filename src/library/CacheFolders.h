#pragma once

// The folders of a library that hold one kind of file, found one way for
// everything that measures or empties them: the cache statistics, the cache
// deletion, the analysis' external-root figures and the basic facts'
// original-media bytes. What the statistics count is therefore exactly what
// "Delete" frees.

#include "library/FCPLibraryCaches.h"
#include "library/FCPLibrarySettings.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace rc::FCPLibraryAnalyzer {

// The real folders named `name` directly inside the bundle's events
// ("<event>/<name>"), and with `alsoInTranscodedMedia` also
// "<event>/Transcoded Media/<name>", in walk order. Links are never
// followed: a link standing where such a folder belongs is none, and a
// linked event holds none. A folder of the name anywhere else (inside
// "Original Media", in a project, in a folder that is no event) is the
// user's and is not listed.
QStringList eventFoldersNamed(const QString &bundlePath, const QString &name, bool alsoInTranscodedMedia = false);

struct CacheFolder {
    QString root;          // the library, cache root or media root it was found in
    QString path;          // root + "/" + the way down to the folder
    QStringList keptNames; // direct entries that emptying leaves in place
};

// Where the library keeps `type`, given its settings: in an external media
// root its "Final Cut Optimized Media" or "Final Cut Proxy Media" (when it
// is a real folder); in an external cache root, "<root>/<name>" or
// "<root>/<folder>/<name>"; otherwise the bundle's event folders of that
// name (optimized media keeping the "Proxy Media" inside them, proxies also
// found there).
QList<CacheFolder> cacheFolders(CacheType type, const QString &libraryPath, const LibrarySettings &settings);

// The bytes that emptying the folders frees.
qint64 cacheBytes(const QList<CacheFolder> &folders);

} // namespace rc::FCPLibraryAnalyzer
