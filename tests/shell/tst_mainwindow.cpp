#include "ShellFakes.h"

#include "appservices/AppMenuCommandBus.h"
#include "appservices/AppPreferences.h"
#include "appservices/AppSettings.h"
#include "core/Localizable.h"
#include "shell/AuthenticatedContentView.h"
#include "shell/ContentView.h"
#include "shell/MenuCommands.h"
#include "shell/PlaceholderPage.h"
#include "shell/SegmentedTabBar.h"
#include "shell/StartupScreen.h"
#include "support/FakeClock.h"
#include "ui/ShellColors.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

using namespace rc;
using rc::test::ManualStartupSource;
using rc::test::RecordingPageModel;
using Phase = StartupScreenSource::Phase;

namespace {

// How much of the image is (nearly) the colour.
double shareOf(const QImage &image, const QColor &colour)
{
    qint64 hits = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) < 6 && qAbs(c.green() - colour.green()) < 6 &&
                qAbs(c.blue() - colour.blue()) < 6)
                ++hits;
        }
    return double(hits) / ((image.height() / 4 + 1) * (image.width() / 4 + 1));
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TestEnvironment> m_env;
    ManualStartupSource *m_source = nullptr;
    ContentView *m_window = nullptr;
    QStringList m_calls;
    std::array<RecordingPageModel *, 3> m_models{};
    PageTab m_pageAtPicker = PageTab::page1;
    QString m_pickerMessage;

    AuthenticatedContentView &content() { return *m_window->content(); }

