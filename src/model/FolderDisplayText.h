#pragma once

#include <QString>

#include <optional>

namespace rc {

// The name and path lines shown for a registered folder (media folders and
// monitored folders share the rule): the resolved place first, then the last
// known path, then the catalog's "unknown_folder" text. Both take paths, not
// URL texts; trailing slashes are ignored as a file URL ignores them.
QString folderDisplayName(const std::optional<QString> &resolvedPath, const std::optional<QString> &lastKnownPath);
QString folderDisplayPath(const std::optional<QString> &resolvedPath, const std::optional<QString> &lastKnownPath);

} // namespace rc
