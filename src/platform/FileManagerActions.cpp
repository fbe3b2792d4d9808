#include "platform/FileManagerActions.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QThreadPool>

namespace rc::platform {

namespace {

FileManagerActions *g_testActions = nullptr;
FileManagerActions::FailureHandler g_failureHandler;

QUrl enclosingFolderUrl(const QString &path)
{
    // A folder written with its trailing "/" (a bundle often is) is still
    // the entry to show, so its parent is what opens.
    return QUrl::fromLocalFile(QFileInfo(QDir::cleanPath(path)).absolutePath());
}

// "xdg-open" on its own process; its failure (it cannot start, or it ends
// with an error) is reported from the event loop with its last words.
bool openWithXdgOpen(const QUrl &url, std::function<void(QString)> failedLater)
{
    auto *process = new QProcess(QCoreApplication::instance());
    process->setProgram(QStringLiteral("xdg-open"));
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setProcessChannelMode(QProcess::MergedChannels);
    auto failed = std::make_shared<std::function<void(QString)>>(std::move(failedLater));
    QObject::connect(process, &QProcess::errorOccurred, process, [process, failed](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        (*failed)(process->errorString());
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::finished, process,
                     [process, failed](int exitCode, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || exitCode != 0)
                             (*failed)(QString::fromLocal8Bit(process->readAll()).trimmed());
                         process->deleteLater();
                     });
    process->start();
    return true;
}

// The reveal's fallback: the entry's folder opened, or the reveal reported
// as failed.
void openFolderOf(const DesktopFileManagerActions::Launcher &launcher, const QString &path)
{
    FileManagerFailure failure{FileManagerFailure::Action::reveal, path, {}, {}};
    if (!launcher(enclosingFolderUrl(path), [failure](QString detail) mutable {
            failure.detail = std::move(detail);
            FileManagerActions::reportFailureOfEntry(failure);
        }))
        FileManagerActions::reportFailureOfEntry(failure);
}

} // namespace

FileManagerActions::~FileManagerActions() = default;

FileManagerActions &FileManagerActions::shared()
{
    if (g_testActions)
        return *g_testActions;
    static DesktopFileManagerActions desktop;
    return desktop;
}

void FileManagerActions::setSharedForTesting(FileManagerActions *actions)
{
    g_testActions = actions;
}

void FileManagerActions::setFailureHandler(FailureHandler handler)
{
    g_failureHandler = std::move(handler);
}

void FileManagerActions::reportFailure(const FileManagerFailure &failure)
{
    if (g_failureHandler)
        g_failureHandler(failure);
}

void FileManagerActions::reportFailureOfEntry(FileManagerFailure failure)
{
    // The entry may sit on a drive that does not answer: asked off the GUI
    // thread, and the alert waits for it rather than the window.
    QThreadPool::globalInstance()->start([failure]() mutable {
        failure.entry = fileManagerEntryAt(failure.path);
        QMetaObject::invokeMethod(QCoreApplication::instance(), [failure] { reportFailure(failure); },
                                  Qt::QueuedConnection);
    });
}

FileManagerFailure::Entry fileManagerEntryAt(const QString &path)
{
    const QFileInfo info(QDir::cleanPath(path));
    if (!info.exists())
        return FileManagerFailure::Entry::unknown;
    if (!info.isDir())
        return FileManagerFailure::Entry::file;
    return info.fileName().endsWith(QLatin1String(".fcpbundle"), Qt::CaseInsensitive)
               ? FileManagerFailure::Entry::library
               : FileManagerFailure::Entry::folder;
}

DesktopFileManagerActions::DesktopFileManagerActions()
    : DesktopFileManagerActions(QDBusConnection::sessionBus(), Launcher(openWithXdgOpen))
{
}

DesktopFileManagerActions::DesktopFileManagerActions(QDBusConnection bus, Opener opener)
    : DesktopFileManagerActions(std::move(bus), Launcher([opener = std::move(opener)](const QUrl &url,
                                                                                      std::function<void(QString)>) {
          return opener(url);
      }))
{
}

DesktopFileManagerActions::DesktopFileManagerActions(QDBusConnection bus, Launcher launcher)
    : m_bus(std::move(bus)), m_launcher(std::move(launcher))
{
}

void DesktopFileManagerActions::reveal(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    if (!m_bus.isConnected()) {
        openEnclosingFolder(paths.first());
        return;
    }
    QStringList uris;
    uris.reserve(paths.size());
    for (const QString &path : paths)
        uris.append(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
    auto message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                  QStringLiteral("/org/freedesktop/FileManager1"),
                                                  QStringLiteral("org.freedesktop.FileManager1"),
                                                  QStringLiteral("ShowItems"));
    message << uris << QString();
    // The service is usually activated on demand, so whether it exists is
    // only known from the call's answer: fall back when it fails.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message));
    const QString first = paths.first();
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [launcher = m_launcher, watcher, first] {
        if (QDBusPendingReply<> reply = *watcher; reply.isError())
            openFolderOf(launcher, first);
        watcher->deleteLater();
    });
}

bool DesktopFileManagerActions::open(const QString &path)
{
    const QUrl url = QUrl::fromLocalFile(path);
    FileManagerFailure failure{FileManagerFailure::Action::open, path, {}, {}};
    if (!m_launcher(url, [failure](QString detail) mutable {
            failure.detail = std::move(detail);
            reportFailureOfEntry(failure);
        })) {
        reportFailureOfEntry(failure);
        return false;
    }
    return true;
}

void DesktopFileManagerActions::openEnclosingFolder(const QString &path)
{
    openFolderOf(m_launcher, path);
}

} // namespace rc::platform
