#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The warning before work on libraries kept in iCloud Drive: which libraries
// are there, what the alert says, and what is worked on after the user's
// answer. The alert itself is the window's (ui/ICloudLibraryAlert.h
// shows it with Qt Widgets); here it is a prompt function, so the decision
// runs and is tested without a display. No state: every call asks anew.
namespace rc {

// Whether the library's standardized path holds "/Library/Mobile Documents/"
// (a plain, case-sensitive text test).
bool isInICloudDrive(const QString &libraryPath);

// What the alert shows, texts already looked up in the string catalog.
struct ICloudLibraryWarningAlert {
    QString title;
    QString body;
    QString continueButton; // the first button
    QString cancelButton;   // the second
};

// For exactly one library the body is the message alone; for any other count
// the message, a blank line and one "• <name>" line per library, in order.
ICloudLibraryWarningAlert makeICloudLibraryWarningAlert(const QStringList &libraryPaths);

// Shows the alert modally and answers true when the user chose to continue.
using ICloudWarningPrompt = std::function<bool(const ICloudLibraryWarningAlert &)>;

// True when work on the library may go on: at once when it is not in iCloud
// Drive, else the user's answer to the alert for it.
bool confirmICloudLibraryIfNeeded(const QString &libraryPath, const ICloudWarningPrompt &prompt);

// The libraries to work on: the list unchanged (no alert) when none is in
// iCloud Drive; else the others followed by the iCloud ones when the user
// continues, the others alone when the user cancels. Given order is kept.
QStringList filterICloudLibrariesWithWarning(const QStringList &libraryPaths, const ICloudWarningPrompt &prompt);

} // namespace rc
