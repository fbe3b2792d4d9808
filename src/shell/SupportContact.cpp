#include "shell/SupportContact.h"

#include "appservices/AppSettings.h"

#include <QRegularExpression>

namespace rc {

std::optional<QString> supportEmailAddress()
{
    const QString address = appSettings().value(QStringLiteral("supportEmail")).toString().trimmed();
    // No address is the installation's default: the pattern, compiled on
    // its first match, is not needed before the window's first frame.
    if (address.isEmpty())
        return std::nullopt;
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}$"));
    if (!plain.match(address).hasMatch())
        return std::nullopt;
    return address;
}

std::optional<QUrl> supportMailUrl()
{
    const auto address = supportEmailAddress();
    if (!address)
        return std::nullopt;
    return QUrl(QStringLiteral("mailto:") + *address);
}

} // namespace rc
