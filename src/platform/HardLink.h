#pragma once

#include <QString>

#include <expected>

namespace rc::platform {

// Gives the file at `existing` a second name, `newPath` (link(2), not
// following a link at `existing`): both names then hold the same bytes, and
// replacing one name later leaves the other as it was. Fails with errno
// when `newPath` exists, or where the file system has no hard links
// (EPERM, EXDEV, ENOTSUP...).
std::expected<void, int> makeHardLink(const QString &existing, const QString &newPath);

} // namespace rc::platform
