#include "appservices/HttpAnalyticsClient.h"

#include "appservices/HttpSession.h"
#include "appservices/WebUrl.h"

#include "core/JsonCoding.h"

#include <QJsonObject>

namespace rc {
namespace {

constexpr int kPostTimeoutMs = 30'000;

QUrl endpointFromSetting(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return {};
    return webUrl(value.toString()).value_or(QUrl());
}

} // namespace

HttpAnalyticsClient::HttpAnalyticsClient(UserDefaults &settings, QObject *parent)
    : QObject(parent), m_settings(settings)
{
}

HttpAnalyticsClient::~HttpAnalyticsClient() = default;

void HttpAnalyticsClient::configure()
{
    m_endpoint = endpointFromSetting(m_settings.value(QStringLiteral("analyticsEndpointURL")));
    m_configured = true;
}

void HttpAnalyticsClient::setCollectionEnabled(bool enabled)
{
    m_collectionEnabled = enabled;
}

void HttpAnalyticsClient::logEvent(const QString &name, const QVariantMap &parameters)
{
    if (!m_configured || !m_collectionEnabled || m_endpoint.isEmpty())
        return;
    const QJsonObject body{{QStringLiteral("name"), name},
                           {QStringLiteral("params"), QJsonObject::fromVariantMap(parameters)}};
    const auto bytes = json::sharedJSONEncoder().encodeJson(body);
    if (!bytes)
        return;
    if (!m_network)
        m_network = m_makeSession();
    if (!m_network)
        return;
    ++m_inFlight;
    m_network->post(m_endpoint, *bytes, QStringLiteral("application/json"), kPostTimeoutMs, [this](const HttpAnswer &) {
        --m_inFlight;
        emit requestFinished();
    });
}

} // namespace rc
