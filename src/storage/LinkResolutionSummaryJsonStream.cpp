#include "storage/LinkResolutionSummary.h"

#include "core/JsonStreamCodec.h"

namespace rc {
namespace {

namespace key {
enum : int { ambiguousCount, healthyCount, incompatibleCount, missingCount, unmountedCount };
constexpr std::array<std::string_view, 5> names{"ambiguousCount", "healthyCount", "incompatibleCount", "missingCount",
                                                "unmountedCount"};
} // namespace key

} // namespace

void LinkResolutionSummary::writeJson(json::StreamWriter &out) const
{
    json::StreamObject(out)
        .put("ambiguousCount", ambiguousCount)
        .put("healthyCount", healthyCount)
        .put("incompatibleCount", incompatibleCount)
        .put("missingCount", missingCount)
        .put("unmountedCount", unmountedCount)
        .end();
}

bool LinkResolutionSummary::readJson(json::PullReader &in, LinkResolutionSummary &s)
{
    json::MemberReader r(in, key::names);
    while (r.next()) {
        switch (r.index()) {
        case key::ambiguousCount: r.required(s.ambiguousCount); break;
        case key::healthyCount: r.required(s.healthyCount); break;
        case key::incompatibleCount: r.required(s.incompatibleCount); break;
        case key::missingCount: r.required(s.missingCount); break;
        case key::unmountedCount: r.required(s.unmountedCount); break;
        }
    }
    return r.finish(json::MemberReader::mask(key::ambiguousCount, key::healthyCount, key::incompatibleCount,
                                             key::missingCount, key::unmountedCount));
}

} // namespace rc
