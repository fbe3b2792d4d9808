#pragma once

#include "appservices/HttpSession.h"

#include <QNetworkAccessManager>

namespace rc {

// HttpSession over one QNetworkAccessManager.
class QtHttpSession final : public HttpSession
{
public:
    ~QtHttpSession() override;

    void get(const QUrl &url, qint64 maxBytes, int timeoutMs, std::function<void(HttpAnswer)> done) override;
    void post(const QUrl &url, const QByteArray &body, const QString &contentType, int timeoutMs,
              std::function<void(HttpAnswer)> done) override;

private:
    // Answers `done` once the reply finishes; `maxBytes` < 0: no limit.
    void follow(QNetworkReply *reply, qint64 maxBytes, std::function<void(HttpAnswer)> done);

    QNetworkAccessManager m_network;
};

} // namespace rc
