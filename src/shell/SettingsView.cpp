#include "shell/SettingsView.h"

#include "ui/OpenPanels.h"
#include "ui/WindowGeometry.h"
#include "ui/WindowPlacement.h"

#include "appservices/AppPreferences.h"
#include "appservices/AppVersionInfo.h"
#include "appservices/UpdateChecker.h"
#include "ui/AlertPresenter.h"
#include "ui/ScaledLength.h"
#include "shell/SettingsActions.h"
#include "ui/ShellColors.h"
#include "ui/UITextSizeScaling.h"
#include "core/Localizable.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace rc {
namespace {

QString text(const char *key)
{
    return localized(QString::fromLatin1(key));
}

QLabel *notice(const char *key, QWidget *parent)
{
    auto *label = new QLabel(text(key), parent);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, shellcolors::secondaryText());
    label->setPalette(palette);
    setRelativeFont(label, 10.0 / 13.0);
    return label;
}

QGroupBox *section(const char *titleKey, QWidget *parent)
{
    auto *box = new QGroupBox(text(titleKey), parent);
    new QVBoxLayout(box);
    return box;
}

void addRow(QGroupBox *box, QWidget *control, const char *noticeKey = nullptr)
{
    auto *layout = static_cast<QVBoxLayout *>(box->layout());
    const bool compact = qobject_cast<QPushButton *>(control) || qobject_cast<QComboBox *>(control);
    layout->addWidget(control, 0, compact ? Qt::AlignLeft : Qt::Alignment());
    if (noticeKey)
        layout->addWidget(notice(noticeKey, box));
}

QWidget *form(std::initializer_list<QGroupBox *> sections, QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *column = new QVBoxLayout(page);
    for (QGroupBox *box : sections)
        column->addWidget(box);
    column->addStretch(1);
    return page;
}

} // namespace

SettingsView::SettingsView(AppPreferences &preferences, UpdateChecker *updater, SettingsActions &actions,
                           QWidget *parent)
    : QWidget(parent, Qt::Window), m_preferences(preferences), m_updater(updater), m_actions(actions)
{
    setObjectName(QStringLiteral("settingsWindow"));
    setWindowTitle(text("settings"));
    setAttribute(Qt::WA_DeleteOnClose);

    m_sidebar = new QListWidget(this);
    m_sidebar->setObjectName(QStringLiteral("settingsSidebar"));
    m_sidebar->setStyleSheet(QStringLiteral("#settingsSidebar::item { padding: 6px 10px; }"));
    for (const char *key : {"settings_category_general", "settings_category_display", "settings_category_advanced"})
        m_sidebar->addItem(text(key));
    m_detail = new QStackedWidget(this);
    m_detail->addWidget(buildGeneral());
    m_detail->addWidget(buildDisplay());
    m_detail->addWidget(buildAdvanced());
    connect(m_sidebar, &QListWidget::currentRowChanged, this, [this](int row) {
        // No selection shows the general category.
        m_detail->setCurrentIndex(row < 0 ? 0 : row);
    });
    m_sidebar->setCurrentRow(0);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(m_sidebar);
    root->addWidget(divider);
    root->addWidget(m_detail, 1);

    // Escape closes this window only: another window's Escape stays its own.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    connect(&preferences, &AppPreferences::uiTextSizeChanged, this, &SettingsView::applyTextSize);
    applyTextSize();
}

void SettingsView::applyTextSize()
{
    const UITextSize size = m_preferences.uiTextSize();
    // The size's own point size, measured against the desktop's body font
    // (which stands for the 13 points of the smallest size).
    applyUITextSize(this, size);
    m_sidebar->setFixedWidth(scaled(this, 190));
    setMinimumSize(scaled(this, 720), scaled(this, 460));
}

