#include "model/EventGroup.h"

#include "core/JsonMembers.h"

namespace rc {
namespace {

constexpr auto kMembers = json::members<EventGroup>(json::required("id", &EventGroup::id),
                                                    json::required("eventName", &EventGroup::eventName),
                                                    json::required("files", &EventGroup::files));

} // namespace

QJsonValue EventGroup::toJson() const
{
    return json::toJson<kMembers>(*this);
}

json::Decoded<EventGroup> EventGroup::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kMembers>(value, path);
}

void EventGroup::writeJson(json::StreamWriter &out) const
{
    json::writeJson<kMembers>(out, *this);
}

bool EventGroup::readJson(json::PullReader &in, EventGroup &out)
{
    return json::readJson<kMembers>(in, out);
}

} // namespace rc
