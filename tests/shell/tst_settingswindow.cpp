#include "appservices/AnalyticsClient.h"
#include "appservices/AnalyticsManager.h"
#include "appservices/AppPreferences.h"
#include "appservices/AppVersionInfo.h"
#include "core/Localizable.h"
#include "shell/AboutWindow.h"
#include "shell/MaintenanceTargets.h"
#include "shell/SettingsActions.h"
#include "shell/SettingsView.h"
#include "support/FakeClock.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

using namespace rc;

namespace {

class RecordingClient final : public AnalyticsClient
{
public:
    void configure() override {}
    void setCollectionEnabled(bool) override {}
    void logEvent(const QString &name, const QVariantMap &) override { events.append(name); }
    QStringList events;
};

class NoTargets final : public MaintenanceTargets
{
public:
    void perform(CacheDeletionStep) override {}
    QCoro::Task<> performAsync(CacheDeletionStep) override { co_return; }
    bool isIdleWorkerRunning() const override { return false; }
    void perform(FactoryResetStep) override {}
    ApplicationFolders applicationFolders() const override { return {}; }
    void terminate() override {}
};

} // namespace

class TestSettingsWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TestEnvironment> m_env;
    RecordingClient m_client;
    NoTargets m_targets;
    std::unique_ptr<AnalyticsManager> m_analytics;
    std::unique_ptr<SettingsActions> m_actions;

