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
//
// The table is opened at construction, and what changes after that is
// flagged to the first poll: a thread started later (Start::later, then
// start()) misses no change.
class ProcMountWatcher
{
public:
    enum class Start { now, later };

    ProcMountWatcher(const QString &path, std::function<void()> onChange, Start start = Start::now);
    ~ProcMountWatcher();
    ProcMountWatcher(const ProcMountWatcher &) = delete;
    ProcMountWatcher &operator=(const ProcMountWatcher &) = delete;

    // Starts the thread of a watcher made to start later; once only.
    void start();
    // False when the table could not be opened (no events then) or the
    // thread is not started yet.
    bool isRunning() const { return m_thread.joinable(); }

private:
    void run();

    std::function<void()> m_onChange;
    int m_tableFd = -1;
    int m_stopFd = -1;
    std::thread m_thread;
};

} // namespace rc::platform
