#include "ShellFakes.h"

#include "appservices/AppPreferences.h"
#include "shell/AuthenticatedContentView.h"
#include "shell/ContentView.h"
#include "ui/FullScreenPanel.h"
#include "ui/KeyboardNavigableList.h"
#include "support/FakeClock.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>

using namespace rc;
using rc::test::ManualStartupSource;
using rc::test::RecordingPageModel;
using Phase = StartupScreenSource::Phase;

// A widget of the window that notes each key it receives.
class KeyTaker : public QWidget
{
    Q_OBJECT
public:
    explicit KeyTaker(QWidget *parent = nullptr) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
    QList<int> received;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        received.append(event->key());
        event->accept();
    }
};

// A widget whose class name says it handles its own arrows.
class ArrowFocusTaker final : public KeyTaker
{
    Q_OBJECT
public:
    using KeyTaker::KeyTaker;
};

class LineTaker final : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;
    QList<int> received;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        received.append(event->key());
        QLineEdit::keyPressEvent(event);
    }
};

namespace {

QString textOf(int key)
{
    if (key == Qt::Key_Space)
        return QStringLiteral(" ");
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return QString(QChar('0' + (key - Qt::Key_0)));
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return QString(QChar('a' + (key - Qt::Key_A)));
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return QStringLiteral("\r");
    return {};
}

} // namespace


