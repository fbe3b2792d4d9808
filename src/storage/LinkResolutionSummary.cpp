#include "storage/LinkResolutionSummary.h"

namespace rc {

QJsonValue LinkResolutionSummary::toJson() const
{
    return json::ObjectWriter()
        .put("healthyCount", healthyCount)
        .put("unmountedCount", unmountedCount)
        .put("missingCount", missingCount)
        .put("incompatibleCount", incompatibleCount)
        .put("ambiguousCount", ambiguousCount);
}

json::Decoded<LinkResolutionSummary> LinkResolutionSummary::fromJson(const QJsonValue &value, const QString &path)
{
    json::ObjectReader r(value, path);
    LinkResolutionSummary summary{
        r.required<qint64>("healthyCount"),     r.required<qint64>("unmountedCount"),
        r.required<qint64>("missingCount"),     r.required<qint64>("incompatibleCount"),
        r.required<qint64>("ambiguousCount"),
    };
    return r.finish(std::move(summary));
}

} // namespace rc
