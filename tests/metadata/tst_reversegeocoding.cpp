#include "metadata/GeonamesPlaceLookup.h"
#include "metadata/GettextCatalog.h"
#include "metadata/NearestCityIndex.h"
#include "metadata/ReverseGeocodingService.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

using namespace rc;

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// A compiled gettext catalog, little-endian, entries sorted by id.
QByteArray moFile(QList<std::pair<QByteArray, QByteArray>> entries)
{
    std::sort(entries.begin(), entries.end());
    const quint32 n = quint32(entries.size());
    const quint32 idsAt = 28, textsAt = idsAt + n * 8;
    quint32 stringsAt = textsAt + n * 8;
    QByteArray table, strings;
    const auto word = [](QByteArray &out, quint32 v) {
        for (int i = 0; i < 4; ++i)
            out.append(char((v >> (8 * i)) & 0xff));
    };
    QByteArray ids, texts;
    for (const auto &[id, text] : entries) {
        word(ids, quint32(id.size()));
        word(ids, stringsAt + quint32(strings.size()));
        strings += id + '\0';
    }
    for (const auto &[id, text] : entries) {
        word(texts, quint32(text.size()));
        word(texts, stringsAt + quint32(strings.size()));
        strings += text + '\0';
    }
    QByteArray out;
    word(out, 0x950412de);
    word(out, 0);
    word(out, n);
    word(out, idsAt);
    word(out, textsAt);
    word(out, 0);
    word(out, 0);
    return out + ids + texts + strings;
}

City city(const char *name, const char *state, const char *country, double lat, double lon, const char *id = "",
          const char *countryCode = "")
{
    City c;
    c.name = QString::fromUtf8(name);
    c.state = QString::fromUtf8(state);
    c.country = QString::fromUtf8(country);
    c.latitude = lat;
    c.longitude = lon;
    c.nameKey = QString::fromLatin1(id);
    c.countryKey = QString::fromLatin1(countryCode);
    return c;
}

QList<City> threeCities()
{
    return {city("Suva", "Central", "Fiji", -18.14161, 178.44149),
            city("Apia", "Tuamasaga", "Samoa", -13.83333, -171.76666),
            city("Seoul", "Seoul", "Republic of Korea", 37.566, 126.9784, "1835848", "KR")};
}

// Answers with one place per request, counted; can hold each request.
class CountingLookup final : public PlaceLookup
{
public:
    std::atomic<int> requests{0};
    std::atomic<bool> hold{false};
    std::atomic<bool> fail{false};
    QSemaphore started, gate;

    std::optional<QList<Place>> places(double, double, const QLocale &) override
    {
        ++requests;
        started.release();
        if (hold)
            gate.acquire();
        if (fail)
            return std::nullopt;
        return QList<Place>{Place{QStringLiteral("Seoul, Republic of Korea"), QStringLiteral("Seoul"), std::nullopt}};
    }
};

} // namespace

