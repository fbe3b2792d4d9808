#pragma once

#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

namespace rc {

// One place a reverse-geocoding backend names for a location: its city with
// context (the city with its region and country), else a plain city name,
// and a district or neighbourhood where it knows one.
struct Place {
    std::optional<QString> cityWithContext;
    std::optional<QString> cityName;
    std::optional<QString> subLocality;
};

// Turns a location into places, best first, worded for the locale. Called
// on a worker; may block. Nothing when the request cannot be made or failed;
// an empty list when it found nothing.
class PlaceLookup
{
public:
    virtual ~PlaceLookup() = default;
    virtual std::optional<QList<Place>> places(double latitude, double longitude, const QLocale &locale) = 0;
};

// The short place name of a backend's first place: the city text (with
// context, else plain), followed by a blank and the sub-locality unless that
// is empty or already part of the city text. Nothing without a city text.
std::optional<QString> composePlaceName(const std::optional<Place> &place);

} // namespace rc
