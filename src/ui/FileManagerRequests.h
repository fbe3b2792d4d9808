#pragma once

#include <QString>

#include <functional>

namespace rc {

// What pages 1 and 3 ask of the file manager: one seam for every reveal
// and open button of their views. The application's wiring hands the
// desktop's, which reports its own failures; tests record the requests
// instead of launching anything. Page 1's views leave an empty one alone.
struct FileManagerRequests {
    // Shows the entry selected in its folder.
    std::function<void(const QString &path)> reveal;
    // Opens a file, a folder or a bundle with its application.
    std::function<void(const QString &path)> open;
};

} // namespace rc
