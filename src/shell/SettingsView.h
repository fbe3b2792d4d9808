#pragma once

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

class QListWidget;
#include "appservices/UpdateChecker.h"

#include <QMessageBox>
class QStackedWidget;

namespace rc {

class AppPreferences;
class SettingsActions;


// The settings window: a sidebar of three categories (general, display,
// advanced) beside the chosen category's form. It shows the live preferences
// (a change elsewhere shows here at once), the updater's automatic checks and
// the running version, and starts the maintenance actions through
// confirmation alerts. Escape closes it, and only it. Follows the text size
// at once; its default font is the text size's own point size.
class SettingsView : public QWidget
{
    Q_OBJECT

public:
    enum class SettingsCategory { general, display, advanced };

    // `updater` may be null (the automatic-check switch then stays off).
    SettingsView(AppPreferences &preferences, UpdateChecker *updater, SettingsActions &actions,
                 QWidget *parent = nullptr);

    void selectCategory(SettingsCategory category);
    // The alert on screen, if any (tests press its buttons).
    QMessageBox *currentAlert() const { return m_alert; }

    // "CFBundleShortVersionString (CFBundleVersion)", "?" for what is missing.
    static QString currentVersionText();

private:
    QWidget *buildGeneral();
    QWidget *buildDisplay();
    QWidget *buildAdvanced();
    void applyTextSize();
    // One alert at a time; `onAccept` runs for the first (accepting) button.
    void showAlert(const QString &titleKey, const QString &messageKey, const QString &acceptKey,
                   const QString &cancelKey, bool destructive, std::function<void()> onAccept);
    QCoro::Task<> deleteAllCacheAndReport();

    AppPreferences &m_preferences;
    QPointer<UpdateChecker> m_updater;
    SettingsActions &m_actions;
    QListWidget *m_sidebar = nullptr;
    QStackedWidget *m_detail = nullptr;
    QPointer<QMessageBox> m_alert;
};

// Opens the settings window or brings the open one forward; at most one.
class SettingsWindowPresenter : public QObject
{
    Q_OBJECT

public:
    static SettingsWindowPresenter &shared();
    void configure(AppPreferences &preferences, UpdateChecker *updater, SettingsActions &actions);
    void show();
    SettingsView *window() const { return m_window; }

private:
    AppPreferences *m_preferences = nullptr;
    QPointer<UpdateChecker> m_updater;
    SettingsActions *m_actions = nullptr;
    QPointer<SettingsView> m_window;
};

} // namespace rc
