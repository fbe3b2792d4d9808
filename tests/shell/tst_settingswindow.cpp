#include "appservices/AnalyticsClient.h"
#include "appservices/AnalyticsManager.h"
#include "appservices/AppPreferences.h"
#include "shell/AboutWindow.h"
#include "shell/MaintenanceTargets.h"
#include "shell/SettingsActions.h"
#include "shell/SettingsView.h"
#include "support/FakeClock.h"
#include "support/TestEnvironment.h"

#include <QComboBox>
#include <QListWidget>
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
        AppPreferences::shared().setUiTextSize(size);
        QCOMPARE(view.findChild<QListWidget *>(QStringLiteral("settingsSidebar"))->width(), sidebar);
        QCOMPARE(view.minimumSize(), minimum);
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

    // At most one about window; closing it lets it go and the next one is
    // built with the text size of that moment.
    void theAboutWindowIsOneAndFollowsTheTextSizeWhenBuilt()
    {
        AboutWindowPresenter &about = AboutWindowPresenter::shared();
        about.show();
        QPointer<QWidget> first = about.window();
        QVERIFY(first);
        QCOMPARE(first->width(), 380);
        about.show();
        QCOMPARE(about.window(), first.data());
        AppPreferences::shared().setUiTextSize(UITextSize::large);
        QCOMPARE(first->width(), 380);
        first->close();
        QTRY_VERIFY(!first);
        about.show();
        QCOMPARE(about.window()->width(), qRound(380 * 18.0 / 13));
        QCOMPARE(about.window()->findChild<QWidget *>(QStringLiteral("aboutIcon"))->width(), qRound(110 * 18.0 / 13));
        about.window()->close();
    }
};

QTEST_MAIN(TestSettingsWindow)
#include "tst_settingswindow.moc"
