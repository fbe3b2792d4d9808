#pragma once

// Pieces the store benchmarks share: reading this process's memory figures,
// and measuring in a fresh child process so that a cold load starts from
// nothing (its VmHWM then belongs to the load alone).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <cstring>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rc::bench {

// CPU seconds in user and kernel mode of all threads, and the page faults
// that found no page (first touches of fresh memory). On a virtual machine
// whose page faults are slow, the kernel share tells them from the work.
struct CpuUse {
    double userSeconds = 0;
    double systemSeconds = 0;
    qint64 minorFaults = 0;
};

inline CpuUse cpuUse()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return {double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6,
            double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6, qint64(usage.ru_minflt)};
}

template<typename State>
void putCpuUse(State &state, const CpuUse &before, double iterations = 1)
{
    const CpuUse after = cpuUse();
    state.counters["user_s"] = (after.userSeconds - before.userSeconds) / iterations;
    state.counters["sys_s"] = (after.systemSeconds - before.systemSeconds) / iterations;
    state.counters["faults"] = double(after.minorFaults - before.minorFaults) / iterations;
}

// kB figures of /proc/self/status ("VmRSS", "VmHWM"), or of another
// process's; -1 when unreadable.
inline qint64 statusKb(const char *field, qint64 pid = 0)
{
    QFile status(pid > 0 ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// CPU seconds (user and kernel, all threads) another process has used so
// far, from /proc/PID/stat; -1 when unreadable.
inline double processCpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command name (which may hold spaces) in its
    // parentheses: the state is field 3, utime and stime fields 14 and 15.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const double ticks = double(::sysconf(_SC_CLK_TCK));
    return (fields[11].toDouble() + fields[12].toDouble()) / ticks;
}

// The environment of the application (or a child like it) started over a
// storage of its own under `home`, offscreen, with `volumes` as its volumes
// folder.
inline QProcessEnvironment applicationEnvironment(const QString &home, const QString &volumes)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("TMPDIR"), home);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("REELCASK_VOLUMES_DIR"), volumes);
    return environment;
}

// One whole process, started and waited for: its wall time from the spawn
// to its end and the CPU time of all its threads (the kernel's own count,
// from wait4), its output thrown away.
struct TimedProcess {
    double wallMs = -1;
    double cpuMs = -1;
    int exitCode = -1;
};

inline TimedProcess runTimedProcess(const QString &program, const QStringList &arguments,
                                    const QProcessEnvironment &environment)
{
    std::vector<QByteArray> texts;
    texts.push_back(QFile::encodeName(program));
    for (const QString &argument : arguments)
        texts.push_back(argument.toLocal8Bit());
    const size_t argumentCount = texts.size();
    for (const QString &variable : environment.toStringList())
        texts.push_back(variable.toLocal8Bit());
    std::vector<char *> argv, envp;
    for (size_t i = 0; i < texts.size(); ++i)
        (i < argumentCount ? argv : envp).push_back(texts[i].data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    TimedProcess run;
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.wallMs = double(timer.nsecsElapsed()) / 1e6;
    run.cpuMs = (double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 + double(usage.ru_utime.tv_usec)
                 + double(usage.ru_stime.tv_usec)) / 1e3;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Starts VmHWM again from the current VmRSS.
inline void resetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// Runs this executable again with "--measure" and the given arguments.
inline int runMeasurementChild(int argc, char **argv)
{
    QStringList arguments{QStringLiteral("--measure")};
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    child.waitForFinished(-1);
    return child.exitCode();
}

// main(): the child measures, the parent prepares and starts the child.
template<typename Measure, typename Prepare>
int dispatchMeasurement(int argc, char **argv, Measure measure, Prepare prepare)
{
    if (argc > 1 && std::strcmp(argv[1], "--measure") == 0) {
        argv[1] = argv[0];
        return measure(argc - 1, argv + 1);
    }
    return prepare(argc, argv);
}

} // namespace rc::bench
