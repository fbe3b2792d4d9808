#include "LocalHttpServer.h"

#include "appservices/AnalyticsClient.h"
#include "appservices/AnalyticsManager.h"
#include "appservices/AppPreferences.h"
#include "appservices/AppSettings.h"
#include "appservices/HttpAnalyticsClient.h"
#include "support/FakeClock.h"
#include "support/TestEnvironment.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace rc;
using rc::test::LocalHttpServer;
using rc::test::TestEnvironment;

namespace {

class RecordingClient final : public AnalyticsClient
{
public:
    struct Event {
        QString name;
        QVariantMap parameters;
    };
    void configure() override { ++configured; }
    void setCollectionEnabled(bool enabled) override { collection.append(enabled); }
    void logEvent(const QString &name, const QVariantMap &parameters) override { events.append({name, parameters}); }

    int configured = 0;
    QList<bool> collection;
    QList<Event> events;
};

const AppVersionInfo kVersion{QStringLiteral("1.2.0"), QStringLiteral("42")};

} // namespace

Q_DECLARE_METATYPE(rc::AppVersionInfo)

class TestAnalytics : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnvironment>();
        m_settings = std::make_unique<UserDefaults>(appSettingsFilePath());
        m_preferences = std::make_unique<AppPreferences>(*m_settings);
    }
    void cleanup()
    {
        m_preferences.reset();
        m_settings.reset();
        m_env.reset();
    }

    void anEventCarriesTheVersionAndNothingThatNamesAFile_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<AppVersionInfo>("version");
        QTest::addColumn<QVariantMap>("given");
        QTest::addColumn<bool>("delivered");
        QTest::addColumn<QVariantMap>("sent");

        const QVariantMap common{{"app_version", "1.2.0"}, {"build_number", "42"}};
        const auto with = [&](QVariantMap extra) {
            QVariantMap all = common;
            all.insert(extra);
            return all;
        };
        QTest::newRow("off: nothing reaches the client")
            << false << kVersion << QVariantMap{{"folder_count", 3}} << false << QVariantMap();
        QTest::newRow("no parameters: exactly the two keys") << true << kVersion << QVariantMap() << true << common;
        QTest::newRow("the caller's version keys are replaced")
            << true << kVersion << QVariantMap{{"app_version", "9.9"}, {"build_number", "x"}} << true << common;
        QTest::newRow("a build without a number reports unknown")
            << true << AppVersionInfo{QStringLiteral("1.2.0"), std::nullopt} << QVariantMap() << true
            << QVariantMap{{"app_version", "1.2.0"}, {"build_number", "unknown"}};
        QTest::newRow("counts, durations, flags and tokens pass")
            << true << kVersion
            << QVariantMap{{"folder_count", 3}, {"bootstrap_duration_ms", qint64(1234)}, {"ratio", 0.5},
                           {"source", "quick_scan"}, {"page_name", "page2"}, {"flag", true}}
            << true
            << with({{"folder_count", 3}, {"bootstrap_duration_ms", qint64(1234)}, {"ratio", 0.5},
                     {"source", "quick_scan"}, {"page_name", "page2"}, {"flag", true}});
        QTest::newRow("a path stays behind")
            << true << kVersion << QVariantMap{{"folder", "/Volumes/Media/Shoot"}, {"folder_count", 1}} << true
            << with({{"folder_count", 1}});
        QTest::newRow("a file name stays behind")
            << true << kVersion << QVariantMap{{"a", "clip_001.mov"}, {"b", "Clip"}, {"c", "my clip"}} << true
            << common;
        QTest::newRow("a token with another letter stays behind")
            << true << kVersion << QVariantMap{{"name", QStringLiteral("촬영")}} << true << common;
        QTest::newRow("a number that is not finite stays behind")
            << true << kVersion << QVariantMap{{"ms", std::nan("")}} << true << common;
        QTest::newRow("lists and empty texts stay behind")
            << true << kVersion << QVariantMap{{"l", QStringList{"a"}}, {"e", QString()}} << true << common;
    }

    void anEventCarriesTheVersionAndNothingThatNamesAFile()
    {
        QFETCH(bool, enabled);
        QFETCH(AppVersionInfo, version);
        QFETCH(QVariantMap, given);
        QFETCH(bool, delivered);
        QFETCH(QVariantMap, sent);
        m_preferences->setAnalyticsEnabled(enabled);
        RecordingClient client;
        AnalyticsManager manager(*m_preferences, client, version);

        manager.logEvent(AnalyticsEvent::p1FolderAdded, given);

        QCOMPARE(client.events.size(), delivered ? 1 : 0);
        if (delivered) {
            QCOMPARE(client.events[0].name, QStringLiteral("p1_folder_added"));
            QCOMPARE(client.events[0].parameters, sent);
        }
    }

    void theClientsCollectionFollowsThePreference()
    {
        m_preferences->setAnalyticsEnabled(false);
        RecordingClient client;
        AnalyticsManager manager(*m_preferences, client, kVersion);
        manager.configureClientAtLaunch();
        QCOMPARE(client.configured, 1);
        QCOMPARE(client.collection, QList<bool>{false});

        m_preferences->setAnalyticsEnabled(true);
        m_preferences->setAnalyticsEnabled(false);
        QCOMPARE(client.collection, (QList<bool>{false, true, false}));
    }

    // The endpoint is a setting with no built-in host: anything but an
    // absolute http or https URL means nothing is ever sent.
    void onlyAWebEndpointReceivesEvents_data()
    {
        QTest::addColumn<QVariant>("setting"); // invalid: no key
        QTest::newRow("no setting") << QVariant();
        QTest::newRow("empty") << QVariant(QString());
        QTest::newRow("not a URL") << QVariant(QStringLiteral("events please"));
        QTest::newRow("a relative path") << QVariant(QStringLiteral("/collect"));
        QTest::newRow("a local file") << QVariant(QStringLiteral("file:///tmp/events.log"));
        QTest::newRow("another scheme") << QVariant(QStringLiteral("ftp://127.0.0.1/events"));
        QTest::newRow("no host") << QVariant(QStringLiteral("https:///collect"));
        QTest::newRow("a number") << QVariant(8080);
    }

    void onlyAWebEndpointReceivesEvents()
    {
        QFETCH(QVariant, setting);
        if (setting.isValid())
            m_settings->setValue(QStringLiteral("analyticsEndpointURL"), setting);
        HttpAnalyticsClient client(*m_settings);
        client.configure();
        client.setCollectionEnabled(true);
        client.logEvent(QStringLiteral("page_viewed"), {{"page_name", "page1"}});
        QVERIFY(client.endpoint().isEmpty());
        QCOMPARE(client.requestsInFlight(), 0);
    }

    void theEndpointReceivesEachEventOnceCollectionIsOn()
    {
        LocalHttpServer server;
        m_settings->setValue(QStringLiteral("analyticsEndpointURL"), server.url(QStringLiteral("/collect")).toString());
        HttpAnalyticsClient client(*m_settings);
        AnalyticsManager manager(*m_preferences, client, kVersion);

        manager.logEvent(AnalyticsEvent::pageViewed, {{"page_name", "page1"}}); // not configured yet
        manager.configureClientAtLaunch();
        m_preferences->setAnalyticsEnabled(false);
        manager.logEvent(AnalyticsEvent::pageViewed, {{"page_name", "page2"}}); // switched off
        QCOMPARE(client.requestsInFlight(), 0);

        m_preferences->setAnalyticsEnabled(true);
        manager.logEvent(AnalyticsEvent::pageViewed,
                         {{"page_name", "page3"}, {"library", "/Volumes/Media/Project.fcpbundle"}});
        QCOMPARE(client.requestsInFlight(), 1);
        QTRY_COMPARE(client.requestsInFlight(), 0);

        QCOMPARE(server.requests().size(), 1);
        const auto &request = server.requests().constFirst();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/collect"));
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        QCOMPARE(body.value(QStringLiteral("name")).toString(), QStringLiteral("page_viewed"));
        QCOMPARE(body.value(QStringLiteral("params")).toObject(),
                 (QJsonObject{{"page_name", "page3"}, {"app_version", "1.2.0"}, {"build_number", "42"}}));
    }

    void aFailedPostIsDropped()
    {
        LocalHttpServer server;
        server.respondWith(500, "no");
        m_settings->setValue(QStringLiteral("analyticsEndpointURL"), server.url(QStringLiteral("/c")).toString());
        HttpAnalyticsClient client(*m_settings);
        client.configure();
        client.setCollectionEnabled(true);
        client.logEvent(QStringLiteral("p1_cache_deleted"), {});
        QTRY_COMPARE(client.requestsInFlight(), 0);
        QCOMPARE(server.requests().size(), 1);
    }

    // Without HTTP (its module cannot be opened) every event is dropped.
    void withoutHttpNothingIsSent()
    {
        LocalHttpServer server;
        m_settings->setValue(QStringLiteral("analyticsEndpointURL"), server.url(QStringLiteral("/c")).toString());
        HttpAnalyticsClient client(*m_settings);
        client.setHttpSessionMaker([] { return std::unique_ptr<HttpSession>(); });
        client.configure();
        client.setCollectionEnabled(true);
        client.logEvent(QStringLiteral("p1_cache_deleted"), {});
        client.logEvent(QStringLiteral("page_viewed"), {{"page_name", "page1"}});
        QCOMPARE(client.requestsInFlight(), 0);
        rc::test::drainEvents();
        QCOMPARE(server.requests().size(), 0);
    }

private:
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<UserDefaults> m_settings;
    std::unique_ptr<AppPreferences> m_preferences;
};


QTEST_GUILESS_MAIN(TestAnalytics)
#include "tst_analytics.moc"
