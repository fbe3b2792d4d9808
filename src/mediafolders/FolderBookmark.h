#pragma once

#include "platform/BookmarkData.h"

#include <QByteArray>
#include <QString>

#include <expected>

namespace rc {

// The bookmark of a folder the user registered, from the platform's own
// bookmark records. There is no security scope to ask for and no sandbox key
// to miss, so one attempt decides. Keeps no state; any thread (the registry
// runs it off the main thread).
std::expected<QByteArray, platform::BookmarkError> makeFolderBookmark(const QString &path);

} // namespace rc
