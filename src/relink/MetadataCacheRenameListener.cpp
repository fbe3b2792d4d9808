#include "relink/MetadataCacheRenameListener.h"

#include "core/StandardizedPath.h"
#include "storage/GlobalFileMetadataCache.h"

namespace rc {

void MetadataCacheRenameListener::pathRenamed(const QString &oldPath, const QString &newPath)
{
    const std::optional<StoredFileMetadata> record = GlobalFileMetadataCache::lookupRecord(standardizedPath(oldPath));
    m_cache.removeMetadata(oldPath);
    if (record)
        m_cache.storeMetadata(newPath, record->sizeBytes, record->modificationDate, record->metadata);
}

} // namespace rc
