#pragma once

#include <QString>

#include <functional>

namespace rc {

// The file manager as page 3's views use it: a destination revealed or
// opened. The process hands the desktop's, which reports its own failures;
// tests record the requests instead of launching anything.
struct Page3FileActions {
    // Shows the entry selected in its folder.
    std::function<void(const QString &path)> reveal;
    // Opens a file, a folder or a bundle with its application.
    std::function<void(const QString &path)> open;
};

} // namespace rc
