#pragma once

#include "shell/ReelcaskApp.h"

namespace rc {

class StartupScreenSource;

// The process's settings, usage log and desktop notices for the application
// object.
ReelcaskApp::LaunchServices applicationLaunchServices();

// The process's preferences, usage log and maintenance targets for the main
// window; the factory reset stops `bootstrap`'s restore while it runs.
ReelcaskApp::WindowServices applicationWindowServices(StartupScreenSource &bootstrap);

} // namespace rc