private slots:
    void initTestCase() { m_env = std::make_unique<test::TestEnvironment>(); }

    void init()
    {
        m_calls.clear();
        AppPreferences::shared().setUiTextSize(UITextSize::small);
        m_source = new ManualStartupSource;
        m_window = new ContentView(*m_source, AppPreferences::shared(), test::recordingPageServices(m_calls, m_models));
        m_window->resize(1000, 700);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void cleanup()
    {
        delete m_window;
        delete m_source;
    }

    // The offscreen window is drawn: first the start-up screen with its
    // ring and text, then, once the restore is ready, page 1's screen.
    void theStartupScreenAndThenThePagesAreDrawn()
    {
        QCOMPARE(m_source->starts, 1);
        QVERIFY(!content().isShowingPages());
        QVERIFY(!content().pageSwitcher()->isEnabled());
        m_source->report(0.4, QStringLiteral("미디어 폴더 복원 중..."), {QStringLiteral("초기화 시작")});
        QCOMPARE(content().startupScreen()->percentageText(), QStringLiteral("40%"));
        QVERIFY(content().startupScreen()->isDetailBoxShown());
        QImage shot = m_window->grab().toImage();
        QVERIFY2(shareOf(shot, QColor(31, 31, 31)) > 0.5, "the start-up screen's grey fills the window");
        QCOMPARE(shareOf(shot, test::colourOf(PageTab::page1)), 0.0);

        // Partly ready still shows the start-up screen.
        m_source->setPhase(Phase::partiallyReady);
        QVERIFY(!content().isShowingPages());
        QVERIFY(!m_calls.contains(QStringLiteral("built:page1")));

        m_source->setPhase(Phase::ready);
        QVERIFY(content().isShowingPages());
        QVERIFY(content().pageSwitcher()->isEnabled());
        shot = m_window->grab().toImage();
        QVERIFY2(shareOf(shot, test::colourOf(PageTab::page1)) > 0.5, "page 1's screen fills the window");
        QCOMPARE(m_calls.filter(QStringLiteral("built:")), QStringList{QStringLiteral("built:page1")});
    }

    // What the restore published before the window was shown is in the
    // window's first frame, its texts laid out: the start-up screen fills
    // its labels only once it is shown, and not a frame later.
    void theFirstFrameDrawsWhatWasPublishedBeforeIt()
    {
        // Under way already: showing the window publishes nothing new.
        ManualStartupSource source;
        source.setPhase(Phase::loading);
        source.report(0.4, QStringLiteral("Loading media folders..."), {QStringLiteral("초기화 시작")});
        QStringList calls;
        std::array<RecordingPageModel *, 3> models{};
        ContentView window(source, AppPreferences::shared(), test::recordingPageServices(calls, models));
        window.resize(1000, 700);
        struct Drawn {
            QStringList texts;
            bool detailsShown = false;
            bool messageLaidOut = false;
        };
        std::optional<Drawn> drawn;
        connect(&window, &ContentView::firstPainted, &window, [&] {
            StartupScreen &screen = *window.content()->startupScreen();
            Drawn seen;
            for (QLabel *label : screen.findChildren<QLabel *>()) {
                if (!label->isVisible())
                    continue;
                seen.texts.append(label->text());
                if (label->text() == source.message())
                    seen.messageLaidOut = label->width() > 0 && label->height() >= label->heightForWidth(label->width());
            }
            seen.detailsShown = screen.isDetailBoxShown();
            drawn = seen;
        });
        window.show();
        QTRY_VERIFY(drawn.has_value());
        QVERIFY2(drawn->texts.contains(localized(QStringLiteral("앱 데이터 복원 중"))), qPrintable(drawn->texts.join(u'|')));
        QVERIFY2(drawn->texts.contains(source.message()), qPrintable(drawn->texts.join(u'|')));
        QVERIFY2(drawn->texts.contains(QStringLiteral("40%")), qPrintable(drawn->texts.join(u'|')));
        QVERIFY2(drawn->texts.contains(QStringLiteral("\u2022 ") + localized(QStringLiteral("초기화 시작"))),
                 qPrintable(drawn->texts.join(u'|')));
        QVERIFY(drawn->detailsShown);
        QVERIFY(drawn->messageLaidOut);
    }

    // The step list is a card of its own grey with rounded corners on the
    // screen's grey, and the card is under the text also where a long list
    // has scrolled.
    void theDetailBoxIsARoundedCard_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<double>("scrolled");
        QTest::newRow("two steps") << 2 << 0.0;
        QTest::newRow("a long list at its start") << 30 << 0.0;
        QTest::newRow("a long list half way") << 30 << 0.5;
        QTest::newRow("a long list at its end") << 30 << 1.0;
    }
    void theDetailBoxIsARoundedCard()
    {
        QFETCH(int, lines);
        QFETCH(double, scrolled);
        QStringList steps;
        for (int i = 0; i < lines; ++i)
            steps << QStringLiteral("Step %1").arg(i);
        m_source->report(0.2, QStringLiteral("준비 중..."), steps);
        auto *box = content().startupScreen()->findChild<QScrollArea *>(QStringLiteral("startupDetails"));
        QVERIFY(box && box->isVisible());
        QScrollBar *bar = box->verticalScrollBar();
        if (lines > 10)
            QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(int(bar->maximum() * scrolled));
        const QImage shot = m_window->grab().toImage();
        const QRect at(box->mapTo(m_window, QPoint()), box->size());
        const QColor card = shellcolors::grey(0.16), screen = shellcolors::grey(0.12);
        const int middle = at.center().y();
        QCOMPARE(shot.pixelColor(at.left() - 1, middle), screen);
        QCOMPARE(shot.pixelColor(at.left() + 1, middle), card);
        QCOMPARE(shot.pixelColor(at.center().x() + 100, middle), card);
        QCOMPARE(shot.pixelColor(at.center().x() + 100, at.bottom()), card);
        QCOMPARE(shot.pixelColor(at.center().x(), at.top()), card);
        if (bar->maximum() == 0) {
            QVERIFY(shot.pixelColor(at.topLeft()) != card);
            QVERIFY(shot.pixelColor(at.bottomLeft()) != card);
        }
    }

    void theDetailBoxIsAbsentWithoutDetailLines()
    {
        m_source->report(0.1, QStringLiteral("준비 중..."), {});
        QVERIFY(!content().startupScreen()->isDetailBoxShown());
    }

    // A step text longer than the text column wraps within its 420 points
    // and is given the height of all its lines, in both states.
    void aLongMessageKeepsEveryLine_data()
    {
        QTest::addColumn<Phase>("phase");
        QTest::newRow("loading") << Phase::loading;
        QTest::newRow("failed") << Phase::failed;
    }

    void aLongMessageKeepsEveryLine()
    {
        QFETCH(Phase, phase);
        const QString text = QStringLiteral("Preparing stores ... ").repeated(8);
        m_source->report(0.4, text, {QStringLiteral("초기화 시작")}, false);
        m_source->setPhase(phase);
        QLabel *label = nullptr;
        for (QLabel *candidate : content().startupScreen()->findChildren<QLabel *>())
            if (candidate->text() == text && candidate->isVisible())
                label = candidate;
        QVERIFY(label);
        QTRY_VERIFY(label->width() > 0);
        QVERIFY(label->width() <= 420);
        const int lines = label->heightForWidth(label->width()) / label->fontMetrics().lineSpacing();
        QVERIFY2(lines >= 2, "the text wraps");
        QTRY_VERIFY(label->height() >= label->heightForWidth(label->width()));
    }

    void aFailureShowsItsMessageAndARetryOnlyWithoutARun_data()
    {
        QTest::addColumn<bool>("running");
        QTest::newRow("run still attached") << true;
        QTest::newRow("no run") << false;
    }

    void aFailureShowsItsMessageAndARetryOnlyWithoutARun()
    {
        QFETCH(bool, running);
        m_source->report(0.3, QStringLiteral("복원 시간이 초과되었습니다."), {QStringLiteral("복원 타임아웃")}, running);
        m_source->setPhase(Phase::failed);
        StartupScreen &screen = *content().startupScreen();
        QVERIFY(screen.isShowingFailure());
        QCOMPARE(screen.shownMessage(), QStringLiteral("복원 시간이 초과되었습니다."));
        QCOMPARE(screen.isRetryEnabled(), !running);
    }

    // Every page command of the menu reaches its page, once the restore is
    // ready; before, it is dropped, not queued.
    void theMenuCommandsReachEachPage()
    {
        auto &bus = AppMenuCommandBus::shared();
        MenuCommands menus(*m_window->menuBar(), AppPreferences::shared(), AppMenuCommandBus::shared(), nullptr, {});
        emit bus.selectPage2();
        menus.action(QStringLiteral("menu_view_page3"))->trigger();
        QCOMPARE(content().selectedPage(), PageTab::page1);

        m_source->setPhase(Phase::ready);
        QCOMPARE(content().selectedPage(), PageTab::page1);
        m_calls.clear();
        menus.action(QStringLiteral("menu_view_page2"))->trigger();
        QCOMPARE(content().selectedPage(), PageTab::page2);
        QCOMPARE(m_calls.filter(QRegularExpression(QStringLiteral("^(gate|built|cancel|leave)"))),
                 (QStringList{QStringLiteral("gate:page2"), QStringLiteral("built:page2")}));
        QVERIFY(shareOf(m_window->grab().toImage(), test::colourOf(PageTab::page2)) > 0.5);

        m_calls.clear();
        emit bus.selectPage3();
        QCOMPARE(content().selectedPage(), PageTab::page3);
        QCOMPARE(m_calls.filter(QRegularExpression(QStringLiteral("^(gate|built|cancel|leave)"))),
                 (QStringList{QStringLiteral("cancelPreloading"), QStringLiteral("gate:page3"),
                              QStringLiteral("built:page3")}));

        // Back to page 1: no gate, nothing rebuilt, the other screens kept;
        // page 3, left, stops its work.
        QWidget *page2Screen = content().pageScreen(PageTab::page2);
        m_calls.clear();
        menus.action(QStringLiteral("menu_view_page1"))->trigger();
        QCOMPARE(content().selectedPage(), PageTab::page1);
        QCOMPARE(m_calls.filter(QRegularExpression(QStringLiteral("^(gate|built|cancel|leave)"))),
                 QStringList{QStringLiteral("leave:page3")});
        QCOMPARE(content().pageScreen(PageTab::page2), page2Screen);
        QCOMPARE(content().createdPages().size(), 3);
        m_calls.clear();
        emit bus.selectPage2();
        QCOMPARE(m_calls.filter(QRegularExpression(QStringLiteral("^(gate|built|cancel|leave)"))),
                 QStringList{QStringLiteral("gate:page2")});
    }

    // The library commands reach page 1's screen while it is shown; sent
    // while another page shows, they are lost.
    void theLibraryCommandsReachPage1WhileItShows()
    {
        delete m_window;
        auto services = test::recordingPageServices(m_calls, m_models);
        services.makeScreen = placeholderShellPageServices(&AppMenuCommandBus::shared()).makeScreen;
        m_window = new ContentView(*m_source, AppPreferences::shared(), std::move(services));
        m_window->show();
        m_source->setPhase(Phase::ready);
        auto *page1 = qobject_cast<PlaceholderPageScreen *>(content().pageScreen(PageTab::page1));
        QVERIFY(page1);
        QSignalSpy received(page1, &PlaceholderPageScreen::menuCommandReceived);
        MenuCommands menus(*m_window->menuBar(), AppPreferences::shared(), AppMenuCommandBus::shared(), nullptr, {});
        menus.action(QStringLiteral("menu_add_library"))->trigger();
        menus.action(QStringLiteral("menu_quick_scan"))->trigger();
        menus.action(QStringLiteral("menu_open_media_management"))->trigger();
        QCOMPARE(received.size(), 3);
        QCOMPARE(received.at(2).at(0).toString(), QStringLiteral("openMediaManagement"));
        emit AppMenuCommandBus::shared().selectPage2();
        menus.action(QStringLiteral("menu_add_library"))->trigger();
        emit AppMenuCommandBus::shared().selectPage1();
        QCOMPARE(received.size(), 3);
        menus.action(QStringLiteral("menu_add_library"))->trigger();
        QCOMPARE(received.size(), 4);
        QCOMPARE(received.at(3).at(0).toString(), QStringLiteral("addLibrary"));
    }

    void theSwitcherSelectsPagesOnlyWhenReady()
    {
        auto *segment = content().pageSwitcher()->findChild<QToolButton *>(QStringLiteral("segment_page3"));
        QVERIFY(segment);
        emit content().pageSwitcher()->pageRequested(PageTab::page3);
        QCOMPARE(content().selectedPage(), PageTab::page1);
        m_source->setPhase(Phase::ready);
        segment->click();
        QCOMPARE(content().selectedPage(), PageTab::page3);
        QVERIFY(segment->isChecked());
    }

    // Each page change is recorded once; choosing the shown page again
    // records nothing.
    void eachOpenedPageIsRecordedOnce()
    {
        delete m_window;
        QStringList viewed;
        auto services = test::recordingPageServices(m_calls, m_models);
        services.pageViewed = [&viewed](PageTab page) { viewed.append(pageTabText(page)); };
        m_window = new ContentView(*m_source, AppPreferences::shared(), std::move(services));
        m_window->show();
        m_source->setPhase(Phase::ready);
        emit AppMenuCommandBus::shared().selectPage2();
        emit AppMenuCommandBus::shared().selectPage2();
        emit AppMenuCommandBus::shared().selectPage3();
        emit AppMenuCommandBus::shared().selectPage1();
        QCOMPARE(viewed, (QStringList{QStringLiteral("page2"), QStringLiteral("page3"), QStringLiteral("page1")}));
    }

    // Leaving ready shows the start-up screen again; the pages built stay.
    void theStartupScreenComesBackWhenThePhaseLeavesReady()
    {
        m_source->setPhase(Phase::ready);
        emit AppMenuCommandBus::shared().selectPage2();
        m_source->setPhase(Phase::loading);
        QVERIFY(!content().isShowingPages());
        m_source->setPhase(Phase::ready);
        QCOMPARE(content().selectedPage(), PageTab::page2);
        QCOMPARE(m_calls.filter(QStringLiteral("built:")).size(), 2);
    }

    void addingAMediaFolderFromTheMenuOpensPage2ThenThePicker_data()
    {
        QTest::addColumn<QStringList>("picked");
        QTest::addColumn<QStringList>("expectedCalls");
        QTest::newRow("cancelled") << QStringList() << QStringList{QStringLiteral("picker")};
        QTest::newRow("two folders") << QStringList{QStringLiteral("/a"), QStringLiteral("/b")}
                                     << QStringList{QStringLiteral("picker"), QStringLiteral("add:/a,/b")};
    }

    void addingAMediaFolderFromTheMenuOpensPage2ThenThePicker()
    {
        QFETCH(QStringList, picked);
        QFETCH(QStringList, expectedCalls);
        delete m_window;
        auto services = test::recordingPageServices(m_calls, m_models);
        services.pickFolders = [this, picked](QString message) -> QCoro::Task<std::optional<QStringList>> {
            // The page changes before the picker opens.
            m_calls.append(QStringLiteral("picker"));
            m_pageAtPicker = content().selectedPage();
            m_pickerMessage = message;
            co_return picked.isEmpty() ? std::nullopt : std::optional<QStringList>(picked);
        };
        m_window = new ContentView(*m_source, AppPreferences::shared(), std::move(services));
        m_window->show();

        emit AppMenuCommandBus::shared().addMediaFolder();
        QVERIFY(m_calls.isEmpty());
        m_source->setPhase(Phase::ready);
        m_calls.clear();
        emit AppMenuCommandBus::shared().addMediaFolder();
        test::drainEvents();
        QCOMPARE(m_calls.filter(QRegularExpression(QStringLiteral("^(picker|add:)"))), expectedCalls);
        QCOMPARE(content().selectedPage(), PageTab::page2);
        QCOMPARE(m_pageAtPicker, PageTab::page2);
        QVERIFY(!m_pickerMessage.isEmpty());
    }

    void thePreviewToggleFollowsThePreference()
    {
        AppPreferences &preferences = AppPreferences::shared();
        preferences.setIsPreviewSectionHidden(false);
        QToolButton *toggle = content().previewToggle();
        QVERIFY(toggle->toolTip().endsWith(QStringLiteral(" - P / V")));
        const QString shown = toggle->toolTip();
        toggle->click();
        QVERIFY(preferences.isPreviewSectionHidden());
        QVERIFY(toggle->toolTip() != shown);
        MenuCommands menus(*m_window->menuBar(), preferences, AppMenuCommandBus::shared(), nullptr, {});
        menus.action(QStringLiteral("menu_toggle_preview"))->trigger();
        QVERIFY(!preferences.isPreviewSectionHidden());
        QCOMPARE(toggle->toolTip(), shown);
    }

    // The window's minimum follows the text size, capped by the screen; at
    // the small size it is half a 1920-pixel screen, so that the window
    // tiles beside another. A first start opens larger, at the default.
    void theMinimumSizeFollowsTheTextSize_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QSize>("initial");
        QTest::newRow("small, a screen 960 wide") << 1.0 << QSize(960, 1050) << QSize(912, 600) << QSize(912, 900);
        QTest::newRow("small, 1920 x 1080") << 1.0 << QSize(1920, 1050) << QSize(960, 600) << QSize(1280, 900);
        QTest::newRow("small, 1440 x 900") << 1.0 << QSize(1440, 900) << QSize(960, 600) << QSize(1280, 855);
        QTest::newRow("large, 1440 x 900") << 18.0 / 13 << QSize(1440, 900) << QSize(1329, 830) << QSize(1368, 855);
        QTest::newRow("medium, 2560 x 1440") << 16.0 / 13 << QSize(2560, 1440) << QSize(1181, 738) << QSize(1575, 1107);
        QTest::newRow("small, 1024 x 600") << 1.0 << QSize(1024, 600) << QSize(960, 570) << QSize(972, 570);
        QTest::newRow("small, no screen") << 1.0 << QSize() << QSize(960, 600) << QSize(1280, 900);
    }

    void theMinimumSizeFollowsTheTextSize()
    {
        QFETCH(double, scale);
        QFETCH(QSize, screen);
        const std::optional<QSize> available = screen.isValid() ? std::optional<QSize>(screen) : std::nullopt;
        QTEST(ContentView::minimumWindowSize(scale, available), "minimum");
        QTEST(ContentView::defaultWindowSize(scale, available), "initial");
    }

    // A smaller text size gives back the room a larger one took: lengths
    // held at the old minimum follow the new one, lengths the user made
    // larger stay, and nothing is left below the new minimum.
    void theWindowFollowsItsMinimumBack_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("oldMinimum");
        QTest::addColumn<QSize>("newMinimum");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("large to medium, held at the minimum")
            << QSize(1772, 1246) << QSize(1772, 1246) << QSize(1575, 1107) << QSize(1575, 1107);
        QTest::newRow("large to small, held at the minimum")
            << QSize(1520, 950) << QSize(1520, 950) << QSize(1280, 900) << QSize(1280, 900);
        QTest::newRow("large to small, one pixel over the minimum")
            << QSize(1521, 951) << QSize(1520, 950) << QSize(1280, 900) << QSize(1280, 900);
        QTest::newRow("large to small, widened by the user")
            << QSize(1580, 950) << QSize(1520, 950) << QSize(1280, 900) << QSize(1580, 900);
        QTest::newRow("small to large grows to the new minimum")
            << QSize(1280, 900) << QSize(1280, 900) << QSize(1520, 950) << QSize(1520, 950);
        QTest::newRow("small to large, already larger")
            << QSize(1590, 990) << QSize(1280, 900) << QSize(1520, 950) << QSize(1590, 990);
    }

    void theWindowFollowsItsMinimumBack()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, oldMinimum);
        QFETCH(QSize, newMinimum);
        QTEST(ContentView::sizeAfterMinimumChange(size, oldMinimum, newMinimum), "expected");
    }

    // Inactive pauses new preloading after 0.5 s; hidden pauses and stops
    // the running jobs at once; active resumes, paused or not.
    void thePreloadingFollowsTheApplicationState_data()
    {
        QTest::addColumn<QList<int>>("states"); // a state, or -ms to let time pass
        QTest::addColumn<QStringList>("expected");
        const int inactive = Qt::ApplicationInactive, active = Qt::ApplicationActive, hidden = Qt::ApplicationHidden;
        QTest::newRow("inactive, then 0.5 s") << QList<int>{inactive, -499, -1} << QStringList{"pause:keep"};
        QTest::newRow("inactive, active within 0.5 s") << QList<int>{inactive, -400, active, -600}
                                                       << QStringList{"resume"};
        QTest::newRow("inactive, then hidden") << QList<int>{inactive, -100, hidden, -600}
                                               << QStringList{"pause:cancel"};
        QTest::newRow("hidden, then active") << QList<int>{hidden, active} << QStringList{"pause:cancel", "resume"};
    }

    void thePreloadingFollowsTheApplicationState()
    {
        QFETCH(QList<int>, states);
        QFETCH(QStringList, expected);
        test::FakeClock clock;
        ContentView window(*m_source, AppPreferences::shared(), test::recordingPageServices(m_calls, m_models), clock);
        m_calls.clear();
        for (int step : states) {
            if (step < 0)
                clock.advance(std::chrono::milliseconds(-step));
            else
                window.handleApplicationStateChange(Qt::ApplicationState(step));
            test::drainEvents();
        }
        QCOMPARE(m_calls, expected);
    }

    // The hosted main window rescales in place when the text size changes.
    void theMainWindowRescalesWithTheTextSize()
    {
        m_source->report(0.2, QStringLiteral("준비 중..."), {QStringLiteral("초기화 시작")});
        auto *details = content().startupScreen()->findChild<QScrollArea *>(QStringLiteral("startupDetails"));
        QVERIFY(details);
        QCOMPARE(details->width(), 420);
        const QSize smallMinimum = m_window->minimumSize();
        AppPreferences::shared().setUiTextSize(UITextSize::large);
        QCOMPARE(details->width(), qRound(420 * 18.0 / 13));
        QVERIFY(m_window->minimumSize().width() >= smallMinimum.width());
        AppPreferences::shared().setUiTextSize(UITextSize::small);
        QCOMPARE(details->width(), 420);
        QCOMPARE(m_window->minimumSize(), smallMinimum);
    }

    // Every text of the main window's tree follows the text size, the ones
    // Qt's font inheritance leaves alone included: the switcher's segments
    // (drawn by a style sheet), the menus (windows of their own, made after
    // the window applied its size) and the start-up screen's captions.
    void everyTextOfTheWindowFollowsTheTextSize_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<double>("factor"); // of the body font
        QTest::newRow("switcher segment") << QStringLiteral("segment_page2") << 1.0;
        QTest::newRow("menu bar") << QStringLiteral("menuBar") << 1.0;
        QTest::newRow("file menu") << QStringLiteral("menu:0") << 1.0;
        QTest::newRow("view menu") << QStringLiteral("menu:2") << 1.0;
        QTest::newRow("start-up caption") << QStringLiteral("startupPercentage") << 10.0 / 13.0;
        QTest::newRow("start-up detail lines") << QStringLiteral("startupDetailLines") << 10.0 / 13.0;
    }

    void everyTextOfTheWindowFollowsTheTextSize()
    {
        QFETCH(QString, which);
        QFETCH(double, factor);
        AppPreferences &preferences = AppPreferences::shared();
        const double body = QApplication::font().pointSizeF();
        std::unique_ptr<MenuCommands> menus;
        const auto widget = [&]() -> QWidget * {
            if (which == QLatin1String("menuBar"))
                return m_window->menuBar();
            if (which.startsWith(QLatin1String("menu:")))
                return m_window->menuBar()->actions().value(which.mid(5).toInt())->menu();
            return m_window->findChild<QWidget *>(which);
        };
        const auto pointSize = [&] { return widget()->font().pointSizeF(); };
        const auto near = [](double a, double b) { return qAbs(a - b) < 0.01; };

        preferences.setUiTextSize(UITextSize::large);
        menus = std::make_unique<MenuCommands>(*m_window->menuBar(), preferences, AppMenuCommandBus::shared(), nullptr,
                                               MenuCommands::Actions{});
        // As the application does once the window has drawn its first frame.
        menus->addItems();
        QVERIFY(widget());
        QVERIFY2(near(pointSize(), body * factor * 18.0 / 13.0), qPrintable(QString::number(pointSize())));
        QTest::qWait(0); // lets a style sheet polish what it draws
        QVERIFY2(near(pointSize(), body * factor * 18.0 / 13.0), qPrintable(QString::number(pointSize())));
        preferences.setUiTextSize(UITextSize::small);
        QVERIFY2(near(pointSize(), body * factor), qPrintable(QString::number(pointSize())));
        preferences.setUiTextSize(UITextSize::medium);
        QVERIFY2(near(pointSize(), body * factor * 16.0 / 13.0), qPrintable(QString::number(pointSize())));
        if (auto *menu = qobject_cast<QMenu *>(widget())) {
            const int mediumHeight = menu->sizeHint().height();
            preferences.setUiTextSize(UITextSize::small);
            QVERIFY(menu->sizeHint().height() < mediumHeight);
        }
    }

    // Settings opens with Ctrl+, whatever the desktop binds.
    void ctrlCommaOpensTheSettings()
    {
        int opened = 0;
        MenuCommands::Actions actions;
        actions.showSettings = [&opened] { ++opened; };
        MenuCommands menus(*m_window->menuBar(), AppPreferences::shared(), AppMenuCommandBus::shared(), nullptr, std::move(actions));
        // The application makes its menus before it shows the window; made
        // after, the bar would stay hidden, and its keys with it.
        m_window->menuBar()->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QTest::keyClick(m_window, Qt::Key_Comma, Qt::ControlModifier);
        QCOMPARE(opened, 1);
        QTest::keyClick(m_window, Qt::Key_Comma);
        QTest::keyClick(m_window, Qt::Key_Period, Qt::ControlModifier);
        QCOMPARE(opened, 1);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
