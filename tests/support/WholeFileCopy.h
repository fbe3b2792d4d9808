#pragma once

#include "platform/SafeFileCopy.h"

namespace rc::test {

// A copy started and placed in one step, as the transfers do it with their
// byte count and cancel check in between; `copiedVersion`, when given,
// receives the version of the source that was copied.
inline std::expected<void, platform::FileOperationError> copyFileData(const QString &source, const QString &destination,
                                                             const platform::FileCopyOptions &options = {},
                                                             platform::FileVersion *copiedVersion = nullptr)
{
    auto pending = platform::startFileCopy(source, destination, options);
    if (!pending)
        return std::unexpected(pending.error());
    if (copiedVersion)
        *copiedVersion = pending->sourceVersion();
    return pending->place(options.replaceExisting, options.isCancelled);
}

} // namespace rc::test
