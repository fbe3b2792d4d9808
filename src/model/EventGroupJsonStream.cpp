#include "model/EventGroup.h"

#include "core/JsonStreamCodec.h"

namespace rc {
namespace {

namespace key {
enum : int { eventName, files, id };
constexpr std::array<std::string_view, 3> names{"eventName", "files", "id"};
} // namespace key

} // namespace

void EventGroup::writeJson(json::StreamWriter &out) const
{
    json::StreamObject(out).put("eventName", eventName).put("files", files).put("id", id).end();
}

bool EventGroup::readJson(json::PullReader &in, EventGroup &g)
{
    json::MemberReader r(in, key::names);
    while (r.next()) {
        switch (r.index()) {
        case key::eventName: r.required(g.eventName); break;
        case key::files: r.required(g.files); break;
        case key::id: r.required(g.id); break;
        }
    }
    return r.finish(json::MemberReader::mask(key::eventName, key::files, key::id));
}

} // namespace rc
