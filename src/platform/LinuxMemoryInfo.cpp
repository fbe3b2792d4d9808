#include "platform/LinuxMemoryInfo.h"

#include <QFile>
#include <QList>

#include <cmath>
#include <limits>
#include <unistd.h>

namespace rc::platform {
namespace {

QByteArray readSmallFile(const QString &path)
{
    // procfs files report no size: read to the end, with a bound all the same.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(1 << 16);
}

// "avg10=1.23" in a PSI line; nothing when absent or not a finite number.
std::optional<double> avg10Of(const QList<QByteArray> &fields)
{
    for (const QByteArray &field : fields) {
        if (!field.startsWith("avg10="))
            continue;
        bool ok = false;
        const double value = field.mid(6).toDouble(&ok);
        return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

LinuxMemoryInfo::LinuxMemoryInfo(QString meminfoPath, QString pressurePath)
    : m_meminfoPath(std::move(meminfoPath))
    , m_pressurePath(std::move(pressurePath))
{
}

quint64 LinuxMemoryInfo::physicalMemoryBytes() const
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? quint64(pages) * quint64(pageSize) : 0;
}

std::optional<quint64> LinuxMemoryInfo::availableMemoryBytes() const
{
    return parseAvailableBytes(readSmallFile(m_meminfoPath));
}

MemoryPressure LinuxMemoryInfo::pressure() const
{
    return parsePressure(readSmallFile(m_pressurePath));
}

std::optional<quint64> LinuxMemoryInfo::parseAvailableBytes(const QByteArray &meminfo)
{
    // "MemFree:         123456 kB"
    constexpr quint64 maxKb = std::numeric_limits<quint64>::max() / 1024 / 2;
    std::optional<quint64> freeKb, inactiveKb;
    for (const QByteArray &line : meminfo.split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2 || (parts.size() > 2 && parts[2] != "kB"))
            continue;
        bool ok = false;
        const quint64 kb = parts[1].toULongLong(&ok);
        if (!ok || kb > maxKb)
            continue;
        if (parts[0] == "MemFree:")
            freeKb = kb;
        else if (parts[0] == "Inactive:")
            inactiveKb = kb;
    }
    if (!freeKb || !inactiveKb)
        return std::nullopt;
    return (*freeKb + *inactiveKb) * 1024;
}

MemoryPressure LinuxMemoryInfo::parsePressure(const QByteArray &psi)
{
    // some avg10=0.00 avg60=0.00 avg300=0.00 total=0
    // full avg10=0.00 avg60=0.00 avg300=0.00 total=0
    std::optional<double> some, full;
    for (const QByteArray &line : psi.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.first() == "some")
            some = avg10Of(fields);
        else if (fields.first() == "full")
            full = avg10Of(fields);
    }
    if (full && *full >= criticalFullAvg10)
        return MemoryPressure::critical;
    if (some && *some >= warningSomeAvg10)
        return MemoryPressure::warning;
    return MemoryPressure::normal;
}

} // namespace rc::platform
