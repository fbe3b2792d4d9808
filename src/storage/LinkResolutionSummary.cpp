#include "storage/LinkResolutionSummary.h"

#include "core/JsonMembers.h"

namespace rc {
namespace {

using S = LinkResolutionSummary;
constexpr auto kMembers = json::members<S>(json::required("healthyCount", &S::healthyCount),
                                           json::required("unmountedCount", &S::unmountedCount),
                                           json::required("missingCount", &S::missingCount),
                                           json::required("incompatibleCount", &S::incompatibleCount),
                                           json::required("ambiguousCount", &S::ambiguousCount));

} // namespace

QJsonValue LinkResolutionSummary::toJson() const
{
    return json::toJson<kMembers>(*this);
}

json::Decoded<LinkResolutionSummary> LinkResolutionSummary::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kMembers>(value, path);
}

void LinkResolutionSummary::writeJson(json::StreamWriter &out) const
{
    json::writeJson<kMembers>(out, *this);
}

bool LinkResolutionSummary::readJson(json::PullReader &in, LinkResolutionSummary &out)
{
    return json::readJson<kMembers>(in, out);
}

} // namespace rc
