#include "crossindex/ReverseIndexPersistence.h"

#include "model/LibrarySnapshotID.h"
#include "core/JsonStreamCodec.h"
#include "core/StoreFile.h"

namespace rc::ReverseIndexPersistence {

std::optional<StoredCrossAnalysisIndex> readSavedIndex(const QString &path)
{
    const auto content = readStoreFile(path);
    if (!content || !content->exists)
        return std::nullopt;
    // Read without a tree: the file holds a reference per file of every
    // library (60 MB for a library of 100,000 files), and a tree of it costs
    // several times the reading.
    auto decoded = json::decodeStreamed<StoredCrossAnalysisIndex>(content->bytes);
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
    auto bytes = json::encodeStreamed(record);
    if (!bytes)
        return std::unexpected(bytes.error().toString());
    return std::move(*bytes);
}

} // namespace rc::ReverseIndexPersistence
