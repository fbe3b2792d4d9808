#pragma once

#include <QString>

namespace rc::platform {

// What names one process across pid reuse and reboots: the kernel's boot id
// and the process's start time since that boot (/proc/<pid>/stat, field
// 22). Empty when it cannot be read.
QString bootId();
QString processStartTime(qint64 pid);

// Whether the process `pid` of the boot `boot` that started at `started`
// still runs. Not this process, not after a reboot, not a pid reused by
// another process (another start time), and not a process that has ended
// but was not reaped yet (a zombie, or one being torn down): each is a
// process that runs nothing any more. An empty `boot` or `started` is not
// compared.
bool processRuns(qint64 pid, const QString &boot, const QString &started);

} // namespace rc::platform
