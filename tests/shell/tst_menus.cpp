// The menus as a Linux desktop has them: File, Edit, View and Help, Quit at
// the end of File and About at the end of Help, an access key on every
// title and item (in Korean too), full screen on F11; the about window
// closes on Escape.

#include "appservices/AppMenuCommandBus.h"
#include "ShellFakes.h"

#include "appservices/AppPreferences.h"
#include "core/Localizable.h"
#include "shell/AboutWindow.h"
#include "shell/ContentView.h"
#include "shell/MenuCommands.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QtTest>

using namespace rc;

namespace {

// The access key of a menu text: the letter after a single '&'.
QChar accessKeyOf(const QString &text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != u'&')
            continue;
        if (text.at(i + 1) != u'&')
            return text.at(i + 1).toUpper();
        ++i;
    }
    return {};
}

} // namespace

class TestMenus : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TestEnvironment> m_env;
    std::unique_ptr<test::ManualStartupSource> m_source;
    std::unique_ptr<ContentView> m_window;
    QStringList m_calls;
    std::array<test::RecordingPageModel *, 3> m_models{};
    QStringList m_actionsRun;

    std::unique_ptr<MenuCommands> m_menus;

    // As the application does, the menus are made before the window shows:
    // made after, the bar would stay hidden, and its keys with it.
    void showWindowWithMenus()
    {
        MenuCommands::Actions actions;
        actions.showAbout = [this] { m_actionsRun.append(QStringLiteral("about")); };
        actions.showSettings = [this] { m_actionsRun.append(QStringLiteral("settings")); };
        actions.quit = [this] { m_actionsRun.append(QStringLiteral("quit")); };
        m_menus = std::make_unique<MenuCommands>(*m_window->menuBar(), AppPreferences::shared(), AppMenuCommandBus::shared(),
                                                 nullptr, actions);
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

private slots:
    void initTestCase() { m_env = std::make_unique<test::TestEnvironment>(); }

    void init()
    {
        m_calls.clear();
        m_actionsRun.clear();
        m_source = std::make_unique<test::ManualStartupSource>();
        m_window = std::make_unique<ContentView>(*m_source, AppPreferences::shared(),
                                                 test::recordingPageServices(m_calls, m_models));
    }

    void cleanup()
    {
        m_menus.reset();
        m_window.reset();
        m_source.reset();
        setLocalizationLanguage(std::nullopt);
    }

    void theMenusAreInTheDesktopsOrderWithAnAccessKeyOnEach_data()
    {
        QTest::addColumn<QLocale::Language>("language");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("english") << QLocale::English << QStringList{"&File", "&Edit", "&View", "&Help"};
        QTest::newRow("korean") << QLocale::Korean << QStringList{"파일(&F)", "편집(&E)", "보기(&V)", "도움말(&H)"};
    }
    void theMenusAreInTheDesktopsOrderWithAnAccessKeyOnEach()
    {
        QFETCH(QLocale::Language, language);
        QFETCH(QStringList, titles);
        setLocalizationLanguage(language);
        showWindowWithMenus();
        const auto &menus = m_menus;
        QStringList shownTitles;
        for (QAction *title : m_window->menuBar()->actions())
            shownTitles.append(title->text());
        QCOMPARE(shownTitles, titles);
        // As the application does once the window has drawn its first frame.
        menus->addItems();

        const auto keysOf = [](QMenu *menu) {
            QStringList names;
            QSet<QChar> keys;
            for (QAction *item : menu->actions()) {
                if (item->isSeparator())
                    continue;
                names.append(item->objectName());
                const QChar key = accessKeyOf(item->text());
                if (key.isNull() || keys.contains(key))
                    return QStringList{QStringLiteral("no key of its own: ") + item->text()};
                keys.insert(key);
            }
            return names;
        };
        const QList<QAction *> bar = m_window->menuBar()->actions();
        QCOMPARE(keysOf(bar.at(0)->menu()),
                 (QStringList{"menu_add_library", "menu_add_media_folder", "menu_quick_scan",
                              "menu_open_media_management", "menu_quit"}));
        QCOMPARE(keysOf(bar.at(1)->menu()), QStringList{"menu_settings"});
        QCOMPARE(keysOf(bar.at(2)->menu()),
                 (QStringList{"menu_view_page1", "menu_view_page2", "menu_view_page3", "menu_toggle_preview",
                              "menu_reset_layout", "menu_toggle_fullscreen"}));
        QCOMPARE(keysOf(bar.at(3)->menu()),
                 (QStringList{"menu_help_website", "menu_help_feedback", "check_for_updates", "menu_about"}));
        QCOMPARE(menus->action(QStringLiteral("menu_quit"))->shortcut(), QKeySequence(QKeySequence::Quit));
        QVERIFY(menus->action(QStringLiteral("menu_toggle_fullscreen"))->shortcuts().contains(QKeySequence(Qt::Key_F11)));
    }

    // The first frame shows the titles alone; whatever needs an item first
    // finds every item there, and a key pressed before anything else runs
    // its item.
    void theItemsComeAtTheirFirstNeed_data()
    {
        QTest::addColumn<QString>("need");
        QTest::addColumn<QStringList>("ran");
        QTest::addColumn<bool>("fullScreen");
        QTest::newRow("the settings' key") << QStringLiteral("ctrl+,") << QStringList{"settings"} << false;
        QTest::newRow("the full-screen key") << QStringLiteral("f11") << QStringList{} << true;
        QTest::newRow("a title's access key") << QStringLiteral("alt+h") << QStringList{} << false;
        QTest::newRow("a click on a title") << QStringLiteral("click") << QStringList{} << false;
        QTest::newRow("an item looked up") << QStringLiteral("lookup") << QStringList{} << false;
    }
    void theItemsComeAtTheirFirstNeed()
    {
        QFETCH(QString, need);
        QFETCH(QStringList, ran);
        QFETCH(bool, fullScreen);
        showWindowWithMenus();
        const QList<QAction *> bar = m_window->menuBar()->actions();
        QCOMPARE(bar.size(), 4);
        for (QAction *title : bar)
            QVERIFY2(title->menu()->actions().isEmpty(), qPrintable(title->text()));
        if (need == u"f11") {
            QTest::keyClick(m_window.get(), Qt::Key_F11);
        } else if (need == u"ctrl+,") {
            QTest::keyClick(m_window.get(), Qt::Key_Comma, Qt::ControlModifier);
        } else if (need == u"alt+h") {
            QTest::keyClick(m_window.get(), Qt::Key_H, Qt::AltModifier);
            QTRY_COMPARE(QApplication::activePopupWidget(), bar.at(3)->menu());
        } else if (need == u"click") {
            QTest::mouseClick(m_window->menuBar(), Qt::LeftButton, {},
                              m_window->menuBar()->actionGeometry(bar.at(0)).center());
            QTRY_COMPARE(QApplication::activePopupWidget(), bar.at(0)->menu());
        } else {
            QVERIFY(m_menus->action(QStringLiteral("menu_about")));
        }
        QCOMPARE(m_actionsRun, ran);
        QTRY_COMPARE(m_window->windowState().testFlag(Qt::WindowFullScreen), fullScreen);
        QCOMPARE(bar.at(0)->menu()->actions().size(), 7); // five items and two separators
        QCOMPARE(bar.at(3)->menu()->actions().size(), 6);
        if (QWidget *popup = QApplication::activePopupWidget()) {
            // Opened with its items, not sized as an empty menu.
            QCOMPARE(popup->height(), popup->sizeHint().height());
            popup->close();
        }
    }

    // Alt and a title's key open its menu; an item's key chooses it.
    void theKeyboardReachesQuitAndAboutThroughTheAccessKeys_data()
    {
        QTest::addColumn<int>("menuKey");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("ran");
        QTest::newRow("file, quit") << int(Qt::Key_F) << QStringLiteral("menu_quit") << QStringLiteral("quit");
        QTest::newRow("edit, settings") << int(Qt::Key_E) << QStringLiteral("menu_settings")
                                        << QStringLiteral("settings");
        QTest::newRow("help, about") << int(Qt::Key_H) << QStringLiteral("menu_about") << QStringLiteral("about");
    }
    void theKeyboardReachesQuitAndAboutThroughTheAccessKeys()
    {
        QFETCH(int, menuKey);
        QFETCH(QString, item);
        QFETCH(QString, ran);
        showWindowWithMenus();
        const auto &menus = m_menus;
        QTest::keyClick(m_window.get(), Qt::Key(menuKey), Qt::AltModifier);
        QMenu *open = nullptr;
        QTRY_VERIFY((open = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
        const QChar key = accessKeyOf(menus->action(item)->text());
        QTest::keyClick(open, key.toLatin1());
        QTRY_COMPARE(m_actionsRun, QStringList{ran});
    }

    // F11 asks the window manager for full screen and back.
    void f11TogglesFullScreen()
    {
        showWindowWithMenus();
        QTest::keyClick(m_window.get(), Qt::Key_F11);
        QTRY_VERIFY(m_window->windowState().testFlag(Qt::WindowFullScreen));
        QTest::keyClick(m_window.get(), Qt::Key_F11);
        QTRY_VERIFY(!m_window->windowState().testFlag(Qt::WindowFullScreen));
    }

    void theAboutWindowClosesOnEscape()
    {
        AboutWindowPresenter &about = AboutWindowPresenter::shared();
        about.show(AppPreferences::shared());
        QPointer<QWidget> window = about.window();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->windowTitle(), localized(QStringLiteral("menu_about")));
        QTest::keyClick(window, Qt::Key_A);
        QVERIFY(window && window->isVisible());
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!window);
    }
};

QTEST_MAIN(TestMenus)
#include "tst_menus.moc"
