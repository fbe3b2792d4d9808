#include "metadata/PlaceLookup.h"

namespace rc {

std::optional<QString> composePlaceName(const std::optional<Place> &place)
{
    if (!place)
        return std::nullopt;
    const std::optional<QString> city = place->cityWithContext ? place->cityWithContext : place->cityName;
    if (!city)
        return std::nullopt;
    const std::optional<QString> &sub = place->subLocality;
    if (!sub || sub->isEmpty() || city->contains(*sub, Qt::CaseSensitive))
        return city;
    return *city + u' ' + *sub;
}

} // namespace rc
