// One reverse-geocoding look-up in libgeonames' table of 24,000 cities (the
// spatial index built beforehand, as the service builds it once), beside a
// plain scan of the table for the nearest city, the way one would find it
// without an index. The goal is under 50 µs per look-up.

#include "metadata/GeonamesPlaceLookup.h"

#include <QLocale>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

using namespace rc;

namespace {

std::vector<std::pair<double, double>> coordinates()
{
    std::mt19937 random(42);
    std::uniform_real_distribution<double> latitude(-60, 70), longitude(-180, 180);
    std::vector<std::pair<double, double>> out(4096);
    for (auto &c : out)
        c = {latitude(random), longitude(random)};
    return out;
}

void BM_IndexedLookup(benchmark::State &state)
{
    GeonamesPlaceLookup lookup;
    const auto points = coordinates();
    const QLocale english(QStringLiteral("en_US"));
    // The first request builds the index; the rounds time lookups alone.
    benchmark::DoNotOptimize(lookup.places(0, 0, english));
    size_t i = 0;
    for (auto _ : state) {
        const auto &[lat, lon] = points[i++ % points.size()];
        benchmark::DoNotOptimize(lookup.places(lat, lon, english));
    }
}
BENCHMARK(BM_IndexedLookup);

void BM_ScanLookup(benchmark::State &state)
{
    const QList<City> cities = GeonamesPlaceLookup::geonamesCities();
    const auto points = coordinates();
    size_t i = 0;
    for (auto _ : state) {
        const auto &[lat, lon] = points[i++ % points.size()];
        const double p1 = lat * M_PI / 180;
        double best = 1e9;
        qsizetype bestIndex = -1;
        for (qsizetype k = 0; k < cities.size(); ++k) {
            const double p2 = cities[k].latitude * M_PI / 180, dl = (cities[k].longitude - lon) * M_PI / 180;
            const double h = std::pow(std::sin((p2 - p1) / 2), 2) + std::cos(p1) * std::cos(p2) * std::pow(std::sin(dl / 2), 2);
            if (h < best) {
                best = h;
                bestIndex = k;
            }
        }
        benchmark::DoNotOptimize(bestIndex);
    }
}
BENCHMARK(BM_ScanLookup);

void BM_BuildIndexOnce(benchmark::State &state)
{
    const QList<City> cities = GeonamesPlaceLookup::geonamesCities();
    for (auto _ : state)
        benchmark::DoNotOptimize(NearestCityIndex(cities).size());
}
BENCHMARK(BM_BuildIndexOnce)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
