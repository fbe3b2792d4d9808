#include "LocalHttpServer.h"

#include "appservices/AppSettings.h"
#include "appservices/CheckForUpdatesViewModel.h"
#include "appservices/UpdateChecker.h"
#include "appservices/UpdateFeed.h"
#include "support/FakeClock.h"
#include "support/RecordText.h"
#include "support/TestEnvironment.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace rc;
using namespace std::chrono_literals;
using rc::test::FakeClock;
using rc::test::LocalHttpServer;
using rc::test::TestEnvironment;
using Outcome = rc::UpdateCheckResult::Outcome;

namespace {
const QByteArray kNewerFeed = "{\"version\":\"0.2.0\",\"url\":\"https://example.invalid/releases/0.2.0\"}";
}

class TestUpdateChecker : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnvironment>();
        m_settings = std::make_unique<UserDefaults>(appSettingsFilePath());
    }
    void cleanup()
    {
        m_settings.reset();
        m_env.reset();
    }

    void theFeedSaysWhetherANewerVersionExists_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("running");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("page");

        const auto feed = [](const char *version, const char *url) {
            return QJsonDocument(QJsonObject{{"version", version}, {"url", url}}).toJson(QJsonDocument::Compact);
        };
        const char *page = "https://example.invalid/r";
        QTest::newRow("newer by a digit run") << feed("1.10.0", page) << "1.9.2" << Outcome::updateAvailable << page;
        QTest::newRow("newer over http") << feed("0.2", "http://example.invalid/r") << "0.1.0"
                                         << Outcome::updateAvailable << "http://example.invalid/r";
        QTest::newRow("the same version") << feed("0.1.0", page) << "0.1.0" << Outcome::upToDate << "";
        QTest::newRow("the same version written shorter") << feed("0.1", page) << "0.1.0" << Outcome::upToDate << "";
        QTest::newRow("an older version") << feed("0.0.9", page) << "0.1.0" << Outcome::upToDate << "";
        QTest::newRow("newer with a local file as its page")
            << feed("9.0", "file:///tmp/install.sh") << "0.1.0" << Outcome::failed << "";
        QTest::newRow("newer with a script as its page")
            << feed("9.0", "javascript:alert(1)") << "0.1.0" << Outcome::failed << "";
        QTest::newRow("newer with a page without host") << feed("9.0", "https:///r") << "0.1.0" << Outcome::failed
                                                        << "";
        QTest::newRow("a version with a suffix") << feed("1.2beta", page) << "0.1.0" << Outcome::failed << "";
        QTest::newRow("a version as a number") << QByteArray("{\"version\":2,\"url\":\"https://e.invalid/\"}") << "0.1.0"
                                               << Outcome::failed << "";
        QTest::newRow("no page at all") << QByteArray("{\"version\":\"9.0\"}") << "0.1.0" << Outcome::failed << "";
        QTest::newRow("not JSON") << QByteArray("<html>moved</html>") << "0.1.0" << Outcome::failed << "";
        QTest::newRow("a list, not an object") << QByteArray("[]") << "0.1.0" << Outcome::failed << "";
        QTest::newRow("the running version unknown") << feed("9.0", page) << "" << Outcome::failed << "";
    }

    void theFeedSaysWhetherANewerVersionExists()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, running);
        QFETCH(Outcome, outcome);
        QFETCH(QString, page);
        const UpdateCheckResult result = evaluateUpdateFeed(body, running);
        QCOMPARE(result.outcome, outcome);
        QCOMPARE(result.pageUrl, page.isEmpty() ? QUrl() : QUrl(page));
        QCOMPARE(result.failure.isEmpty(), outcome != Outcome::failed);
    }

    void theFeedsText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("read");
        QTest::newRow("both members, unknown keys ignored")
            << QByteArray("{\"version\":\"1.4.0\",\"notes\":\"x\",\"url\":\"https://e.invalid/1.4.0\"}")
            << QStringLiteral("{\"url\":\"https://e.invalid/1.4.0\",\"version\":\"1.4.0\"}");
        QTest::newRow("the version is read first") << QByteArray(R"({"notes":"x"})")
                                                   << QStringLiteral("error: missing key at version");
        QTest::newRow("no page") << QByteArray(R"({"version":"1.4.0","url":null})")
                                 << QStringLiteral("error: missing key at url");
        QTest::newRow("a page that is no text") << QByteArray(R"({"version":"1.4.0","url":{}})")
                                                << QStringLiteral("error: type mismatch at url: expected string");
    }

    void theFeedsText()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, read);
        QCOMPARE(test::readBack<UpdateFeed>(text), read);
    }

    void withoutAFeedTheUpdaterIsDisabled_data()
    {
        QTest::addColumn<QVariant>("setting");
        QTest::newRow("no setting") << QVariant();
        QTest::newRow("empty") << QVariant(QString());
        QTest::newRow("a local file") << QVariant(QStringLiteral("file:///tmp/feed.json"));
        QTest::newRow("a relative path") << QVariant(QStringLiteral("feed.json"));
        QTest::newRow("a Boolean") << QVariant(true);
    }

    void withoutAFeedTheUpdaterIsDisabled()
    {
        QFETCH(QVariant, setting);
        if (setting.isValid())
            m_settings->setValue(QStringLiteral("updateFeedURL"), setting);
        FakeClock clock;
        UpdateChecker updater(*m_settings, QStringLiteral("0.1.0"), clock);
        QSignalSpy finished(&updater, &UpdateChecker::checkFinished);
        updater.start();
        updater.checkForUpdates();
        QVERIFY(!updater.canCheckForUpdates());
        CheckForUpdatesViewModel item(&updater);
        rc::test::drainEvents();
        QVERIFY(!item.canCheckForUpdates());
        QCOMPARE(finished.count(), 0);
        QCOMPARE(clock.pendingSleepers(), 0);
    }

    // Without HTTP (its module cannot be opened) the check that finds it out
    // fails, and then the updater is disabled: no check runs any more,
    // neither asked for nor automatic.
    void withoutHttpTheUpdaterGoesQuiet_data()
    {
        QTest::addColumn<bool>("userInitiated");
        QTest::newRow("the check at start") << false;
        QTest::newRow("a check the user asked for") << true;
    }

    void withoutHttpTheUpdaterGoesQuiet()
    {
        QFETCH(bool, userInitiated);
        m_settings->setValue(QStringLiteral("updateFeedURL"), QStringLiteral("https://example.invalid/feed.json"));
        FakeClock clock;
        UpdateChecker updater(*m_settings, QStringLiteral("0.1.0"), clock);
        int sessionsAsked = 0;
        updater.setHttpSessionMaker([&sessionsAsked] {
            ++sessionsAsked;
            return std::unique_ptr<HttpSession>();
        });
        CheckForUpdatesViewModel item(&updater);
        QSignalSpy finished(&updater, &UpdateChecker::checkFinished);
        if (userInitiated) {
            updater.setAutomaticallyChecksForUpdates(false);
            updater.start();
            updater.checkForUpdates();
        } else {
            updater.start();
        }

        QCOMPARE(finished.count(), 1);
        const auto result = finished.at(0).at(0).value<UpdateCheckResult>();
        QCOMPARE(result.outcome, Outcome::failed);
        QCOMPARE(result.userInitiated, userInitiated);
        QVERIFY(!result.failure.isEmpty());
        QVERIFY(!updater.canCheckForUpdates());
        rc::test::drainEvents();
        QVERIFY(!item.canCheckForUpdates());

        updater.checkForUpdates();
        updater.setAutomaticallyChecksForUpdates(true);
        clock.advance(48h);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(sessionsAsked, 1);
        QCOMPARE(clock.pendingSleepers(), 0);
    }

    void aCheckEndsInOneResult_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Outcome>("outcome");
        QTest::newRow("a newer version") << 200 << kNewerFeed << Outcome::updateAvailable;
        QTest::newRow("up to date") << 200 << QByteArray("{\"version\":\"0.1.0\",\"url\":\"https://e.invalid/\"}")
                                    << Outcome::upToDate;
        QTest::newRow("not found") << 404 << kNewerFeed << Outcome::failed;
        QTest::newRow("a feed larger than 64 KiB")
            << 200 << (kNewerFeed + QByteArray(UpdateChecker::kMaxFeedBytes, ' ')) << Outcome::failed;
        QTest::newRow("a feed of exactly 64 KiB")
            << 200 << (kNewerFeed + QByteArray(UpdateChecker::kMaxFeedBytes - kNewerFeed.size(), ' '))
            << Outcome::updateAvailable;
    }

    void aCheckEndsInOneResult()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(Outcome, outcome);
        LocalHttpServer server;
        server.respondWith(status, body);
        m_settings->setValue(QStringLiteral("updateFeedURL"), server.url(QStringLiteral("/feed.json")).toString());
        UpdateChecker updater(*m_settings, QStringLiteral("0.1.0"));
        QSignalSpy finished(&updater, &UpdateChecker::checkFinished);

        updater.checkForUpdates();
        QTRY_COMPARE(finished.count(), 1);

        const auto result = finished.at(0).at(0).value<UpdateCheckResult>();
        QCOMPARE(result.outcome, outcome);
        QVERIFY(result.userInitiated);
        if (outcome == Outcome::updateAvailable)
            QCOMPARE(result.pageUrl, QUrl(QStringLiteral("https://example.invalid/releases/0.2.0")));
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests()[0].method, QByteArray("GET"));
        QCOMPARE(server.requests()[0].path, QByteArray("/feed.json"));
        QVERIFY(updater.canCheckForUpdates());
    }

    // The menu item: off until the first main-loop turn, off while a check
    // runs, on again when it ends.
    void theMenuItemFollowsTheUpdater()
    {
        LocalHttpServer server;
        server.respondWith(200, kNewerFeed);
        server.holdResponses(true);
        m_settings->setValue(QStringLiteral("updateFeedURL"), server.url(QStringLiteral("/feed")).toString());
        UpdateChecker updater(*m_settings, QStringLiteral("0.1.0"));
        CheckForUpdatesViewModel item(&updater);
        QSignalSpy finished(&updater, &UpdateChecker::checkFinished);

        QVERIFY(updater.canCheckForUpdates());
        QVERIFY(!item.canCheckForUpdates());
        rc::test::drainEvents();
        QVERIFY(item.canCheckForUpdates());

        item.checkForUpdates();
        QVERIFY(!updater.canCheckForUpdates());
        item.checkForUpdates(); // ignored while one runs
        QTRY_COMPARE(server.requests().size(), 1);
        QVERIFY(!item.canCheckForUpdates());

        server.release();
        QTRY_COMPARE(finished.count(), 1);
        QTRY_VERIFY(item.canCheckForUpdates());
        QCOMPARE(server.requests().size(), 1);
    }

    void aModelGoneBeforeItsRefreshIsLeftAlone()
    {
        LocalHttpServer server;
        server.holdResponses(true);
        m_settings->setValue(QStringLiteral("updateFeedURL"), server.url(QStringLiteral("/feed")).toString());
        UpdateChecker updater(*m_settings, QStringLiteral("0.1.0"));
        auto item = std::make_unique<CheckForUpdatesViewModel>(&updater);
        QSignalSpy changed(item.get(), &CheckForUpdatesViewModel::canCheckForUpdatesChanged);
        updater.checkForUpdates(); // queues a second refresh
        item.reset();
        rc::test::drainEvents();
        QCOMPARE(changed.count(), 0);
    }

    void automaticChecksRunAtStartAndThenDaily()
    {
        LocalHttpServer server;
        server.respondWith(200, kNewerFeed);
        m_settings->setValue(QStringLiteral("updateFeedURL"), server.url(QStringLiteral("/feed")).toString());
        FakeClock clock;
        UpdateChecker updater(*m_settings, QStringLiteral("0.1.0"), clock);
        QSignalSpy finished(&updater, &UpdateChecker::checkFinished);
        QVERIFY(updater.automaticallyChecksForUpdates());

        updater.start();
        QVERIFY(!updater.canCheckForUpdates());
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(!finished.at(0).at(0).value<UpdateCheckResult>().userInitiated);

        clock.advance(23h);
        QVERIFY(updater.canCheckForUpdates());
        // The fake clock runs the event loop as it moves, and a local
        // server answers within it: held, the check is still under way
        // when the test looks.
        server.holdResponses(true);
        clock.advance(1h);
        QVERIFY(!updater.canCheckForUpdates());
        QTRY_COMPARE(server.requests().size(), 2);
        server.release();
        QTRY_COMPARE(finished.count(), 2);
        QCOMPARE(server.requests().size(), 2);

        updater.setAutomaticallyChecksForUpdates(false);
        clock.advance(48h);
        QVERIFY(updater.canCheckForUpdates());
    }

    void switchedOffTheUpdaterChecksOnlyWhenAsked()
    {
        LocalHttpServer server;
        m_settings->setValue(QStringLiteral("updateFeedURL"), server.url(QStringLiteral("/feed")).toString());
        FakeClock clock;
        UpdateChecker updater(*m_settings, QStringLiteral("0.1.0"), clock);
        updater.setAutomaticallyChecksForUpdates(false);
        QCOMPARE(m_settings->value(QStringLiteral("automaticallyChecksForUpdates")), QVariant(false));

        updater.start();
        QVERIFY(updater.canCheckForUpdates());
        QCOMPARE(clock.pendingSleepers(), 0);

        // Switching on waits one interval; it does not check at once.
        updater.setAutomaticallyChecksForUpdates(true);
        QVERIFY(updater.canCheckForUpdates());
        server.holdResponses(true);
        clock.advance(24h);
        QVERIFY(!updater.canCheckForUpdates());
        QTRY_COMPARE(server.requests().size(), 1);
    }

private:
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<UserDefaults> m_settings;
};

Q_DECLARE_METATYPE(rc::UpdateCheckResult)

QTEST_GUILESS_MAIN(TestUpdateChecker)
#include "tst_updatechecker.moc"
