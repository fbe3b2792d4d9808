#include "storage/StoredFileMetadata.h"

#include "core/JsonStreamCodec.h"

namespace rc {
namespace {

namespace key {
enum : int { filePath, lastAccessedAt, metadata, modificationDate, sizeBytes, storedAt, version };
constexpr std::array<std::string_view, 7> names{"filePath", "lastAccessedAt", "metadata", "modificationDate",
                                                "sizeBytes", "storedAt",      "version"};
} // namespace key

} // namespace

void StoredFileMetadata::writeJson(json::StreamWriter &out) const
{
    json::StreamObject(out)
        .put("filePath", filePath)
        .put("lastAccessedAt", lastAccessedAt)
        .put("metadata", metadata)
        .put("modificationDate", modificationDate)
        .put("sizeBytes", sizeBytes)
        .put("storedAt", storedAt)
        .put("version", version)
        .end();
}

bool StoredFileMetadata::readJson(json::PullReader &in, StoredFileMetadata &m)
{
    json::MemberReader r(in, key::names);
    while (r.next()) {
        switch (r.index()) {
        case key::filePath: r.required(m.filePath); break;
        case key::lastAccessedAt: r.required(m.lastAccessedAt); break;
        case key::metadata: r.optional(m.metadata); break;
        case key::modificationDate: r.required(m.modificationDate); break;
        case key::sizeBytes: r.required(m.sizeBytes); break;
        case key::storedAt: r.required(m.storedAt); break;
        case key::version: r.required(m.version); break;
        }
    }
    return r.finish(json::MemberReader::mask(key::filePath, key::lastAccessedAt, key::modificationDate, key::sizeBytes,
                                             key::storedAt, key::version));
}

} // namespace rc
