#pragma once

// Where a library keeps its caches and generated media outside the bundle,
// read from the "Settings.plist" at the bundle's root. The file is read
// again on every call (nothing is cached) and never written. The readers
// never throw: a missing or unreadable file, a key of the wrong type or a
// bookmark that does not resolve gives an absent root.

#include "model/FCPLibraryInfo.h"

#include <QString>

#include <optional>

namespace rc::FCPLibraryAnalyzer {

struct LibrarySettings {
    // The folder the "cacheLocation" bookmark resolves to, plus the
    // "cacheFolderName" component; absent unless both are usable.
    std::optional<QString> cacheRoot;
    // The folder the "mediaLocation" bookmark resolves to, as it is.
    std::optional<QString> mediaRoot;
};

// Both roots from one reading of the file.
LibrarySettings readLibrarySettings(const QString &libraryPath);
// `external` with the cache root, else `inLibrary`.
FCPCacheLocation readCacheLocation(const QString &libraryPath);
std::optional<QString> readMediaLocation(const QString &libraryPath);

} // namespace rc::FCPLibraryAnalyzer
