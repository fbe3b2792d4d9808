#pragma once

#include <QString>

namespace rc {

// The key of a path in the existence map and the verified set: the path
// standardized as a file (links never followed).
QString normalizedLocationPath(const QString &path);

} // namespace rc
