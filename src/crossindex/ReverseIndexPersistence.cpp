#include "crossindex/ReverseIndexPersistence.h"

#include "model/LibrarySnapshotID.h"
#include "core/JsonStreamCodec.h"

namespace rc::ReverseIndexPersistence {

std::expected<QByteArray, QString> encode(const Snapshot &snapshot)
{
    StoredCrossAnalysisIndex record;
    record.primaryIndex = snapshot.primaryIndex;
    record.stableKeyIndex = snapshot.stableKeyIndex;
    record.snapshotHash = LibrarySnapshotID::compute(snapshot.indexedLibraries).hash;
    record.storedAt = snapshot.storedAt;
    auto bytes = json::encodeStreamed(record);
    if (!bytes)
        return std::unexpected(bytes.error().toString());
    return std::move(*bytes);
}

} // namespace rc::ReverseIndexPersistence
