#include "platform/FolderMoveWatcher.h"

#include <QFile>
#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace rc::platform {

FolderMoveWatcher::FolderMoveWatcher(QObject *parent) : QObject(parent) {}

FolderMoveWatcher::~FolderMoveWatcher() { stop(); }

bool FolderMoveWatcher::watch(const QStringList &folders)
{
    stop();
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return false;
    constexpr quint32 mask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF |
                             IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;
    for (const QString &folder : folders) {
        const int wd = ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), mask);
        if (wd >= 0)
            m_folderByWatch.insert(wd, folder);
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { readEvents(); });
    return true;
}

void FolderMoveWatcher::stop()
{
    m_notifier.reset();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_folderByWatch.clear();
    m_movedFrom.clear();
}

void FolderMoveWatcher::readEvents()
{
    alignas(struct inotify_event) char buffer[16384];
    bool any = false;
    for (;;) {
        const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        if (length <= 0)
            break;
        for (ssize_t offset = 0; offset < length;) {
            const auto *event = reinterpret_cast<const struct inotify_event *>(buffer + offset);
            offset += ssize_t(sizeof(struct inotify_event) + event->len);
            any = true;
            const QString folder = m_folderByWatch.value(event->wd);
            if (folder.isEmpty() || event->len == 0)
                continue;
            const QString path = folder + u'/' + QFile::decodeName(event->name);
            if (event->mask & IN_MOVED_FROM) {
                m_movedFrom.insert(event->cookie, path);
            } else if (event->mask & IN_MOVED_TO) {
                const QString from = m_movedFrom.take(event->cookie);
                if (!from.isEmpty())
                    emit moved(from, path);
            }
        }
    }
    // A half without its other half (moved out of the watched folders) is
    // not kept beyond its read.
    m_movedFrom.clear();
    if (any)
        emit changed();
}

} // namespace rc::platform
