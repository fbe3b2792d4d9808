#pragma once

#include "shell/MaintenanceTargets.h"

#include <functional>

namespace rc {

// The settings window's maintenance over the process's own stores.
MaintenanceTargets &processMaintenanceTargets();
// How the process's factory reset stops a running start-up restore.
void setProcessBootstrapCancel(std::function<void()> cancel);

} // namespace rc