QWidget *SettingsView::buildGeneral()
{
    QGroupBox *updates = section("updates", this);
    auto *automatic = new QCheckBox(text("auto_check_updates"), updates);
    automatic->setEnabled(m_updater != nullptr);
    automatic->setChecked(m_updater && m_updater->automaticallyChecksForUpdates());
    connect(automatic, &QCheckBox::toggled, this, [this](bool on) {
        if (m_updater)
            m_updater->setAutomaticallyChecksForUpdates(on);
    });
    addRow(updates, automatic);
    auto *versionRow = new QWidget(updates);
    auto *versionLayout = new QHBoxLayout(versionRow);
    versionLayout->setContentsMargins(0, 0, 0, 0);
    versionLayout->addWidget(new QLabel(text("current_version"), versionRow));
    versionLayout->addStretch(1);
    auto *version = new QLabel(currentVersionText(), versionRow);
    version->setObjectName(QStringLiteral("currentVersion"));
    QPalette secondary = version->palette();
    secondary.setColor(QPalette::WindowText, shellcolors::secondaryText());
    version->setPalette(secondary);
    versionLayout->addWidget(version);
    addRow(updates, versionRow);

    QGroupBox *behaviour = section("settings_general_behavior", this);
    auto *autoLoad = new QCheckBox(text("auto_load_last_library"), behaviour);
    autoLoad->setChecked(m_preferences.autoLoadLastLibrary());
    connect(autoLoad, &QCheckBox::toggled, &m_preferences, &AppPreferences::setAutoLoadLastLibrary);
    connect(&m_preferences, &AppPreferences::autoLoadLastLibraryChanged, autoLoad, &QCheckBox::setChecked);
    addRow(behaviour, autoLoad, "auto_load_last_library_notice");
    auto *analytics = new QCheckBox(text("analytics_consent"), behaviour);
    analytics->setObjectName(QStringLiteral("analyticsConsent"));
    analytics->setChecked(m_preferences.analyticsEnabled());
    connect(analytics, &QCheckBox::toggled, this, [this](bool on) {
        if (on != m_preferences.analyticsEnabled())
            m_preferences.setAnalyticsEnabled(on);
    });
    connect(&m_preferences, &AppPreferences::analyticsEnabledChanged, analytics, &QCheckBox::setChecked);
    addRow(behaviour, analytics, "analytics_consent_notice");
    return form({updates, behaviour}, this);
}

QWidget *SettingsView::buildDisplay()
{
    QGroupBox *language = section("language", this);
    auto *picker = new QComboBox(language);
    picker->setObjectName(QStringLiteral("languagePicker"));
    for (AppLanguage choice : allAppLanguages())
        picker->addItem(displayName(choice), int(choice));
    picker->setCurrentIndex(picker->findData(int(m_preferences.appLanguage())));
    connect(picker, &QComboBox::activated, this, [this, picker](int index) {
        const auto chosen = AppLanguage(picker->itemData(index).toInt());
        // Choosing the language already in force starts nothing.
        if (chosen == m_preferences.appLanguage())
            return;
        m_preferences.setAppLanguage(chosen);
        m_actions.logLanguageChange(chosen);
        showAlert(QStringLiteral("language_changed"), QStringLiteral("language_restart_message"),
                  QStringLiteral("restart_now"), QStringLiteral("restart_later"), false,
                  [] { SettingsActions::requestRelaunch(); });
    });
    addRow(language, picker, "language_restart_notice");

    QGroupBox *textSize = section("text_size", this);
    auto *segments = new QWidget(textSize);
    auto *row = new QHBoxLayout(segments);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    segments->setStyleSheet(QStringLiteral("QPushButton { padding: 3px 16px; border: 1px solid #48484c; background: #2c2c2e; }"
                                           "QPushButton:checked { background: #0071e3; color: white; border-color: #0071e3; }"));
    auto *group = new QButtonGroup(segments);
    for (UITextSize size : allUITextSizes()) {
        auto *segment = new QPushButton(displayName(size), segments);
        segment->setCheckable(true);
        segment->setChecked(size == m_preferences.uiTextSize());
        group->addButton(segment, int(size));
        row->addWidget(segment);
    }
    row->addStretch(1);
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { m_preferences.setUiTextSize(UITextSize(id)); });
    connect(&m_preferences, &AppPreferences::uiTextSizeChanged, group,
            [group](UITextSize size) { group->button(int(size))->setChecked(true); });
    addRow(textSize, segments, "text_size_apply_notice");

    QGroupBox *layout = section("layout", this);
    auto *reset = new QPushButton(text("reset_layout"), layout);
    connect(reset, &QPushButton::clicked, this, [this] { m_preferences.resetLayout(); });
    addRow(layout, reset);
    return form({language, textSize, layout}, this);
}

