#pragma once

#include <QString>

#include <functional>

namespace rc {

// Revealing a file or folder in the file manager and opening a file or
// bundle with its application: the one seam page 1's views call. The
// application's wiring hands the desktop's; tests record the requests
// instead of launching anything. Empty: nothing happens.
struct Page1FileActions {
    std::function<void(const QString &path)> reveal;
    std::function<void(const QString &path)> open;
};

} // namespace rc
