#include "linkstatus/LinkStatusPaths.h"

#include "core/StandardizedPath.h"

namespace rc {

QString normalizedLocationPath(const QString &path)
{
    return standardizedPath(path);
}

} // namespace rc
