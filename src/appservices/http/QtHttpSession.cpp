#include "appservices/http/QtHttpSession.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace rc {

QtHttpSession::~QtHttpSession()
{
    // An abort reports `finished` at once, to an owner that is going.
    for (QNetworkReply *reply : m_network.findChildren<QNetworkReply *>()) {
        reply->disconnect();
        reply->abort();
    }
}

void QtHttpSession::get(const QUrl &url, qint64 maxBytes, int timeoutMs, std::function<void(HttpAnswer)> done)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    follow(m_network.get(request), maxBytes, std::move(done));
}

void QtHttpSession::post(const QUrl &url, const QByteArray &body, const QString &contentType, int timeoutMs,
                         std::function<void(HttpAnswer)> done)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    request.setTransferTimeout(timeoutMs);
    follow(m_network.post(request, body), -1, std::move(done));
}

void QtHttpSession::follow(QNetworkReply *reply, qint64 maxBytes, std::function<void(HttpAnswer)> done)
{
    auto tooLarge = std::make_shared<bool>(false);
    if (maxBytes >= 0)
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [reply, maxBytes, tooLarge](qint64 received, qint64 total) {
                             if (received > maxBytes || total > maxBytes) {
                                 *tooLarge = true;
                                 reply->abort();
                             }
                         });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, maxBytes, tooLarge, done = std::move(done)] {
        reply->deleteLater();
        HttpAnswer answer;
        answer.tooLarge = *tooLarge;
        if (answer.tooLarge)
            answer.failure = QStringLiteral("the answer is larger than %1 bytes").arg(maxBytes);
        else if (reply->error() != QNetworkReply::NoError)
            answer.failure = reply->errorString();
        else
            answer.body = reply->readAll();
        if (done)
            done(std::move(answer));
    });
}

} // namespace rc

extern "C" Q_DECL_EXPORT rc::HttpSession *rc_makeHttpSession()
{
    return new rc::QtHttpSession;
}
