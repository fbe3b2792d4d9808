// The main window over the real start-up bootstrap (on fake restore
// services): what the bootstrap publishes is what the start-up screen shows,
// and its phase decides when the pages appear.

#include "ShellFakes.h"
#include "bootstrap/BootstrapTestRun.h"

#include "appservices/AppPreferences.h"
#include "shell/AuthenticatedContentView.h"
#include "shell/BootstrapScreenSource.h"
#include "shell/ContentView.h"
#include "shell/SegmentedTabBar.h"
#include "shell/StartupScreen.h"

#include <QPushButton>
#include <QtTest>

using namespace rc;
using Phase = StartupBootstrapPhase;

class TestBootstrapScreen : public QObject
{
    Q_OBJECT

    QStringList m_calls;
    std::array<test::RecordingPageModel *, 3> m_models{};

    std::unique_ptr<ContentView> openWindow(BootstrapScreenSource &source)
    {
        auto window = std::make_unique<ContentView>(source, AppPreferences::shared(),
                                                    test::recordingPageServices(m_calls, m_models));
        window->resize(1000, 700);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return nullptr;
        return window;
    }

private slots:
    void init() { m_calls.clear(); }

    // Showing the window starts the restore; its steps appear on the
    // start-up screen, which stays while the restore is only partly ready;
    // once it is ready the page switcher comes on over page 1.
    void theWindowFollowsTheBootstrapToThePages()
    {
        test::BootstrapTestRun run;
        run.services.hanging.insert(QStringLiteral("folderAnalyses"));
        BootstrapScreenSource source(*run.manager);
        const auto window = openWindow(source);
        QVERIFY(window);
        AuthenticatedContentView &content = *window->content();
        QVERIFY(run.manager->phase() != Phase::idle);
        QVERIFY(source.hasBootstrapTask());

        QVERIFY(run.runUntil([&] { return run.manager->phase() == Phase::partiallyReady; }));
        QVERIFY(!content.isShowingPages());
        QVERIFY(!content.pageSwitcher()->isEnabled());
        StartupScreen &screen = *content.startupScreen();
        QCOMPARE(screen.shownMessage(), run.manager->message());
        QCOMPARE(screen.percentageText(), QStringLiteral("%1%").arg(qRound(run.manager->progress() * 100)));
        QVERIFY(screen.isDetailBoxShown());

        run.services.release(QStringLiteral("folderAnalyses"));
        QVERIFY(run.runToOutcome());
        QCOMPARE(run.manager->phase(), Phase::ready);
        QVERIFY(content.isShowingPages());
        QVERIFY(content.pageSwitcher()->isEnabled());
        QCOMPARE(m_calls.filter(QStringLiteral("built:")), QStringList{QStringLiteral("built:page1")});
    }

    // The bootstrap lets go of a failed run only after it has published the
    // failure: the retry button comes on once it has, and starts a new run.
    void aFailedRestoreOffersItsRetryOnceTheRunHasEnded()
    {
        test::BootstrapTestRun run;
        run.services.mediaRestored = false;
        BootstrapScreenSource source(*run.manager);
        const auto window = openWindow(source);
        QVERIFY(window);
        StartupScreen &screen = *window->content()->startupScreen();
        QVERIFY(run.runToOutcome());
        QCOMPARE(run.manager->phase(), Phase::failed);
        QVERIFY(screen.isShowingFailure());
        QCOMPARE(screen.shownMessage(), *run.manager->failureMessage());
        QTRY_VERIFY(screen.isRetryEnabled());

        run.services.mediaRestored = true;
        auto *retry = screen.findChild<QPushButton *>();
        QVERIFY(retry);
        retry->click();
        QVERIFY(run.manager->hasRunInProgress());
        QVERIFY(!screen.isShowingFailure());
        QVERIFY(run.runToOutcome());
        QCOMPARE(run.manager->phase(), Phase::ready);
        QVERIFY(window->content()->isShowingPages());
    }

    // The factory reset's cancel reaches the bootstrap: the screen is back
    // at its preparing state with no run attached.
    void cancellingReturnsTheScreenToIdle()
    {
        test::BootstrapTestRun run;
        run.services.hanging.insert(QStringLiteral("monitored"));
        BootstrapScreenSource source(*run.manager);
        const auto window = openWindow(source);
        QVERIFY(window);
        QVERIFY(source.hasBootstrapTask());
        source.cancel();
        QCOMPARE(source.phase(), StartupScreenSource::Phase::idle);
        QVERIFY(!source.hasBootstrapTask());
        QCOMPARE(window->content()->startupScreen()->percentageText(), QStringLiteral("0%"));
        QVERIFY(!window->content()->isShowingPages());
    }
};

QTEST_MAIN(TestBootstrapScreen)
#include "tst_bootstrapscreen.moc"
