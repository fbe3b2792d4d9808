#pragma once

namespace rc {

// The destination panel page 3 shows. Kept in memory only: every start
// begins with `none`.
enum class DestinationPanelMode { none, libraryEmbed, transfer, externalToExternal };

} // namespace rc
