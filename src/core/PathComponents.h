#pragma once

#include <QString>

namespace rc {

// The text after the last "/" of a path: the whole path when it has none,
// empty for a path that ends with "/" (callers that accept a trailing slash
// standardize first).
inline QString lastPathComponent(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace rc