QWidget *SettingsView::buildAdvanced()
{
    QGroupBox *confirmations = section("settings_confirmations_section", this);
    auto *resetWarnings = new QPushButton(text("reset_all_warnings"), confirmations);
    connect(resetWarnings, &QPushButton::clicked, this, [this] {
        showAlert(QStringLiteral("reset_all_warnings"), QStringLiteral("reset_all_warnings_message"),
                  QStringLiteral("reset_all_warnings_confirm"), QStringLiteral("cancel"), false, [this] {
                      m_actions.resetAllWarnings();
                      showAlert(QStringLiteral("reset_all_warnings_done_title"),
                                QStringLiteral("reset_all_warnings_done_message"), QStringLiteral("ok"), {}, false,
                                {});
                  });
    });
    addRow(confirmations, resetWarnings, "reset_all_warnings_notice");

    QGroupBox *deletion = section("settings_deletion_section", this);
    auto *policy = new QComboBox(deletion);
    for (NASDeletePolicy choice : allNASDeletePolicies())
        policy->addItem(displayName(choice), int(choice));
    policy->setCurrentIndex(policy->findData(int(m_preferences.nasDeletePolicy())));
    connect(policy, &QComboBox::activated, this,
            [this, policy](int index) { m_preferences.setNasDeletePolicy(NASDeletePolicy(policy->itemData(index).toInt())); });
    addRow(deletion, policy, "nas_delete_policy_notice");

    QGroupBox *cache = section("cache_management", this);
    auto *buttons = new QWidget(cache);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    auto *deleteCache = new QPushButton(text("delete_all_cache"), buttons);
    deleteCache->setObjectName(QStringLiteral("deleteAllCache"));
    auto *resetStorage = new QPushButton(text("reset_all_storage"), buttons);
    resetStorage->setObjectName(QStringLiteral("resetAllStorage"));
    QPalette destructive = resetStorage->palette();
    destructive.setColor(QPalette::ButtonText, shellcolors::failureText());
    resetStorage->setPalette(destructive);
    row->addWidget(deleteCache);
    row->addWidget(resetStorage);
    row->addStretch(1);
    connect(deleteCache, &QPushButton::clicked, this, [this] {
        showAlert(QStringLiteral("delete_all_cache"), QStringLiteral("delete_all_cache_confirmation"),
                  QStringLiteral("delete"), QStringLiteral("cancel"), true, [this] { deleteAllCacheAndReport(); });
    });
    connect(resetStorage, &QPushButton::clicked, this, [this] {
        showAlert(QStringLiteral("reset_all_storage"), QStringLiteral("reset_storage_confirmation"),
                  QStringLiteral("reset_all_storage"), QStringLiteral("cancel"), true,
                  [this] { m_actions.resetAllStorage(); });
    });
    addRow(cache, buttons, "factory_reset_description");
    return form({confirmations, deletion, cache}, this);
}

QCoro::Task<> SettingsView::deleteAllCacheAndReport()
{
    QPointer<SettingsView> self(this);
    co_await m_actions.deleteAllCache();
    if (self)
        showAlert(QStringLiteral("clear_cache_complete"), QStringLiteral("clear_cache_complete_message"),
                  QStringLiteral("ok"), {}, false, {});
}

void SettingsView::showAlert(const QString &titleKey, const QString &messageKey, const QString &acceptKey,
                             const QString &cancelKey, bool destructive, std::function<void()> onAccept)
{
    if (m_alert)
        m_alert->close();
    Alert alert;
    alert.icon = Alert::Icon::none;
    alert.objectName = titleKey;
    alert.windowTitle = localized(titleKey);
    alert.title = localized(titleKey);
    alert.message = localized(messageKey);
    alert.buttons.append({localized(acceptKey), destructive ? AlertButton::Role::destructive : AlertButton::Role::accept,
                          acceptKey});
    if (!cancelKey.isEmpty()) {
        alert.buttons.append({localized(cancelKey), AlertButton::Role::reject, cancelKey});
        alert.defaultButton = 1;
    }
    m_alert = openAlert(this, alert, [onAccept](const AlertAnswer &answer) {
        if (answer.button == 0 && onAccept)
            onAccept();
    });
}

void SettingsView::selectCategory(SettingsCategory category)
{
    m_sidebar->setCurrentRow(int(category));
}

QString SettingsView::currentVersionText()
{
    const AppVersionInfo version = AppVersionInfo::current();
    return QStringLiteral("%1 (%2)").arg(version.shortVersion.value_or(QStringLiteral("?")),
                                         version.buildNumber.value_or(QStringLiteral("?")));
}

SettingsWindowPresenter &SettingsWindowPresenter::shared()
{
    static SettingsWindowPresenter presenter;
    return presenter;
}

void SettingsWindowPresenter::configure(AppPreferences &preferences, UpdateChecker *updater, SettingsActions &actions)
{
    m_preferences = &preferences;
    m_updater = updater;
    m_actions = &actions;
}

void SettingsWindowPresenter::show()
{
    if (!m_preferences || !m_actions)
        return;
    if (!m_window) {
        m_window = new SettingsView(*m_preferences, m_updater, *m_actions);
        // Its own size and place from the last time, else over the main window.
        const auto *keeper = new WindowGeometryKeeper(*m_window, m_preferences->settings(),
                                                      QStringLiteral("windowGeometry.settingsWindow"),
                                                      openPanelHostWindow());
        if (!keeper->restored())
            m_window->resize(m_window->minimumSize());
    }
    m_window->show();
    // The window manager may place it so that its lower part is past the
    // screen's edge, where its buttons cannot be reached.
    placeInsideAvailableScreen(m_window);
    m_window->raise();
    m_window->activateWindow();
}

} // namespace rc
