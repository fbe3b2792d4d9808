#pragma once

#include "shell/ShellPageServices.h"

namespace rc {

struct ApplicationPageModels;
class Page1ViewModel;
struct Page1ScreenServices;
struct Page2ScreenServices;
struct Page3ScreenServices;

// The pages' screens over the process's page models, each with the
// process's own collaborators: what the main window is given.
ShellPageServices applicationShellPages(const ApplicationPageModels &models);

// Page 1's screen collaborators in the process, the desktop's file manager
// and the process's preview services among them.
Page1ScreenServices applicationPage1ScreenServices(Page1ViewModel &model);

// Page 2's screen collaborators in the process: the registry, the usage
// marks, the stored analyses, the metadata cache, the volume events, the
// desktop's file manager and the preview's services.
Page2ScreenServices applicationPage2ScreenServices();

// Page 3's screen collaborators in the process: the preferences, the clock,
// the desktop's file manager and the preview's services.
Page3ScreenServices applicationPage3ScreenServices();

} // namespace rc
