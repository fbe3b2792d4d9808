#include "platform/FileManagerActions.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace rc::platform {

namespace {

FileManagerActions *g_testActions = nullptr;

QUrl enclosingFolderUrl(const QString &path)
{
    // A folder written with its trailing "/" (a bundle often is) is still
    // the entry to show, so its parent is what opens.
    return QUrl::fromLocalFile(QFileInfo(QDir::cleanPath(path)).absolutePath());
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

DesktopFileManagerActions::DesktopFileManagerActions()
    : DesktopFileManagerActions(QDBusConnection::sessionBus(),
                                [](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
}

DesktopFileManagerActions::DesktopFileManagerActions(QDBusConnection bus, Opener opener)
    : m_bus(std::move(bus)), m_opener(std::move(opener))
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
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [opener = m_opener, watcher, first] {
                         if (QDBusPendingReply<> reply = *watcher; reply.isError())
                             opener(enclosingFolderUrl(first));
                         watcher->deleteLater();
                     });
}

bool DesktopFileManagerActions::open(const QString &path)
{
    return m_opener(QUrl::fromLocalFile(path));
}

void DesktopFileManagerActions::openEnclosingFolder(const QString &path)
{
    m_opener(enclosingFolderUrl(path));
}

} // namespace rc::platform
