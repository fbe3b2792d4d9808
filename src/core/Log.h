#pragma once

#include <QString>

#include <functional>

namespace rc {

// One line per event on standard output, in the system's own format
// ("🔴 [Tag] message ..."). Thread-safe; lines never interleave.
void logLine(const QString &line);

// Observers see every line after it is written. Tests use this to assert on
// what was (or was not) logged; the returned id removes the observer.
using LogObserver = std::function<void(const QString &line)>;
int addLogObserver(LogObserver observer);
void removeLogObserver(int id);

} // namespace rc
