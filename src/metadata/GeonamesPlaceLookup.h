#pragma once

#include "metadata/GettextCatalog.h"
#include "metadata/NearestCityIndex.h"
#include "metadata/PlaceLookup.h"

#include <QHash>
#include <QMutex>

#include <memory>

namespace rc {

// Reverse geocoding from an offline city table: the city a person there
// would name (NearestCityIndex::named: Paris at the Eiffel Tower, not the
// suburb whose centre is nearer) with its state and country ("Seoul,
// Republic of Korea"), when a city lies within `maxDistanceKm` (farther
// away, out at sea say, there is no place). Names come in the
// locale's language where the table's catalog for it has them, else as the
// table has them. The spatial index is built once, on the first request;
// catalogs are read once per language. Thread-safe.
class GeonamesPlaceLookup final : public PlaceLookup
{
public:
    static constexpr double defaultMaxDistanceKm = 200.0;

    // The cities of libgeonames, read once per process (24,000 and more).
    static QList<City> geonamesCities();

    struct Options {
        std::function<QList<City>()> cities;  // empty: geonamesCities
        QString catalogFolder;                // empty: "/usr/share/locale"
        QString catalogName;                  // empty: "geonames"
        double maxDistanceKm = defaultMaxDistanceKm;
    };
    explicit GeonamesPlaceLookup(Options options);
    GeonamesPlaceLookup();

    std::optional<QList<Place>> places(double latitude, double longitude, const QLocale &locale) override;

private:
    const NearestCityIndex &index();
    const GettextCatalog *catalogFor(const QLocale &locale);

    Options m_options;
    QMutex m_lock;
    std::unique_ptr<NearestCityIndex> m_index;
    QHash<QString, std::shared_ptr<const GettextCatalog>> m_catalogs; // by catalog path; null: none there
};

} // namespace rc
