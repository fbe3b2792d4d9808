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
    const double chord = std::sqrt(bestSquared);
    return Nearest{best, 2.0 * kEarthRadiusKm * std::asin(std::min(1.0, chord / 2.0))};
}

} // namespace rc
