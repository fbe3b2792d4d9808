#pragma once

#include <QString>

#include <optional>

namespace rc {

// One media reference of one library, as the library sync writes it into
// cross_library_asset_ref. The library path and the time come from the sync.
struct LibraryAssetRefRow {
    QString id;   // ref_stable_id
    QString role; // "original", "symlink" or "missingRef"
    std::optional<QString> absPath;
    std::optional<QString> symlinkTarget;
    std::optional<QString> missingMediaID;
    std::optional<qint64> missingMetadataID;
    std::optional<QString> missingExpectedRelativePath;
    std::optional<QString> missingEventDatabasePath;
    QString fileName;
    qint64 sizeBytes = 0;
    QString mediaType;
    std::optional<QString> targetStableKey;
};

} // namespace rc
