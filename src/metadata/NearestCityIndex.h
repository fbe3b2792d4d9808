#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace rc {

// One city of a place table, with the keys its localized names are found
// under in the table's catalogs (its id, "<country code>.<state code>", and
// the country code).
struct City {
    QString name;
    QString state;
    QString country;
    double latitude = 0;
    double longitude = 0;
    QString nameKey;
    QString stateKey;
    QString countryKey;
    qint64 population = 0; // 0: unknown
};

// A spatial index of a city table, built once: a k-d tree over the cities'
// points on the unit sphere, so that the straight-line distance it compares
// orders cities exactly as the distance along the Earth's surface does
// (no trouble at the date line or near the poles). A look-up visits a few
// dozen nodes of a 24,000-city table.
class NearestCityIndex
{
public:
    explicit NearestCityIndex(QList<City> cities);

    struct Nearest {
        qsizetype index = -1;
        double kilometres = 0; // along the surface
    };
    // The city nearest to the coordinate; nothing for an empty table or a
    // coordinate that is not finite.
    std::optional<Nearest> nearest(double latitude, double longitude) const;
    // Every city within `kilometres` of the coordinate, in no order.
    QList<Nearest> within(double latitude, double longitude, double kilometres) const;
    // The city a person at the coordinate would name: among the cities near
    // it, a much larger one a little farther wins over a suburb next door.
    // Each city weighs its population against its distance (never counted
    // below 5 km, so that a ward the point stands in does not outweigh the
    // city around it): ten times the population makes up for twice the
    // distance. Nothing when the nearest city is farther than `maxKilometres`.
    std::optional<Nearest> named(double latitude, double longitude, double maxKilometres) const;

    const City &city(qsizetype index) const { return m_cities[index]; }
    qsizetype size() const { return m_cities.size(); }

private:
    struct Point {
        double xyz[3];
        qsizetype city;
    };
    void build(qsizetype begin, qsizetype end, int depth);
    void search(qsizetype begin, qsizetype end, int depth, const double (&target)[3], qsizetype &best,
                double &bestSquared) const;
    void collect(qsizetype begin, qsizetype end, int depth, const double (&target)[3], double limitSquared,
                 QList<Nearest> &out) const;

    QList<City> m_cities;
    std::vector<Point> m_points; // in tree order: the median of each range is its node
};

} // namespace rc