private slots:
    void initTestCase()
    {
        m_env = std::make_unique<test::TestEnvironment>();
        m_analytics = std::make_unique<AnalyticsManager>(AppPreferences::shared(), m_client, AppVersionInfo{});
        m_actions = std::make_unique<SettingsActions>(AppPreferences::shared(), *m_analytics, m_targets);
    }

    void init()
    {
        AppPreferences::shared().setUiTextSize(UITextSize::small);
        m_client.events.clear();
    }

    // The settings window follows the text size while it is open.
    void theSettingsWindowRescalesWhileOpen_data()
    {
        QTest::addColumn<UITextSize>("size");
        QTest::addColumn<int>("sidebar");
        QTest::addColumn<QSize>("minimum");
        QTest::newRow("small") << UITextSize::small << 190 << QSize(720, 460);
        QTest::newRow("medium") << UITextSize::medium << 234 << QSize(886, 566);
        QTest::newRow("large") << UITextSize::large << 263 << QSize(997, 637);
    }

    void theSettingsWindowRescalesWhileOpen()
    {
        QFETCH(UITextSize, size);
        QFETCH(int, sidebar);
        QFETCH(QSize, minimum);
        SettingsView view(AppPreferences::shared(), nullptr, *m_actions);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        AppPreferences::shared().setUiTextSize(size);
        auto *sidebarList = view.findChild<QListWidget *>(QStringLiteral("settingsSidebar"));
        QCOMPARE(sidebarList->width(), sidebar);
        QCOMPARE(view.minimumSize(), minimum);

        // Every text follows, the sidebar and the segments a style sheet
        // draws and the captions under the controls included.
        const double scale = uiFontScale(size);
        const double body = QApplication::font().pointSizeF();
        const auto labelWithText = [&view](const QString &text) -> QWidget * {
            for (QWidget *widget : view.findChildren<QWidget *>()) {
                if (auto *label = qobject_cast<QLabel *>(widget); label && label->text() == text)
                    return label;
                if (auto *button = qobject_cast<QPushButton *>(widget); button && button->text() == text)
                    return button;
            }
            return nullptr;
        };
        const std::pair<QWidget *, double> texts[] = {
            {sidebarList, 1.0},
            {labelWithText(displayName(UITextSize::large)), 1.0},
            {labelWithText(localized(QStringLiteral("text_size_apply_notice"))), 10.0 / 13.0},
            {labelWithText(localized(QStringLiteral("analytics_consent_notice"))), 10.0 / 13.0},
        };
        for (const auto &[widget, factor] : texts) {
            QVERIFY(widget);
            QVERIFY2(qAbs(widget->font().pointSizeF() - body * factor * scale) < 0.01,
                     qPrintable(widget->metaObject()->className() + QStringLiteral(" %1").arg(widget->font().pointSizeF())));
        }
    }

    // Escape closes the settings window, and only it.
    void escapeClosesOnlyTheSettingsWindow()
    {
        QWidget other;
        other.show();
        auto *view = new SettingsView(AppPreferences::shared(), nullptr, *m_actions);
        QPointer<SettingsView> guard(view);
        view->show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QTest::keyClick(&other, Qt::Key_Escape);
        QVERIFY(guard && guard->isVisible());
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view));
        QTest::keyClick(view, Qt::Key_Escape);
        QTRY_VERIFY(!guard);
    }

    // Choosing the language in force starts nothing; another one is stored,
    // reported and offers the restart.
    void onlyAnotherLanguageStartsTheLanguageChange()
    {
        AppPreferences::shared().setAppLanguage(AppLanguage::system);
        SettingsView view(AppPreferences::shared(), nullptr, *m_actions);
        view.selectCategory(SettingsView::SettingsCategory::display);
        view.show();
        auto *picker = view.findChild<QComboBox *>(QStringLiteral("languagePicker"));
        emit picker->activated(picker->findData(int(AppLanguage::system)));
        QVERIFY(m_client.events.isEmpty());
        QVERIFY(!view.currentAlert());
        emit picker->activated(picker->findData(int(AppLanguage::korean)));
        QCOMPARE(AppPreferences::shared().appLanguage(), AppLanguage::korean);
        QCOMPARE(m_client.events, QStringList{QStringLiteral("settings_language_changed")});
        QVERIFY(view.currentAlert());
        QCOMPARE(view.currentAlert()->objectName(), QStringLiteral("language_changed"));
        view.currentAlert()->findChild<QPushButton *>(QStringLiteral("restart_later"))->click();
        QVERIFY(!SettingsActions::isRelaunchRequested());
        QCOMPARE(AppPreferences::shared().appLanguage(), AppLanguage::korean);
        AppPreferences::shared().setAppLanguage(AppLanguage::system);
    }

    // The settings and about windows open over the main window, not where
    // the window manager drops them; the settings keep the size and place
    // the user gave them.
    void theWindowsOpenOverTheMainWindowAndKeepTheirPlace()
    {
        QWidget main;
        main.setObjectName(QStringLiteral("mainWindow"));
        main.setGeometry(60, 50, 680, 500); // inside the 800 x 600 offscreen screen
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        const auto nearCentre = [&main](const QWidget *window) {
            const QPoint off = window->frameGeometry().center() - main.frameGeometry().center();
            return qAbs(off.x()) <= 4 && qAbs(off.y()) <= 4;
        };
        SettingsWindowPresenter &settings = SettingsWindowPresenter::shared();
        settings.configure(AppPreferences::shared(), nullptr, *m_actions);
        settings.show();
        QPointer<SettingsView> window = settings.window();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(nearCentre(window));
        window->setGeometry(QRect(QPoint(30, 40), window->size() + QSize(20, 10)));
        const QRect placed = window->geometry();
        window->close();
        const QString key = QStringLiteral("windowGeometry.settingsWindow");
        QVERIFY(AppPreferences::shared().settings().contains(key));
        // A new window, as at the next start.
        QTRY_VERIFY(!window);
        settings.show();
        QVERIFY(QTest::qWaitForWindowExposed(settings.window()));
        QCOMPARE(settings.window()->geometry(), placed);
        settings.window()->close();

        AboutWindowPresenter &about = AboutWindowPresenter::shared();
        about.show(AppPreferences::shared());
        QVERIFY(QTest::qWaitForWindowExposed(about.window()));
        QVERIFY(nearCentre(about.window()));
        about.window()->close();
    }

    // At most one about window; closing it lets it go and the next one is
    // built with the text size of that moment.
    void theAboutWindowIsOneAndFollowsTheTextSizeWhenBuilt()
    {
        AboutWindowPresenter &about = AboutWindowPresenter::shared();
        about.show(AppPreferences::shared());
        QPointer<QWidget> first = about.window();
        QVERIFY(first);
        QCOMPARE(first->width(), 380);
        about.show(AppPreferences::shared());
        QCOMPARE(about.window(), first.data());
        AppPreferences::shared().setUiTextSize(UITextSize::large);
        QCOMPARE(first->width(), 380);
        first->close();
        QTRY_VERIFY(!first);
        about.show(AppPreferences::shared());
        QCOMPARE(about.window()->width(), qRound(380 * 18.0 / 13));
        QCOMPARE(about.window()->findChild<QWidget *>(QStringLiteral("aboutIcon"))->width(), qRound(110 * 18.0 / 13));
        about.window()->close();
    }

    // An alert is wide enough for its title, which the window manager draws
    // in a font of its own beside the title bar's buttons, and for its text:
    // the short "Warnings Reset" was cut to "Wa… et".
    void anAlertIsWideEnoughForItsTitleAndText()
    {
        SettingsView view(AppPreferences::shared(), nullptr, *m_actions);
        view.selectCategory(SettingsView::SettingsCategory::advanced);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const auto checkAlert = [](QMessageBox *box) {
            QVERIFY(box);
            QVERIFY(QTest::qWaitForWindowExposed(box));
            QFont titleFont = box->font();
            titleFont.setBold(true);
            titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
            const int titleBar = QFontMetrics(titleFont).horizontalAdvance(box->windowTitle()) + 100;
            QVERIFY2(box->width() >= titleBar, qPrintable(QStringLiteral("%1 < %2").arg(box->width()).arg(titleBar)));
            for (QLabel *label : box->findChildren<QLabel *>())
                if (!label->text().isEmpty() && label->isVisible())
                    QVERIFY(label->width() >= label->minimumSizeHint().width());
        };
        QPushButton *reset = nullptr;
        for (QPushButton *button : view.findChildren<QPushButton *>())
            if (button->text() == localized(QStringLiteral("reset_all_warnings")))
                reset = button;
        QVERIFY(reset);
        reset->click();
        QCOMPARE(view.currentAlert()->objectName(), QStringLiteral("reset_all_warnings"));
        checkAlert(view.currentAlert());
        if (QTest::currentTestFailed())
            return;
        view.currentAlert()->findChild<QPushButton *>(QStringLiteral("reset_all_warnings_confirm"))->click();
        QTRY_COMPARE(view.currentAlert()->objectName(), QStringLiteral("reset_all_warnings_done_title"));
        checkAlert(view.currentAlert());
        view.currentAlert()->close();
    }

    // The about window and the settings name the build the program came
    // from: a build number the build states, never the "?" of a missing one.
    void theVersionNamesTheBuild()
    {
        const AppVersionInfo version = AppVersionInfo::current();
        QVERIFY(version.shortVersion);
        QVERIFY(version.buildNumber);
        QVERIFY(!version.buildNumber->isEmpty());
        const QString aboutLine = AboutView::versionLine();
        QVERIFY2(!aboutLine.contains(QLatin1Char('?')), qPrintable(aboutLine));
        QVERIFY(aboutLine.contains(*version.buildNumber));
        SettingsView view(AppPreferences::shared(), nullptr, *m_actions);
        const QString settingsLine = view.findChild<QLabel *>(QStringLiteral("currentVersion"))->text();
        QVERIFY2(!settingsLine.contains(QLatin1Char('?')), qPrintable(settingsLine));
        QVERIFY(settingsLine.contains(*version.buildNumber));
    }
};

QTEST_MAIN(TestSettingsWindow)
#include "tst_settingswindow.moc"
