#pragma once

#include "platform/MemoryInfo.h"

#include <QByteArray>
#include <QString>

namespace rc::platform {

// Memory as Linux reports it: physical size from sysconf, free plus inactive
// from /proc/meminfo, the pressure level from the kernel's pressure stall
// information (/proc/pressure/memory). The file paths are parameters so that
// the parsing is tested on fixture text.
class LinuxMemoryInfo final : public MemoryInfoSource
{
public:
    explicit LinuxMemoryInfo(QString meminfoPath = QStringLiteral("/proc/meminfo"),
                             QString pressurePath = QStringLiteral("/proc/pressure/memory"));

    quint64 physicalMemoryBytes() const override;
    std::optional<quint64> availableMemoryBytes() const override;
    MemoryPressure pressure() const override;

    // "MemFree" plus "Inactive" in bytes; nothing unless both are there.
    static std::optional<quint64> parseAvailableBytes(const QByteArray &meminfo);
    // The level that a PSI "some"/"full" text stands for; normal when the
    // text says nothing readable.
    static MemoryPressure parsePressure(const QByteArray &psi);

    // Shares of the last ten seconds (avg10, in percent) at which the level
    // rises. Warning: some task waited for memory a tenth of the time, the
    // kernel is reclaiming hard (what a Mac calls warning). Critical: every
    // running task stalled together a fifth of the time, the machine is
    // thrashing; that is still far below systemd-oomd's 60 % at which it
    // starts killing, so heavy work backs off before anything is killed.
    static constexpr double warningSomeAvg10 = 10.0;
    static constexpr double criticalFullAvg10 = 20.0;

private:
    QString m_meminfoPath;
    QString m_pressurePath;
};

} // namespace rc::platform
