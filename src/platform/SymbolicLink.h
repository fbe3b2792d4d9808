#pragma once

#include <QString>

#include <optional>

namespace rc::platform {

// Whether lstat of the path succeeds and sees a symbolic link (the link
// itself, never what it points to).
bool isSymbolicLink(const QString &path);

// The destination text stored in the link at `path`, exactly as written (a
// relative destination stays relative). Nothing when the path is not a link
// or cannot be read.
std::optional<QString> symbolicLinkDestination(const QString &path);

} // namespace rc::platform
