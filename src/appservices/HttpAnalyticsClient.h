#pragma once

#include "appservices/AnalyticsClient.h"
#include "appservices/HttpSession.h"
#include "appservices/UserDefaults.h"

#include <QObject>
#include <QUrl>

#include <memory>

namespace rc {

// Posts each usage event as one JSON object ({"name": ..., "params": {...}})
// to the endpoint named by the setting "analyticsEndpointURL". There is no
// built-in host: with no endpoint (missing, not an absolute http or https URL)
// nothing is ever sent, and nothing is sent before configure() or while
// collection is off. A failed post is dropped: no retry, no report. Without
// HTTP (makeHttpSession gives no session) every event is dropped.
// Main thread only.
class HttpAnalyticsClient final : public QObject, public AnalyticsClient
{
    Q_OBJECT

public:
    // `settings` must outlive the client.
    explicit HttpAnalyticsClient(UserDefaults &settings, QObject *parent = nullptr);
    ~HttpAnalyticsClient() override;

    // Reads the endpoint setting.
    void configure() override;
    void setCollectionEnabled(bool enabled) override;
    void logEvent(const QString &name, const QVariantMap &parameters) override;

    QUrl endpoint() const { return m_endpoint; }
    bool isCollectionEnabled() const { return m_collectionEnabled; }
    // Posts sent and not yet answered.
    int requestsInFlight() const { return m_inFlight; }

    // Where the posts take their session from (makeHttpSession unless a
    // test says otherwise).
    void setHttpSessionMaker(HttpSessionMaker maker) { m_makeSession = std::move(maker); }

signals:
    void requestFinished();

private:
    UserDefaults &m_settings;
    QUrl m_endpoint;
    bool m_configured = false;
    bool m_collectionEnabled = false;
    int m_inFlight = 0;
    HttpSessionMaker m_makeSession = makeHttpSession;
    // Made with the first post. Last, so that it goes first: posts in flight
    // then report to nobody.
    std::unique_ptr<HttpSession> m_network;
};

} // namespace rc
