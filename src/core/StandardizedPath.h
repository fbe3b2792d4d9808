#pragma once

#include <QString>

namespace rc {

// The lexical standard form of a file path, the way a file URL is
// standardized: "." and ".." pieces resolved, repeated and trailing slashes
// dropped, symbolic links never followed. A relative path is taken against
// the process's current folder, as a file URL made from it would be; ".."
// above the root stays at the root ("/.." is "/"). The empty text stays empty
// (it names no file).
QString standardizedPath(const QString &path);

} // namespace rc
