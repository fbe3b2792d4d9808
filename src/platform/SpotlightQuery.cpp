#include "platform/SpotlightQuery.h"

namespace rc::platform {
namespace {

class UnavailableSpotlightQuery final : public SpotlightQuery
{
public:
    bool start() override { return false; }
    void stop() override {}
    void disableUpdates() override {}
    QList<SpotlightItem> results() const override { return {}; }
};

} // namespace

std::unique_ptr<SpotlightQuery> createSpotlightQuery(const SpotlightSearch &)
{
    return std::make_unique<UnavailableSpotlightQuery>();
}

} // namespace rc::platform