class TestKeyRouting : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TestEnvironment> m_env;
    test::FakeClock m_clock;
    std::unique_ptr<ManualStartupSource> m_source;
    std::unique_ptr<ContentView> m_window;
    QStringList m_calls;
    std::array<RecordingPageModel *, 3> m_models{};

    AuthenticatedContentView &content() { return *m_window->content(); }

    // Lays the focus widgets over every page's screen.
    void buildWindow()
    {
        auto services = test::recordingPageServices(m_calls, m_models, m_clock);
        services.makeScreen = [this](PageTab page, KeyboardSectionRoutable &) -> QWidget * {
            auto *screen = new QWidget;
            auto *column = new QVBoxLayout(screen);
            auto *plain = new KeyTaker(screen);
            auto *line = new LineTaker(screen);
            auto *arrows = new ArrowFocusTaker(screen);
            column->addWidget(plain);
            column->addWidget(line);
            column->addWidget(arrows);
            screen->setProperty("page", int(page));
            m_takers[int(page)] = {plain, line, arrows};
            return screen;
        };
        m_window = std::make_unique<ContentView>(*m_source, AppPreferences::shared(), std::move(services));
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    struct Takers {
        KeyTaker *plain = nullptr;
        LineTaker *line = nullptr;
        ArrowFocusTaker *arrows = nullptr;
    };
    std::array<Takers, 3> m_takers{};

    // Sends the key to the window the way the desktop does; true when the
    // window's widgets got it.
    bool press(int key, Qt::KeyboardModifiers modifiers, QWidget *focus)
    {
        const auto reached = [&] {
            if (auto *line = dynamic_cast<LineTaker *>(focus))
                return line->received.size();
            return static_cast<KeyTaker *>(focus)->received.size();
        };
        const qsizetype before = reached();
        QKeyEvent event(QEvent::KeyPress, key, modifiers, textOf(key));
        QCoreApplication::sendEvent(m_window->windowHandle(), &event);
        test::drainEvents();
        return reached() > before;
    }

    void release(int key, bool autoRepeat)
    {
        QKeyEvent event(QEvent::KeyRelease, key, Qt::NoModifier, textOf(key), autoRepeat);
        QCoreApplication::sendEvent(m_window->windowHandle(), &event);
    }

private slots:
    void initTestCase() { m_env = std::make_unique<test::TestEnvironment>(); }

    void init()
    {
        m_calls.clear();
        m_source = std::make_unique<ManualStartupSource>();
        AppPreferences::shared().setIsPreviewSectionHidden(false);
    }

    void cleanup()
    {
        m_window.reset();
        m_source.reset();
    }

    // (key, modifiers, page, focus) -> (the model's call, consumed).
    void eachKeyGoesWhereItsRuleSays_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("setup"); // declines, candidate, media, hidden, starting
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("consumed");

        const int none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier,
                  alt = Qt::AltModifier, meta = Qt::MetaModifier, keypad = Qt::KeypadModifier;
        const QString plain = QStringLiteral("plain"), line = QStringLiteral("line"),
                      arrows = QStringLiteral("arrows");
        auto row = [](const char *name, int key, int modifiers, int page, const QString &focus, const char *setup,
                      const char *call, bool consumed) {
            QTest::newRow(name) << key << modifiers << page << focus << QString::fromLatin1(setup)
                                << QString::fromLatin1(call) << consumed;
        };
        row("down, page 1", Qt::Key_Down, none, 0, plain, "", "arrow:1:0", true);
        row("shift up extends", Qt::Key_Up, shift, 1, plain, "", "arrow:0:1", true);
        row("left from the numeric pad", Qt::Key_Left, keypad, 2, plain, "", "arrow:2:0", true);
        row("right declined goes on", Qt::Key_Right, none, 0, plain, "declines", "arrow:3:0", false);
        row("ctrl down passes", Qt::Key_Down, ctrl, 0, plain, "", "", false);
        row("alt down passes", Qt::Key_Down, alt, 0, plain, "", "", false);
        row("meta down passes", Qt::Key_Down, meta, 0, plain, "", "", false);
        row("down in a text field", Qt::Key_Down, none, 0, line, "", "", false);
        row("down where the focus owns arrows", Qt::Key_Down, none, 0, arrows, "", "", false);
        row("down in a list that keeps its arrows", Qt::Key_Down, none, 0, plain, "keeps", "", false);
        row("up in a list that keeps its arrows", Qt::Key_Up, none, 1, plain, "keeps", "", false);
        row("space in a list that keeps its arrows", Qt::Key_Space, none, 1, plain, "keeps", "space", true);
        row("space plays", Qt::Key_Space, none, 1, plain, "", "space", true);
        row("space declined goes on", Qt::Key_Space, none, 1, plain, "declines", "space", false);
        row("shift space passes", Qt::Key_Space, shift, 1, plain, "", "", false);
        row("keypad space passes", Qt::Key_Space, keypad, 1, plain, "", "", false);
        row("space with the preview hidden", Qt::Key_Space, none, 1, plain, "hidden", "", false);
        row("space in a text field", Qt::Key_Space, none, 1, line, "", "", false);
        row("return opens full screen", Qt::Key_Return, none, 1, plain, "candidate", "fullscreen:page2", true);
        row("enter on the numeric pad", Qt::Key_Enter, keypad, 2, plain, "candidate", "fullscreen:page3", true);
        row("return page 1", Qt::Key_Return, none, 0, plain, "candidate", "fullscreen:page1", true);
        row("ctrl return passes", Qt::Key_Return, ctrl, 1, plain, "candidate", "", false);
        row("return without a file", Qt::Key_Return, none, 1, plain, "", "", false);
        row("return with the preview hidden", Qt::Key_Return, none, 1, plain, "candidate hidden", "", false);
        row("ctrl a on page 3 media", Qt::Key_A, ctrl, 2, plain, "media", "selectAll", true);
        row("ctrl shift a on page 3 media", Qt::Key_A, ctrl | shift, 2, plain, "media", "selectAll", true);
        row("ctrl a on page 3 elsewhere", Qt::Key_A, ctrl, 2, plain, "", "", false);
        row("ctrl a on page 2", Qt::Key_A, ctrl, 1, plain, "media", "", false);
        row("ctrl a in a text field", Qt::Key_A, ctrl, 2, line, "media", "", false);
        row("v toggles the preview", Qt::Key_V, none, 0, plain, "", "preview", true);
        row("p toggles the preview", Qt::Key_P, none, 2, plain, "", "preview", true);
        row("shift v passes", Qt::Key_V, shift, 0, plain, "", "", false);
        row("v in a text field", Qt::Key_V, none, 0, line, "", "", false);
        row("2 switches to page 2", Qt::Key_2, none, 0, plain, "", "page:page2", true);
        row("3 from the numeric pad", Qt::Key_3, keypad, 0, plain, "", "page:page3", true);
        row("1 on page 1", Qt::Key_1, none, 0, plain, "", "", true);
        row("ctrl 2 passes", Qt::Key_2, ctrl, 0, plain, "", "", false);
        row("4 has no page", Qt::Key_4, none, 0, plain, "", "", false);
        row("2 while starting", Qt::Key_2, none, 0, plain, "starting", "", false);
        row("2 in a text field", Qt::Key_2, none, 0, line, "", "", false);
    }

    void eachKeyGoesWhereItsRuleSays()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, page);
        QFETCH(QString, focus);
        QFETCH(QString, setup);
        QFETCH(QString, call);
        QFETCH(bool, consumed);

        buildWindow();
        m_source->setPhase(Phase::ready);
        content().selectPageIfReady(PageTab(page));
        if (setup.contains(QLatin1String("starting")))
            m_source->setPhase(Phase::loading);
        RecordingPageModel &model = *m_models[page];
        model.acceptsKeys = !setup.contains(QLatin1String("declines"));
        model.candidate = setup.contains(QLatin1String("candidate"));
        model.mediaSection = setup.contains(QLatin1String("media"));
        AppPreferences &preferences = AppPreferences::shared();
        preferences.setIsPreviewSectionHidden(setup.contains(QLatin1String("hidden")));
        const bool hiddenBefore = preferences.isPreviewSectionHidden();

        const Takers &takers = m_takers[page];
        QWidget *target = focus == QLatin1String("line")     ? static_cast<QWidget *>(takers.line)
                          : focus == QLatin1String("arrows") ? static_cast<QWidget *>(takers.arrows)
                                                              : static_cast<QWidget *>(takers.plain);
        if (setup.contains(QLatin1String("keeps")))
            keepArrowKeys(target);
        target->setFocus();
        QCOMPARE(QApplication::focusWidget(), target);
        m_calls.clear();

        const bool reached = press(key, Qt::KeyboardModifiers(modifiers), target);

        QStringList calls = m_calls.filter(QRegularExpression(QStringLiteral("^(arrow|space|fullscreen|selectAll)")));
        if (preferences.isPreviewSectionHidden() != hiddenBefore)
            calls.append(QStringLiteral("preview"));
        if (content().selectedPage() != PageTab(page))
            calls.append(QStringLiteral("page:") + pageTabText(content().selectedPage()));
        QCOMPARE(calls, call.isEmpty() ? QStringList() : QStringList{call});
        QCOMPARE(!reached, consumed);
    }

    // Nothing is taken while another window is active: a full-screen viewer
    // keeps its keys.
    void aFullScreenPanelKeepsItsKeys()
    {
        buildWindow();
        m_source->setPhase(Phase::ready);
        FullScreenPanel panel;
        auto *viewer = new KeyTaker(&panel);
        panel.presentOn(nullptr);
        QVERIFY(QTest::qWaitForWindowActive(&panel));
        viewer->setFocus();
        m_calls.clear();
        QKeyEvent event(QEvent::KeyPress, Qt::Key_2, Qt::NoModifier, QStringLiteral("2"));
        QCoreApplication::sendEvent(m_window->windowHandle(), &event);
        QCOMPARE(content().selectedPage(), PageTab::page1);
        QVERIFY(m_calls.filter(QRegularExpression(QStringLiteral("^(arrow|space|fullscreen|selectAll)"))).isEmpty());
    }

    // Releasing up or down settles the visible page's navigators 50 ms
    // later; a release that an auto-repeat sends, or of left or right,
    // settles nothing.
    void releasingTheArrowSettlesTheNavigation_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("autoRepeat");
        QTest::addColumn<bool>("settles");
        QTest::newRow("down released") << int(Qt::Key_Down) << false << true;
        QTest::newRow("up released") << int(Qt::Key_Up) << false << true;
        QTest::newRow("down auto-repeated") << int(Qt::Key_Down) << true << false;
        QTest::newRow("left released") << int(Qt::Key_Left) << false << false;
    }

    void releasingTheArrowSettlesTheNavigation()
    {
        QFETCH(int, key);
        QFETCH(bool, autoRepeat);
        QFETCH(bool, settles);
        buildWindow();
        m_source->setPhase(Phase::ready);
        m_takers[0].plain->setFocus();
        RecordingPageModel &model = *m_models[0];
        QVERIFY(press(Qt::Key_Down, Qt::NoModifier, m_takers[0].plain) == false);
        QVERIFY(model.navigator.isNavigating());
        m_calls.clear();

        release(key, autoRepeat);
        QCOMPARE(model.navigator.isNavigating(), !settles);
        QCOMPARE(model.navigator.isSettlePending(), settles);
        m_clock.advance(std::chrono::milliseconds(49));
        QVERIFY(m_calls.filter(QStringLiteral("settled")).isEmpty());
        m_clock.advance(std::chrono::milliseconds(1));
        test::drainEvents();
        QCOMPARE(m_calls.filter(QStringLiteral("settled")),
                 settles ? QStringList{QStringLiteral("settled:a")} : QStringList());
    }

    // A new press during the wait moves the focus on: the old item does not
    // settle.
    void aFocusThatMovedOnDoesNotSettle()
    {
        buildWindow();
        m_source->setPhase(Phase::ready);
        m_takers[0].plain->setFocus();
        RecordingPageModel &model = *m_models[0];
        press(Qt::Key_Down, Qt::NoModifier, m_takers[0].plain);
        release(Qt::Key_Down, false);
        press(Qt::Key_Down, Qt::NoModifier, m_takers[0].plain);
        m_clock.advance(std::chrono::milliseconds(60));
        test::drainEvents();
        QVERIFY(m_calls.filter(QStringLiteral("settled")).isEmpty());
        QCOMPARE(model.navigator.focusedId(), QStringLiteral("b"));
        release(Qt::Key_Down, false);
        m_clock.advance(std::chrono::milliseconds(50));
        test::drainEvents();
        QCOMPARE(m_calls.filter(QStringLiteral("settled")), QStringList{QStringLiteral("settled:b")});
    }
};

QTEST_MAIN(TestKeyRouting)
#include "tst_keyrouting.moc"
