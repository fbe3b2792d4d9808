#pragma once

#include <QDBusConnection>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace rc::platform {

// What the desktop's file manager does for us: show entries selected in
// their folder, and open a file or a bundle with the application registered
// for it. Pages and windows reach it through shared(); tests put a recording
// fake in its place so that nothing is launched.
class FileManagerActions
{
public:
    virtual ~FileManagerActions();

    // Shows `paths` selected in the file manager. Returns at once: the
    // desktop answers later, and nothing of ours waits on it.
    virtual void reveal(const QStringList &paths) = 0;
    // Opens a file or a bundle folder with its registered application; false
    // when the desktop refused to hand it to any.
    virtual bool open(const QString &path) = 0;

    static FileManagerActions &shared();
    // nullptr puts the desktop's own back.
    static void setSharedForTesting(FileManagerActions *actions);
};

// The freedesktop.org desktop: FileManager1's ShowItems over the session bus,
// and where no file manager answers it (no bus, no service, an error), the
// folder of the first entry opened instead. Opening goes through the opener,
// QDesktopServices::openUrl unless a test gives another.
class DesktopFileManagerActions final : public FileManagerActions
{
public:
    using Opener = std::function<bool(const QUrl &)>;

    DesktopFileManagerActions();
    DesktopFileManagerActions(QDBusConnection bus, Opener opener);

    void reveal(const QStringList &paths) override;
    bool open(const QString &path) override;

private:
    void openEnclosingFolder(const QString &path);

    QDBusConnection m_bus;
    Opener m_opener;
};

} // namespace rc::platform
