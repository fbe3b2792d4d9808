#include "storage/PerFileRecord.h"

#include "core/JsonStreamCodec.h"

namespace rc {
namespace {

// Keys in the order QJsonObject sorts them (the order of the file); the
// record's result comes first.
namespace key {
enum : int { result, fileModificationDate, filePath, relativePath, storedAt, version, volumeName };
} // namespace key

} // namespace

void PerFileRecord::writeFileFields(json::StreamObject &out) const
{
    out.put("fileModificationDate", fileModificationDate)
        .put("filePath", filePath)
        .put("relativePath", relativePath)
        .put("storedAt", storedAt)
        .put("version", version)
        .put("volumeName", volumeName);
}

bool PerFileRecord::readFileRecord(json::PullReader &in, std::string_view resultKey,
                                   const std::function<void(json::MemberReader &)> &readResult)
{
    const std::array<std::string_view, 7> names{resultKey, "fileModificationDate", "filePath", "relativePath",
                                                "storedAt",  "version",              "volumeName"};
    json::MemberReader r(in, names);
    while (r.next()) {
        switch (r.index()) {
        case key::result: readResult(r); break;
        case key::fileModificationDate: r.required(fileModificationDate); break;
        case key::filePath: r.required(filePath); break;
        case key::relativePath: r.optional(relativePath); break;
        case key::storedAt: r.required(storedAt); break;
        case key::version: r.required(version); break;
        case key::volumeName: r.optional(volumeName); break;
        }
    }
    return r.finish(json::MemberReader::mask(key::result, key::fileModificationDate, key::filePath, key::storedAt,
                                             key::version));
}

} // namespace rc
