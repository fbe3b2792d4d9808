#include "platform/ProcessIdentity.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <cerrno>
#include <csignal>

#include <sys/types.h>
#include <unistd.h>

namespace rc::platform {
namespace {

// The fields of /proc/<pid>/stat after the name (field 2), which may hold
// blanks and parentheses: the state first, the start time 20th.
QList<QByteArray> processStat(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray stat = file.readAll();
    const qsizetype nameEnd = stat.lastIndexOf(')');
    return nameEnd < 0 ? QList<QByteArray>() : stat.mid(nameEnd + 2).split(' ');
}

} // namespace

QString bootId()
{
    QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().trimmed()) : QString();
}

QString processStartTime(qint64 pid)
{
    const QList<QByteArray> fields = processStat(pid);
    return fields.size() > 19 ? QString::fromLatin1(fields[19]) : QString();
}

bool processRuns(qint64 pid, const QString &boot, const QString &started)
{
    if (pid <= 0 || pid == qint64(::getpid()))
        return false;
    if (!boot.isEmpty() && boot != bootId())
        return false;
    if (!(::kill(pid_t(pid), 0) == 0 || errno == EPERM))
        return false;
    const QList<QByteArray> fields = processStat(pid);
    if (fields.isEmpty())
        return false; // gone between the two looks
    // Z: ended, waiting for its parent to reap it; X (x): being torn down.
    const QByteArray &state = fields[0];
    if (state == "Z" || state == "X" || state == "x")
        return false;
    return started.isEmpty() || (fields.size() > 19 && QString::fromLatin1(fields[19]) == started);
}

} // namespace rc::platform
