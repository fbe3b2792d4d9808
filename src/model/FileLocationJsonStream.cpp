#include "model/FileLocation.h"

#include "core/JsonStreamCodec.h"

namespace rc {
namespace {

namespace key {
enum : int { absolutePath, contentFingerprint, isAvailable, lastSeen, volumeName, volumeUUID };
constexpr std::array<std::string_view, 6> names{"absolutePath", "contentFingerprint", "isAvailable",
                                                "lastSeen",     "volumeName",         "volumeUUID"};
} // namespace key

} // namespace

void FileLocation::writeJson(json::StreamWriter &out) const
{
    json::StreamObject(out)
        .put("absolutePath", absolutePath)
        .put("contentFingerprint", contentFingerprint)
        .put("isAvailable", isAvailable)
        .put("lastSeen", lastSeen)
        .put("volumeName", volumeName)
        .put("volumeUUID", volumeUUID)
        .end();
}

bool FileLocation::readJson(json::PullReader &in, FileLocation &l)
{
    json::MemberReader r(in, key::names);
    while (r.next()) {
        switch (r.index()) {
        case key::absolutePath: r.required(l.absolutePath); break;
        case key::contentFingerprint: r.optional(l.contentFingerprint); break;
        case key::isAvailable: r.required(l.isAvailable); break;
        case key::lastSeen: r.required(l.lastSeen); break;
        case key::volumeName: r.required(l.volumeName); break;
        case key::volumeUUID: r.required(l.volumeUUID); break;
        }
    }
    return r.finish(json::MemberReader::mask(key::absolutePath, key::isAvailable, key::lastSeen, key::volumeName,
                                             key::volumeUUID));
}

} // namespace rc
