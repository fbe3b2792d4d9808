#pragma once

// The figures every benchmark prints beside its timings: medians of the
// rounds, and the load average the machine ran at.

#include <QFile>
#include <QList>
#include <QString>

#include <algorithm>

namespace rc::bench {

// The middle value (the upper one of an even count); 0 for no rounds.
inline double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The 1, 5 and 15 minute load averages, or "?" where the kernel gives none.
inline QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(u' ', 0, 2);
}

} // namespace rc::bench
