#pragma once

#include "relink/RelinkSeams.h"

namespace rc {

class GlobalFileMetadataCache;

// Moves a renamed file's metadata record to its new path, so that neither
// a stale record for the old path nor a second measurement of the file
// follows the rename.
class MetadataCacheRenameListener final : public PathRenameListener
{
public:
    explicit MetadataCacheRenameListener(GlobalFileMetadataCache &cache) : m_cache(cache) {}
    void pathRenamed(const QString &oldPath, const QString &newPath) override;

private:
    GlobalFileMetadataCache &m_cache;
};

} // namespace rc
