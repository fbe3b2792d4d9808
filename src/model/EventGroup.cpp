#include "model/EventGroup.h"

namespace rc {

QJsonValue EventGroup::toJson() const
{
    return json::ObjectWriter().put("id", id).put("eventName", eventName).put("files", files);
}

json::Decoded<EventGroup> EventGroup::fromJson(const QJsonValue &value, const QString &path)
{
    json::ObjectReader r(value, path);
    EventGroup g;
    g.id = r.required<QString>("id");
    g.eventName = r.required<QString>("eventName");
    g.files = r.required<QList<FCPMediaFile>>("files");
    return r.finish(std::move(g));
}

} // namespace rc
