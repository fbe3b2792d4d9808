#pragma once

#include <QDBusConnection>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace rc::platform {

// What failed when the desktop could not do what was asked: which action,
// on which entry and what the entry is, and the desktop's own words when it
// gave any (for the log: a helper's output can run to many lines).
struct FileManagerFailure {
    enum class Action { reveal, open };
    // A library is a bundle folder; unknown: the entry is gone or cannot be
    // read.
    enum class Entry { file, folder, library, unknown };
    Action action = Action::reveal;
    QString path;
    QString detail;
    Entry entry = Entry::unknown;
};

// What the entry at `path` is, links followed. Reads the disk: never on the
// GUI thread.
FileManagerFailure::Entry fileManagerEntryAt(const QString &path);

// What the desktop's file manager does for us: show entries selected in
// their folder, and open a file or a bundle with the application registered
// for it. Pages and windows reach it through shared(); tests put a recording
// fake in its place so that nothing is launched.
//
// A failure (no file manager, no application for the file) is handed to
// the failure handler, on the main thread, whenever it becomes known: the
// shell shows it in an alert, so a click that did nothing says why.
class FileManagerActions
{
public:
    using FailureHandler = std::function<void(const FileManagerFailure &)>;

    virtual ~FileManagerActions();

    // Shows `paths` selected in the file manager. Returns at once: the
    // desktop answers later, and nothing of ours waits on it.
    virtual void reveal(const QStringList &paths) = 0;
    // Opens a file or a bundle folder with its registered application; false
    // when the desktop refused at once to hand it to any.
    virtual bool open(const QString &path) = 0;

    static FileManagerActions &shared();
    // nullptr puts the desktop's own back.
    static void setSharedForTesting(FileManagerActions *actions);

    // One handler for the process; empty: failures go unreported.
    static void setFailureHandler(FailureHandler handler);
    static void reportFailure(const FileManagerFailure &failure);
    // Finds out what the failed entry is on a worker, then reports the
    // failure from the main thread's event loop.
    static void reportFailureOfEntry(FileManagerFailure failure);
};

// The freedesktop.org desktop: FileManager1's ShowItems over the session bus,
// and where no file manager answers it (no bus, no service, an error), the
// folder of the first entry opened instead. Opening goes through the opener:
// unless a test gives another, "xdg-open", whose exit status tells whether
// anything opened (it exits with an error where no method is available,
// which QDesktopServices::openUrl, launching it detached, never sees).
class DesktopFileManagerActions final : public FileManagerActions
{
public:
    // True when the URL was handed on; false reports the failure at once.
    using Opener = std::function<bool(const QUrl &)>;
    // The same, with a call for a failure that only shows later.
    using Launcher = std::function<bool(const QUrl &, std::function<void(QString detail)> failedLater)>;

    DesktopFileManagerActions();
    DesktopFileManagerActions(QDBusConnection bus, Opener opener);
    DesktopFileManagerActions(QDBusConnection bus, Launcher launcher);

    void reveal(const QStringList &paths) override;
    bool open(const QString &path) override;

private:
    void openEnclosingFolder(const QString &path);
    void launch(const QUrl &url, FileManagerFailure failure);

    QDBusConnection m_bus;
    Launcher m_launcher;
};

} // namespace rc::platform
