#pragma once

#include "pages/management/Page3ViewModel.h"
#include "pages/management/views/Page3ScreenServices.h"
#include "platform/FileManagerActions.h"
#include "ui/FileIcons.h"

namespace rc::test {

// The file manager a test may replace with a recording one.
inline FileManagerRequests systemFileActions()
{
    return {[](const QString &path) { platform::FileManagerActions::shared().reveal({path}); },
            [](const QString &path) { platform::FileManagerActions::shared().open(path); }};
}

// The icons of the test program's screens (one for all, as the process has).
inline FileIcons &testFileIcons()
{
    static FileIcons icons;
    return icons;
}

// Page 3's screen over the test's own model: its preferences and clock.
inline Page3ScreenServices screenServicesOf(Page3ViewModel &model)
{
    return {model.services().preferences, model.services().clock, testFileIcons(), systemFileActions()};
}

} // namespace rc::test