class TestReverseGeocoding : public QObject
{
    Q_OBJECT
private slots:
    void coordinateKey_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<QString>("key");
        QTest::newRow("rounded up") << 37.56651 << 126.97801 << "37.567,126.978";
        QTest::newRow("same cell from another point") << 37.5674 << 126.9784 << "37.567,126.978";
        QTest::newRow("next cell") << 37.5675001 << 126.9784 << "37.568,126.978";
        QTest::newRow("below zero rounds to minus zero") << -0.0001 << -0.0004 << "-0.000,-0.000";
        QTest::newRow("above zero") << 0.0001 << 0.0004 << "0.000,0.000";
        QTest::newRow("binary value below the half") << 1.0005 << -1.0005 << "1.000,-1.000";
        QTest::newRow("binary value above the half") << 2.0005 << -2.0005 << "2.001,-2.001";
        QTest::newRow("south and west") << -33.86785 << -70.66 << "-33.868,-70.660";
    }
    void coordinateKey()
    {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(QString, key);
        QCOMPARE(ReverseGeocodingService::coordinateKey(latitude, longitude), key);
    }

    void composePlaceName_data()
    {
        QTest::addColumn<std::optional<QString>>("withContext");
        QTest::addColumn<std::optional<QString>>("city");
        QTest::addColumn<std::optional<QString>>("sub");
        QTest::addColumn<std::optional<QString>>("name");
        const std::optional<QString> none;
        QTest::newRow("city and district") << std::optional<QString>("Seoul, South Korea") << none
                                           << std::optional<QString>("Jongno-gu")
                                           << std::optional<QString>("Seoul, South Korea Jongno-gu");
        QTest::newRow("district already in the city text")
            << std::optional<QString>("Jongno-gu, Seoul") << none << std::optional<QString>("Jongno-gu")
            << std::optional<QString>("Jongno-gu, Seoul");
        QTest::newRow("containment is case-sensitive")
            << std::optional<QString>("jongno-gu, Seoul") << none << std::optional<QString>("Jongno-gu")
            << std::optional<QString>("jongno-gu, Seoul Jongno-gu");
        QTest::newRow("empty district") << std::optional<QString>("Seoul") << none << std::optional<QString>("")
                                        << std::optional<QString>("Seoul");
        QTest::newRow("plain city name without context") << none << std::optional<QString>("Seoul") << none
                                                         << std::optional<QString>("Seoul");
        QTest::newRow("district without any city") << none << none << std::optional<QString>("Jongno-gu") << none;
    }
    void composePlaceName()
    {
        QFETCH(std::optional<QString>, withContext);
        QFETCH(std::optional<QString>, city);
        QFETCH(std::optional<QString>, sub);
        QFETCH(std::optional<QString>, name);
        QCOMPARE(rc::composePlaceName(Place{withContext, city, sub}), name);
    }

    void nearestAcrossTheDateLine()
    {
        const NearestCityIndex index(threeCities());
        // A grid without wrap-around would pick Apia: its longitude is nearer in numbers.
        const auto nearest = index.nearest(-16.0, -179.9);
        QVERIFY(nearest);
        QCOMPARE(index.city(nearest->index).name, QStringLiteral("Suva"));
        QVERIFY(nearest->kilometres > 250 && nearest->kilometres < 350);
        QCOMPARE(index.city(index.nearest(-14.0, -172.0)->index).name, QStringLiteral("Apia"));
        QCOMPARE(index.city(index.nearest(37.5, 127.0)->index).name, QStringLiteral("Seoul"));
        QVERIFY(index.nearest(37.566, 126.9784)->kilometres < 0.001);
        QCOMPARE(index.nearest(qQNaN(), 0), std::nullopt);
        QCOMPARE(NearestCityIndex({}).nearest(0, 0), std::nullopt);
    }

    // Against a plain scan: every answer of the tree is the true nearest.
    void treeAgreesWithAScan()
    {
        QList<City> cities;
        for (int i = 0; i < 500; ++i)
            cities.append(city("c", "", "", std::sin(i * 1.3) * 89.0, std::fmod(i * 37.7, 360.0) - 180.0));
        const NearestCityIndex index(cities);
        for (int q = 0; q < 300; ++q) {
            const double lat = std::cos(q * 0.7) * 90.0, lon = std::fmod(q * 53.1, 360.0) - 180.0;
            double bestKm = 1e18;
            for (const City &c : cities) {
                const double p1 = lat * M_PI / 180, p2 = c.latitude * M_PI / 180;
                const double dl = (c.longitude - lon) * M_PI / 180;
                const double central = std::acos(std::clamp(std::sin(p1) * std::sin(p2) + std::cos(p1) * std::cos(p2) * std::cos(dl), -1.0, 1.0));
                bestKm = std::min(bestKm, central * 6371.0088);
            }
            QVERIFY(qAbs(index.nearest(lat, lon)->kilometres - bestKm) < 0.01);
        }
    }

    // The weighing on a small table: a suburb at distance 1 against a city
    // at distance d with p times its population.
    void theCityAPersonWouldName_data()
    {
        QTest::addColumn<double>("suburbKm");
        QTest::addColumn<double>("cityKm");
        QTest::addColumn<qint64>("cityPopulation");
        QTest::addColumn<QString>("named");
        // 100,000 people in the suburb; a degree of latitude is 111.2 km.
        QTest::newRow("eleven times at twice the distance") << 8.0 << 16.0 << qint64(1'100'000) << "City";
        QTest::newRow("nine times at twice the distance") << 8.0 << 16.0 << qint64(900'000) << "Suburb";
        QTest::newRow("ten times at three times the distance") << 8.0 << 24.0 << qint64(1'000'000) << "Suburb";
        // Within the floor distances count alike: the larger one wins.
        QTest::newRow("standing in a ward of the city") << 0.1 << 3.4 << qint64(200'000) << "City";
        QTest::newRow("the same size nearby") << 0.1 << 3.4 << qint64(100'000) << "Suburb";
        QTest::newRow("beyond four times the distance") << 6.0 << 30.0 << qint64(1'000'000'000) << "Suburb";
    }
    void theCityAPersonWouldName()
    {
        QFETCH(double, suburbKm);
        QFETCH(double, cityKm);
        QFETCH(qint64, cityPopulation);
        QFETCH(QString, named);
        City suburb = city("Suburb", "", "", suburbKm / 111.195, 0);
        suburb.population = 100'000;
        City big = city("City", "", "", -cityKm / 111.195, 0);
        big.population = cityPopulation;
        const NearestCityIndex index({suburb, big});
        const auto chosen = index.named(0, 0, 200);
        QVERIFY(chosen);
        QCOMPARE(index.city(chosen->index).name, named);
        QVERIFY(std::abs(chosen->kilometres - (named == "City" ? cityKm : suburbKm)) < 0.01);
        QCOMPARE(index.named(0, 0, suburbKm / 2), std::nullopt); // nothing near enough
    }

    // Well-known places, on the table the application reads.
    void wellKnownPlaces_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<std::optional<QString>>("place");
        QTest::newRow("the Eiffel Tower") << 48.8584 << 2.2945 << std::optional<QString>("Paris, Île-de-France Region, France");
        QTest::newRow("Versailles, a city of its own") << 48.8049 << 2.1204
                                                       << std::optional<QString>("Versailles, Île-de-France Region, France");
        QTest::newRow("Shibuya") << 35.6595 << 139.7005 << std::optional<QString>("Tokyo, Japan");
        QTest::newRow("Central Park") << 40.7829 << -73.9654 << std::optional<QString>("New York, United States of America");
        QTest::newRow("Yonkers beside the Bronx") << 40.9312 << -73.8988
                                                  << std::optional<QString>("Yonkers, New York, United States of America");
        QTest::newRow("the open sea") << 40.0 << -40.0 << std::optional<QString>();
    }
    void wellKnownPlaces()
    {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(std::optional<QString>, place);
        GeonamesPlaceLookup lookup;
        const auto places = lookup.places(latitude, longitude, QLocale(QStringLiteral("en_US")));
        QVERIFY(places);
        QCOMPARE(places->isEmpty() ? std::nullopt : places->front().cityWithContext, place);
    }

    void placesInTheLocalesLanguage()
    {
        QTemporaryDir catalogs;
        QDir().mkpath(catalogs.path() + QStringLiteral("/ko/LC_MESSAGES"));
        QFile mo(catalogs.path() + QStringLiteral("/ko/LC_MESSAGES/geonames.mo"));
        QVERIFY(mo.open(QIODevice::WriteOnly));
        mo.write(moFile({{"1835848", "서울특별시"}, {"KR", "대한민국"}}));
        mo.close();
        GeonamesPlaceLookup lookup({.cities = threeCities, .catalogFolder = catalogs.path()});
        const auto nameIn = [&](const char *locale, double lat, double lon) {
            const auto places = lookup.places(lat, lon, QLocale(QString::fromLatin1(locale)));
            return places && !places->isEmpty() ? rc::composePlaceName(places->front()) : std::nullopt;
        };
        QCOMPARE(nameIn("en_US", 37.57, 126.98), std::optional<QString>("Seoul, Republic of Korea"));
        QCOMPARE(nameIn("ko_KR", 37.57, 126.98), std::optional<QString>("서울특별시, 대한민국"));
        QCOMPARE(nameIn("de_DE", 37.57, 126.98), std::optional<QString>("Seoul, Republic of Korea")); // no catalog
        QCOMPARE(nameIn("ko_KR", -18.1, 178.4), std::optional<QString>("Suva, Central, Fiji")); // no entries
        QCOMPARE(nameIn("en_US", 0.0, -150.0), std::nullopt); // the open Pacific: no city near enough
        QCOMPARE(lookup.places(91.0, 0.0, QLocale()), std::nullopt);
        QCOMPARE(lookup.places(0.0, qInf(), QLocale()), std::nullopt);
    }

    void realTable()
    {
        QVERIFY(GeonamesPlaceLookup::geonamesCities().size() > 20000);
        GeonamesPlaceLookup lookup;
        const auto seoul = lookup.places(37.5665, 126.9780, QLocale(QStringLiteral("en_US")));
        QVERIFY(seoul && !seoul->isEmpty());
        QCOMPARE(seoul->front().cityWithContext, std::optional<QString>("Seoul, Republic of Korea"));
        const auto sydney = lookup.places(-33.8688, 151.2093, QLocale(QStringLiteral("en_US")));
        QCOMPARE(sydney->front().cityWithContext, std::optional<QString>("Sydney, New South Wales, Australia"));
        if (QFile::exists(QStringLiteral("/usr/share/locale/ko/LC_MESSAGES/geonames.mo"))) {
            const auto korean = lookup.places(37.5665, 126.9780, QLocale(QStringLiteral("ko_KR")));
            QCOMPARE(korean->front().cityWithContext, std::optional<QString>("서울특별시, 대한민국"));
        }
    }

    void catalogParsing()
    {
        const QByteArray good = moFile({{"a", "x"}, {"b", "y"}});
        const auto catalog = GettextCatalog::parse(good);
        QVERIFY(catalog);
        QCOMPARE(catalog->size(), 2);
        QCOMPARE(catalog->text(QStringLiteral("b")), std::optional<QString>("y"));
        QCOMPARE(catalog->text(QStringLiteral("c")), std::nullopt);
        QCOMPARE(GettextCatalog::parse(good.left(good.size() - 3)), std::nullopt); // the last text cut short
        QCOMPARE(GettextCatalog::parse(good.left(20)), std::nullopt);
        QCOMPARE(GettextCatalog::parse(QByteArray("not a catalog at all, really")), std::nullopt);
    }

    void oneRequestPerCell()
    {
        auto backend = std::make_shared<CountingLookup>();
        ReverseGeocodingService service(backend);
        QCOMPARE(QCoro::waitFor(service.placeName(37.56651, 126.97801)), std::optional<QString>("Seoul, Republic of Korea"));
        QCOMPARE(QCoro::waitFor(service.placeName(37.5674, 126.9784)), std::optional<QString>("Seoul, Republic of Korea"));
        QCOMPARE(backend->requests.load(), 1);
        QVERIFY(QCoro::waitFor(service.placeName(37.5676, 126.9784))); // the next cell
        QCOMPARE(backend->requests.load(), 2);
    }

    void failedCellIsNeverAskedAgain()
    {
        auto backend = std::make_shared<CountingLookup>();
        backend->fail = true;
        ReverseGeocodingService service(backend);
        QCOMPARE(QCoro::waitFor(service.placeName(1, 2)), std::nullopt);
        backend->fail = false;
        QCOMPARE(QCoro::waitFor(service.placeName(1, 2)), std::nullopt);
        QCOMPARE(backend->requests.load(), 1);
    }

    void callDuringTheFirstRequestGetsNothing()
    {
        auto backend = std::make_shared<CountingLookup>();
        backend->hold = true;
        ReverseGeocodingService service(backend);
        auto first = service.placeName(10, 20);
        backend->started.acquire();
        QCOMPARE(QCoro::waitFor(service.placeName(10, 20)), std::nullopt);
        backend->gate.release();
        QVERIFY(QCoro::waitFor(std::move(first)));
        QVERIFY(QCoro::waitFor(service.placeName(10, 20)));
        QCOMPARE(backend->requests.load(), 1);
    }
};

QTEST_GUILESS_MAIN(TestReverseGeocoding)
#include "tst_reversegeocoding.moc"
