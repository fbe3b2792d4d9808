#pragma once

#include "appservices/AppLanguage.h"
#include "shell/MaintenanceTargets.h"

#include <qcoro/qcorotask.h>

#include <QObject>

namespace rc {

class AnalyticsManager;
class AppPreferences;

// What removing one of the application's folders came to.
enum class AppFolderRemoval {
    removed,
    absent,
    refusedNotApplicationFolder, // its last piece is not the application id
    refusedHomeFolder,
    refusedSymbolicLink,         // the entry is a link: neither it nor its target goes
    failed,
};

// Removes `path` and everything in it, never following a link on the way
// down, but only when its last piece is `applicationId` exactly, it is not
// the home folder (nor above it) and it is not itself a symbolic link. A
// wrong path given by a setting or the environment can then never cost the
// user the home folder or a folder a link points to.
AppFolderRemoval removeApplicationFolder(const QString &path, const QString &applicationId, const QString &homeFolder);

// The settings window's maintenance actions.
class SettingsActions : public QObject
{
    Q_OBJECT

public:
    static constexpr char kApplicationId[] = "com.Quillmoor.reelcask";

    SettingsActions(AppPreferences &preferences, AnalyticsManager &analytics, MaintenanceTargets &targets,
                    QObject *parent = nullptr);

    // A language chosen in the picker (already stored): the usage event with
    // the case's name ("system", "english", "korean").
    void logLanguageChange(AppLanguage language);

    // Every ask-before warning on again.
    void resetAllWarnings();

    // Deletes every cache and returns once every deletion has ended (the
    // files are gone), the idle worker it stopped runs again and the page
    // models were told. The registered folders, monitored folders,
    // destinations, the restart profile and the preferences stay.
    QCoro::Task<> deleteAllCache();

    // The factory reset: tells every store to write nothing, forgets the
    // preferences, removes the application's folders and ends the process
    // (through the targets' terminate()).
    void resetAllStorage();

    // The relaunch after a language change: the running copy quits normally
    // and main() starts the new one after the single-instance channel closed.
    static void requestRelaunch();
    static bool isRelaunchRequested();

private:
    AppPreferences &m_preferences;
    AnalyticsManager &m_analytics;
    MaintenanceTargets &m_targets;
};

} // namespace rc
