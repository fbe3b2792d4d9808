#include "appservices/AppVersionInfo.h"

#include "appservices/BuildNumber.h"

namespace rc {
namespace {

std::optional<QString> nonEmpty(const char *text)
{
    const QString value = QString::fromUtf8(text);
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

} // namespace

AppVersionInfo AppVersionInfo::current()
{
    return {nonEmpty(RC_APP_SHORT_VERSION), nonEmpty(RC_APP_BUILD_NUMBER)};
}

} // namespace rc
