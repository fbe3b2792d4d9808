#pragma once

#include <QString>

#include <optional>

namespace rc::platform {

// Whether the regular files at `a` and `b` hold the same bytes, compared in
// full (never by size and date: a copy keeps both, and so may a stranger).
// Neither path's own entry is followed when it is a symbolic link, and each
// is opened without blocking, so a FIFO or a device at either path is a
// "no", never a wait. Two paths of one file (one inode) hold the same bytes.
// Nothing when a file cannot be opened or read: unknown, not different.
// Reads both files through; run it off the GUI thread.
std::optional<bool> sameContent(const QString &a, const QString &b);

} // namespace rc::platform
