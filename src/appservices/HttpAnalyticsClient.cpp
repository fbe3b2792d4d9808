#include "appservices/HttpAnalyticsClient.h"

#include "appservices/WebUrl.h"

#include "core/JsonCoding.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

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
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(m_endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(kPostTimeoutMs);
    QNetworkReply *reply = m_network->post(request, *bytes);
    ++m_inFlight;
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        --m_inFlight;
        emit requestFinished();
    });
}

} // namespace rc
