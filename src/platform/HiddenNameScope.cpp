#include "platform/HiddenNameScope.h"

#include <QRegularExpression>

namespace rc::platform {
namespace {

thread_local QString t_token;

} // namespace

HiddenNameScope::HiddenNameScope(QString token) : m_previous(std::exchange(t_token, std::move(token))) {}

HiddenNameScope::~HiddenNameScope() { t_token = std::move(m_previous); }

QString hiddenNameToken() { return t_token; }

QString hiddenNamePrefix(const QString &name, const QString &role, const QString &token)
{
    QString prefix = u'.' + name + QStringLiteral(".rc-") + role + u'-';
    if (!token.isEmpty())
        prefix += token + u'-';
    return prefix;
}

bool isHiddenNameToken(const QString &token)
{
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{8}$"));
    return form.match(token).hasMatch();
}

} // namespace rc::platform
