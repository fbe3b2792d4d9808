#include "crossindex/ReverseIndexPersistence.h"

#include "model/LibrarySnapshotID.h"
#include "core/StoreFile.h"

namespace rc::ReverseIndexPersistence {

std::optional<StoredCrossAnalysisIndex> readSavedIndex(const QString &path)
{
    const auto content = readStoreFile(path);
    if (!content || !content->exists)
        return std::nullopt;
    auto decoded = json::sharedJSONDecoder().decode<StoredCrossAnalysisIndex>(content->bytes);
    if (!decoded)
        return std::nullopt;
    return std::move(*decoded);
}

std::expected<QByteArray, QString> encode(const Snapshot &snapshot)
{
    StoredCrossAnalysisIndex record;
    record.primaryIndex = snapshot.primaryIndex;
    record.stableKeyIndex = snapshot.stableKeyIndex;
    record.snapshotHash = LibrarySnapshotID::compute(snapshot.indexedLibraries).hash;
    record.storedAt = snapshot.storedAt;
    auto bytes = json::sharedJSONEncoder().encode(record);
    if (!bytes)
        return std::unexpected(bytes.error().toString());
    return std::move(*bytes);
}

} // namespace rc::ReverseIndexPersistence
