#include "platform/LinuxMemoryInfo.h"

#include <QFile>

#include <unistd.h>

namespace rc::platform {

quint64 LinuxMemoryInfo::physicalMemoryBytes() const
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? quint64(pages) * quint64(pageSize) : 0;
}

std::optional<quint64> LinuxMemoryInfo::availableMemoryBytes() const
{
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<quint64> freeKb, inactiveKb;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2)
            continue;
        if (parts[0] == "MemFree:")
            freeKb = parts[1].toULongLong();
        else if (parts[0] == "Inactive:")
            inactiveKb = parts[1].toULongLong();
    }
    if (!freeKb || !inactiveKb)
        return std::nullopt;
    return (*freeKb + *inactiveKb) * 1024;
}

MemoryPressure LinuxMemoryInfo::pressure() const
{
    return MemoryPressure::normal;
}

} // namespace rc::platform
