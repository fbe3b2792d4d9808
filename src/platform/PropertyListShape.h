#pragma once

// Structural checks run before bytes reach libplist. libplist 2.2 parses
// both formats recursively without a depth limit (deep nesting overflows the
// stack) and expands a binary list's shared references into copies (a small
// file can ask for billions of nodes), and it aborts the process on a
// UTF-16 string or key that holds U+0000. These checks refuse such input
// first; everything else is left to libplist.

#include "platform/PropertyList.h"

#include <optional>

namespace rc::platform::plistshape {

// Nodes a binary list may expand to once its shared references are copied.
inline constexpr qint64 kMaxExpandedNodes = 2'000'000;

bool isBinary(const char *data, qsizetype length);

// Nothing when the bytes are fit for libplist, else the reason to refuse.
std::optional<PropertyListError> checkXml(const char *data, qsizetype length, int maxDepth);
std::optional<PropertyListError> checkBinary(const char *data, qsizetype length, int maxDepth);

} // namespace rc::platform::plistshape
