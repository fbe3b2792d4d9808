#include "platform/ProcMountWatcher.h"

#include "platform/FirstFrameGate.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <optional>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace rc::platform {

ProcMountTableSource::ProcMountTableSource(QString path) : m_path(std::move(path)) {}

QByteArray ProcMountTableSource::readTable() const
{
    // procfs files report no size, so read to the end rather than by size.
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

ProcMountWatcher::ProcMountWatcher(const QString &path, std::function<void()> onChange, Start start)
    : m_onChange(std::move(onChange))
{
    m_tableFd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    m_stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (start == Start::now)
        this->start();
}

void ProcMountWatcher::start()
{
    if (m_tableFd < 0 || m_stopFd < 0 || m_thread.joinable())
        return;
    m_thread = std::thread([this] { run(); });
}

ProcMountWatcher::~ProcMountWatcher()
{
    if (m_thread.joinable()) {
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_stopFd, &one, sizeof one);
        m_thread.join();
    }
    if (m_tableFd >= 0)
        ::close(m_tableFd);
    if (m_stopFd >= 0)
        ::close(m_stopFd);
}

void ProcMountWatcher::run()
{
    for (;;) {
        pollfd fds[2] = {{m_tableFd, POLLPRI, 0}, {m_stopFd, POLLIN, 0}};
        const int n = ::poll(fds, 2, -1);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents & POLLIN)
            return;
        // The kernel clears the flag as poll reports it: no read is needed,
        // and changes made while we were busy are flagged on the next poll.
        if (fds[0].revents & (POLLPRI | POLLERR))
            m_onChange();
        if (fds[0].revents & POLLNVAL)
            return;
    }
}

namespace {

struct SystemMountMonitor {
    ProcMountTableSource source;
    MountMonitor monitor{source};
    // Last, so it stops before the monitor it posts to is destroyed.
    std::optional<ProcMountWatcher> watcher;

    SystemMountMonitor()
    {
        // Events are the main thread's business, whoever asked first; move
        // the monitor there before the watcher can post anything to it.
        if (QCoreApplication *app = QCoreApplication::instance(); app && monitor.thread() != app->thread())
            monitor.moveToThread(app->thread());
        watcher.emplace(
            QStringLiteral("/proc/self/mountinfo"),
            [this] { QMetaObject::invokeMethod(&monitor, &MountMonitor::tableChanged, Qt::QueuedConnection); },
            ProcMountWatcher::Start::later);
        // Its thread waits for the first frame; the table is open already.
        FirstFrameGate::afterFirstFrame([this] { watcher->start(); });
    }
};

} // namespace

MountMonitor &systemMountMonitor()
{
    static SystemMountMonitor system;
    return system.monitor;
}

} // namespace rc::platform
