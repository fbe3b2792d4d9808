#include "appservices/UpdateChecker.h"

#include "appservices/WebUrl.h"
#include "core/Log.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace rc {
namespace {

constexpr int kCheckTimeoutMs = 30'000;
const QString kFeedUrlKey = QStringLiteral("updateFeedURL");
const QString kAutomaticKey = QStringLiteral("automaticallyChecksForUpdates");

QUrl feedUrlFromSetting(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return {};
    return webUrl(value.toString()).value_or(QUrl());
}

} // namespace

UpdateChecker::UpdateChecker(UserDefaults &settings, QString currentVersion, Clock &clock, QObject *parent)
    : QObject(parent),
      m_settings(settings),
      m_currentVersion(std::move(currentVersion)),
      m_feedUrl(feedUrlFromSetting(settings.value(kFeedUrlKey))),
      m_nextAutomaticCheck(kAutomaticCheckInterval, [this] { beginCheck(false); }, clock)
{
}

UpdateChecker::~UpdateChecker()
{
    // An abort reports `finished` at once; this object is half gone by then.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

bool UpdateChecker::canCheckForUpdates() const
{
    return !m_feedUrl.isEmpty() && !m_reply;
}

void UpdateChecker::start()
{
    if (m_started)
        return;
    m_started = true;
    if (automaticallyChecksForUpdates())
        beginCheck(false);
}

void UpdateChecker::checkForUpdates()
{
    beginCheck(true);
}

bool UpdateChecker::automaticallyChecksForUpdates() const
{
    const QVariant value = m_settings.value(kAutomaticKey);
    return value.typeId() == QMetaType::Bool ? value.toBool() : true;
}

void UpdateChecker::setAutomaticallyChecksForUpdates(bool enabled)
{
    m_settings.setValue(kAutomaticKey, enabled);
    m_settings.sync();
    if (!enabled)
        m_nextAutomaticCheck.cancel();
    else if (m_started && !m_reply)
        m_nextAutomaticCheck.schedule();
}

void UpdateChecker::beginCheck(bool userInitiated)
{
    if (!canCheckForUpdates())
        return;
    m_nextAutomaticCheck.cancel();
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(m_feedUrl);
    request.setTransferTimeout(kCheckTimeoutMs);
    m_userInitiated = userInitiated;
    m_tooLarge = false;
    m_reply = m_network->get(request);
    QNetworkReply *reply = m_reply;
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
        if (received > kMaxFeedBytes || total > kMaxFeedBytes) {
            m_tooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        UpdateCheckResult result;
        if (m_tooLarge)
            result.failure = QStringLiteral("the version feed is larger than 64 KiB");
        else if (reply->error() != QNetworkReply::NoError)
            result.failure = reply->errorString();
        else
            result = evaluateUpdateFeed(reply->readAll(), m_currentVersion);
        finishCheck(std::move(result));
    });
    emit canCheckForUpdatesChanged(false);
}

void UpdateChecker::finishCheck(UpdateCheckResult result)
{
    m_reply = nullptr;
    result.userInitiated = m_userInitiated;
    if (result.outcome == UpdateCheckResult::Outcome::failed)
        logLine(QStringLiteral("⚠️ [Updater] 업데이트 확인 실패: ") + result.failure);
    if (m_started && automaticallyChecksForUpdates())
        m_nextAutomaticCheck.schedule();
    emit canCheckForUpdatesChanged(true);
    emit checkFinished(result);
}

} // namespace rc
