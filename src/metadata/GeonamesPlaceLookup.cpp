#include "metadata/GeonamesPlaceLookup.h"

#include <QFileInfo>
#include <QMutexLocker>

#include <cmath>
#include <mutex>

// GLib's headers use "signals" as a member name, which Qt defines as a macro.
#undef signals
#include <geonames.h>
// Qt's own definition again, for the sources compiled after this one in a batch.
#define signals Q_SIGNALS

namespace rc {

namespace {

QString variantText(GVariant *tuple, gsize index)
{
    GVariant *child = g_variant_get_child_value(tuple, index);
    const QString text = QString::fromUtf8(g_variant_get_string(child, nullptr));
    g_variant_unref(child);
    return text;
}

// "City, State, Country"; a state named like its city (Seoul, Seoul) is
// said once.
QString joinedPlace(const QString &city, const QString &state, const QString &country, bool stateIsCity)
{
    QStringList parts{city};
    if (!state.isEmpty() && state != city && !stateIsCity)
        parts.append(state);
    if (!country.isEmpty())
        parts.append(country);
    return parts.join(QStringLiteral(", "));
}

} // namespace

QList<City> GeonamesPlaceLookup::geonamesCities()
{
    static const QList<City> cities = [] {
        QList<City> table;
        const gint count = geonames_get_n_cities();
        table.reserve(count);
        for (gint i = 0; i < count; ++i) {
            GeonamesCity *city = geonames_get_city(i);
            if (!city)
                continue;
            City c;
            // The record is (id, name, state code, state, country code,
            // country, time zone, population, latitude, longitude); the
            // getters translate names into the process's own language, so
            // the table's own names and the catalog keys are read from it.
            if (g_variant_is_of_type(city, G_VARIANT_TYPE("(sssssssudd)"))) {
                c.nameKey = variantText(city, 0);
                c.name = variantText(city, 1);
                c.state = variantText(city, 3);
                c.countryKey = variantText(city, 4);
                c.country = variantText(city, 5);
                const QString stateCode = variantText(city, 2);
                if (!stateCode.isEmpty())
                    c.stateKey = c.countryKey + u'.' + stateCode;
            } else {
                c.name = QString::fromUtf8(geonames_city_get_name(city));
                c.state = QString::fromUtf8(geonames_city_get_state(city));
                c.country = QString::fromUtf8(geonames_city_get_country(city));
            }
            c.population = qint64(geonames_city_get_population(city));
            c.latitude = geonames_city_get_latitude(city);
            c.longitude = geonames_city_get_longitude(city);
            geonames_city_free(city);
            table.append(std::move(c));
        }
        return table;
    }();
    return cities;
}

GeonamesPlaceLookup::GeonamesPlaceLookup() : GeonamesPlaceLookup(Options()) {}

GeonamesPlaceLookup::GeonamesPlaceLookup(Options options) : m_options(std::move(options))
{
    if (!m_options.cities)
        m_options.cities = &geonamesCities;
    if (m_options.catalogFolder.isEmpty())
        m_options.catalogFolder = QStringLiteral("/usr/share/locale");
    if (m_options.catalogName.isEmpty())
        m_options.catalogName = QStringLiteral("geonames");
}

const NearestCityIndex &GeonamesPlaceLookup::index()
{
    QMutexLocker lock(&m_lock);
    if (!m_index)
        m_index = std::make_unique<NearestCityIndex>(m_options.cities());
    return *m_index;
}

const GettextCatalog *GeonamesPlaceLookup::catalogFor(const QLocale &locale)
{
    // "ko_KR", then "ko"; the C and English locales use the table's names.
    const QString full = locale.name();
    const QString language = full.section(u'_', 0, 0);
    if (language.isEmpty() || language == QStringLiteral("C") || language == QStringLiteral("en"))
        return nullptr;
    QMutexLocker lock(&m_lock);
    for (const QString &candidate : {full, language}) {
        const QString path = m_options.catalogFolder + u'/' + candidate + QStringLiteral("/LC_MESSAGES/")
            + m_options.catalogName + QStringLiteral(".mo");
        auto it = m_catalogs.find(path);
        if (it == m_catalogs.end()) {
            auto catalog = GettextCatalog::read(path);
            it = m_catalogs.insert(path, catalog ? std::make_shared<const GettextCatalog>(std::move(*catalog)) : nullptr);
        }
        if (*it)
            return it->get();
    }
    return nullptr;
}

std::optional<QList<Place>> GeonamesPlaceLookup::places(double latitude, double longitude, const QLocale &locale)
{
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::abs(latitude) > 90 || std::abs(longitude) > 180)
        return std::nullopt;
    const NearestCityIndex &cities = index();
    const auto nearest = cities.named(latitude, longitude, m_options.maxDistanceKm);
    if (!nearest)
        return QList<Place>();
    const City &city = cities.city(nearest->index);
    const GettextCatalog *catalog = catalogFor(locale);
    const auto localized = [&](const QString &key, const QString &fallback) {
        if (!catalog || key.isEmpty())
            return fallback;
        return catalog->text(key).value_or(fallback);
    };
    const QString name = localized(city.nameKey, city.name);
    Place place;
    place.cityName = name;
    place.cityWithContext = joinedPlace(name, localized(city.stateKey, city.state),
                                        localized(city.countryKey, city.country), city.state == city.name);
    return QList<Place>{place};
}

} // namespace rc
