#include "appservices/AnalyticsManager.h"

#include "appservices/AnalyticsClient.h"
#include "appservices/AppPreferences.h"
#include "appservices/AppSettings.h"
#include "appservices/HttpAnalyticsClient.h"

#include <cmath>

namespace rc {
namespace {

bool isToken(const QString &text)
{
    if (text.isEmpty() || text.size() > 64)
        return false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_'))
            return false;
    }
    return true;
}

// Counts, durations, flags and vocabulary tokens pass; a text that could be a
// path or a name (a slash, a dot, a capital, a space, any other letter) and
// every other kind of value stay behind.
bool isAnonymousValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        return std::isfinite(value.toDouble());
    case QMetaType::QString:
        return isToken(value.toString());
    default:
        return false;
    }
}

} // namespace

AnalyticsManager::AnalyticsManager(AppPreferences &preferences, AnalyticsClient &client, const AppVersionInfo &version,
                                   QObject *parent)
    : QObject(parent),
      m_preferences(preferences),
      m_client(client),
      m_appVersion(version.shortVersion.value_or(QStringLiteral("unknown"))),
      m_buildNumber(version.buildNumber.value_or(QStringLiteral("unknown")))
{
    connect(&preferences, &AppPreferences::analyticsEnabledChanged, this,
            [this](bool enabled) { m_client.setCollectionEnabled(enabled); });
}

AnalyticsManager::~AnalyticsManager() = default;

AnalyticsManager &AnalyticsManager::shared()
{
    static AnalyticsManager *const instance = [] {
        auto *client = new HttpAnalyticsClient(appSettings());
        return new AnalyticsManager(AppPreferences::shared(), *client, AppVersionInfo::current());
    }();
    return *instance;
}

void AnalyticsManager::configureClientAtLaunch()
{
    m_client.configure();
    m_client.setCollectionEnabled(m_preferences.analyticsEnabled());
}

void AnalyticsManager::logEvent(AnalyticsEvent event, const QVariantMap &parameters)
{
    if (!m_preferences.analyticsEnabled())
        return;
    QVariantMap sent;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        if (isAnonymousValue(it.value()))
            sent.insert(it.key(), it.value());
    sent.insert(QStringLiteral("app_version"), m_appVersion);
    sent.insert(QStringLiteral("build_number"), m_buildNumber);
    m_client.logEvent(analyticsEventName(event), sent);
}

} // namespace rc
