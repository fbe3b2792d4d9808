#pragma once


#include <memory>

namespace rc {

class StartupScreenSource;

// Before anything reads or writes a store: a logout's SIGTERM still takes
// the debounced writes to the disk, the temporaries a killed writer left
// are removed, and, when a file operation was cut off last time (a kill, a
// crash, a power cut), no new one may start until the recovery
// (JournalRecoveryRunner) has finished or put back its files. Main thread,
// once.
void prepareApplicationStorage();

// The media deletion's questions and notices, and the file manager's
// failures, as the window's alerts. Before the page models, whose deletion
// service takes the process's services as they are when it is made. Main
// thread, once.
void installApplicationAlerts();

// The start-up screen's phases and progress, read from the process's
// bootstrap.
std::unique_ptr<StartupScreenSource> applicationStartupScreen();

} // namespace rc
