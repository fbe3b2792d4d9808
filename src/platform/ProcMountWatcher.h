#pragma once

#include "platform/MountMonitor.h"

#include <QString>

#include <functional>
#include <thread>

namespace rc::platform {

// Reads a mountinfo file whole.
class ProcMountTableSource final : public MountTableSource
{
public:
    explicit ProcMountTableSource(QString path = QStringLiteral("/proc/self/mountinfo"));
    QByteArray readTable() const override;

private:
    QString m_path;
};

// Waits on a thread of its own for the kernel to flag a change of the mount
// table (POLLPRI on /proc/self/mountinfo) and calls `onChange` there, once
// per flagged change. The destructor stops and joins the thread.
class ProcMountWatcher
{
public:
    ProcMountWatcher(const QString &path, std::function<void()> onChange);
    ~ProcMountWatcher();
    ProcMountWatcher(const ProcMountWatcher &) = delete;
    ProcMountWatcher &operator=(const ProcMountWatcher &) = delete;

    // False when the table could not be opened; no events then.
    bool isRunning() const { return m_thread.joinable(); }

private:
    void run();

    std::function<void()> m_onChange;
    int m_tableFd = -1;
    int m_stopFd = -1;
    std::thread m_thread;
};

} // namespace rc::platform
