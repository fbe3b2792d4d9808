#pragma once

#include <QString>

#include <optional>

namespace rc {

// The application's version as its build states it: the short version
// (the project version, "0.1.0") and the build number (the RC_BUILD_NUMBER
// setting of the build, else the commit count of the history it was built
// from). Each caller shows a missing value its own way ("unknown" in usage
// events, "?" on screen).
struct AppVersionInfo {
    std::optional<QString> shortVersion;
    std::optional<QString> buildNumber;

    static AppVersionInfo current();
};

} // namespace rc
