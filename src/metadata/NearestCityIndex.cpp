#include "metadata/NearestCityIndex.h"

#include <algorithm>
#include <cmath>

namespace rc {

namespace {

constexpr double kEarthRadiusKm = 6371.0088;

void toUnitVector(double latitude, double longitude, double (&out)[3])
{
    const double phi = latitude * M_PI / 180.0;
    const double lambda = longitude * M_PI / 180.0;
    out[0] = std::cos(phi) * std::cos(lambda);
    out[1] = std::cos(phi) * std::sin(lambda);
    out[2] = std::sin(phi);
}

// Distance along the surface from the straight-line one between unit vectors, and back.
double surfaceKm(double chord)
{
    return 2.0 * kEarthRadiusKm * std::asin(std::min(1.0, chord / 2.0));
}

double chordOf(double kilometres)
{
    return 2.0 * std::sin(std::min(kilometres / (2.0 * kEarthRadiusKm), M_PI / 2));
}

// How a distance counts against a population: a city ten times larger
// weighs as much at twice the distance. Below the floor all distances count
// alike, as one stands "in" a city within a few kilometres of its centre.
constexpr double kDistanceFloorKm = 5.0;
const double kDistanceExponent = std::log2(10.0);

double weight(const City &city, double kilometres)
{
    const double population = double(std::max<qint64>(city.population, 1));
    return population / std::pow(std::max(kilometres, kDistanceFloorKm), kDistanceExponent);
}

double squaredDistance(const double (&a)[3], const double (&b)[3])
{
    const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

NearestCityIndex::NearestCityIndex(QList<City> cities) : m_cities(std::move(cities))
{
    m_points.reserve(size_t(m_cities.size()));
    for (qsizetype i = 0; i < m_cities.size(); ++i) {
        const City &c = m_cities[i];
        if (!std::isfinite(c.latitude) || !std::isfinite(c.longitude))
            continue;
        Point p{};
        toUnitVector(c.latitude, c.longitude, p.xyz);
        p.city = i;
        m_points.push_back(p);
    }
    build(0, qsizetype(m_points.size()), 0);
}

void NearestCityIndex::build(qsizetype begin, qsizetype end, int depth)
{
    if (end - begin <= 1)
        return;
    const int axis = depth % 3;
    const qsizetype middle = begin + (end - begin) / 2;
    std::nth_element(m_points.begin() + begin, m_points.begin() + middle, m_points.begin() + end,
                     [axis](const Point &a, const Point &b) { return a.xyz[axis] < b.xyz[axis]; });
    build(begin, middle, depth + 1);
    build(middle + 1, end, depth + 1);
}

void NearestCityIndex::search(qsizetype begin, qsizetype end, int depth, const double (&target)[3], qsizetype &best,
                              double &bestSquared) const
{
    if (begin >= end)
        return;
    const qsizetype middle = begin + (end - begin) / 2;
    const Point &node = m_points[size_t(middle)];
    const double d = squaredDistance(node.xyz, target);
    if (d < bestSquared || (d == bestSquared && node.city < best)) {
        bestSquared = d;
        best = node.city;
    }
    const int axis = depth % 3;
    const double delta = target[axis] - node.xyz[axis];
    const bool leftFirst = delta < 0;
    if (leftFirst)
        search(begin, middle, depth + 1, target, best, bestSquared);
    else
        search(middle + 1, end, depth + 1, target, best, bestSquared);
    if (delta * delta <= bestSquared) {
        if (leftFirst)
            search(middle + 1, end, depth + 1, target, best, bestSquared);
        else
            search(begin, middle, depth + 1, target, best, bestSquared);
    }
}

std::optional<NearestCityIndex::Nearest> NearestCityIndex::nearest(double latitude, double longitude) const
{
    if (m_points.empty() || !std::isfinite(latitude) || !std::isfinite(longitude))
        return std::nullopt;
    double target[3];
    toUnitVector(latitude, longitude, target);
    qsizetype best = -1;
    double bestSquared = INFINITY;
    search(0, qsizetype(m_points.size()), 0, target, best, bestSquared);
    if (best < 0)
        return std::nullopt;
    return Nearest{best, surfaceKm(std::sqrt(bestSquared))};
}

void NearestCityIndex::collect(qsizetype begin, qsizetype end, int depth, const double (&target)[3],
                               double limitSquared, QList<Nearest> &out) const
{
    if (begin >= end)
        return;
    const qsizetype middle = begin + (end - begin) / 2;
    const Point &node = m_points[size_t(middle)];
    const double d = squaredDistance(node.xyz, target);
    if (d <= limitSquared)
        out.append(Nearest{node.city, surfaceKm(std::sqrt(d))});
    const int axis = depth % 3;
    const double delta = target[axis] - node.xyz[axis];
    if (delta < 0 || delta * delta <= limitSquared)
        collect(begin, middle, depth + 1, target, limitSquared, out);
    if (delta >= 0 || delta * delta <= limitSquared)
        collect(middle + 1, end, depth + 1, target, limitSquared, out);
}

QList<NearestCityIndex::Nearest> NearestCityIndex::within(double latitude, double longitude, double kilometres) const
{
    QList<Nearest> out;
    if (m_points.empty() || !std::isfinite(latitude) || !std::isfinite(longitude) || !(kilometres >= 0))
        return out;
    double target[3];
    toUnitVector(latitude, longitude, target);
    const double chord = chordOf(kilometres);
    collect(0, qsizetype(m_points.size()), 0, target, chord * chord, out);
    return out;
}

std::optional<NearestCityIndex::Nearest> NearestCityIndex::named(double latitude, double longitude,
                                                                 double maxKilometres) const
{
    const std::optional<Nearest> nearestCity = nearest(latitude, longitude);
    if (!nearestCity || nearestCity->kilometres > maxKilometres)
        return std::nullopt;
    // Beyond four times the distance a city would need 64 times the
    // population and more: none is looked at.
    const double radius = std::min(maxKilometres, 4.0 * std::max(nearestCity->kilometres, kDistanceFloorKm));
    Nearest best = *nearestCity;
    double bestWeight = weight(m_cities[best.index], best.kilometres);
    for (const Nearest &candidate : within(latitude, longitude, radius)) {
        const double w = weight(m_cities[candidate.index], candidate.kilometres);
        if (w > bestWeight || (w == bestWeight && candidate.kilometres < best.kilometres)) {
            best = candidate;
            bestWeight = w;
        }
    }
    return best;
}

} // namespace rc
