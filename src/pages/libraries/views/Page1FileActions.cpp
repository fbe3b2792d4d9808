#include "pages/libraries/views/Page1FileActions.h"

#include "platform/FileManagerActions.h"

namespace rc {

Page1FileActions Page1FileActions::system()
{
    // The shared actions are looked up at each call, so that a fake a test
    // installs later still takes the request.
    return {[](const QString &path) { platform::FileManagerActions::shared().reveal({path}); },
            [](const QString &path) { platform::FileManagerActions::shared().open(path); }};
}

} // namespace rc
