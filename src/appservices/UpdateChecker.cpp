#include "appservices/UpdateChecker.h"

#include "appservices/HttpSession.h"
#include "appservices/WebUrl.h"
#include "core/Debouncer.h"
#include "core/Log.h"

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
      m_nextAutomaticCheck(std::make_unique<Debouncer>(kAutomaticCheckInterval, [this] { beginCheck(false); }, clock))
{
}

UpdateChecker::~UpdateChecker() = default;

bool UpdateChecker::canCheckForUpdates() const
{
    return !m_feedUrl.isEmpty() && !m_checking && !m_withoutHttp;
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
        m_nextAutomaticCheck->cancel();
    else if (m_started && canCheckForUpdates())
        m_nextAutomaticCheck->schedule();
}

void UpdateChecker::beginCheck(bool userInitiated)
{
    if (!canCheckForUpdates())
        return;
    m_nextAutomaticCheck->cancel();
    m_userInitiated = userInitiated;
    if (!m_network)
        m_network = m_makeSession();
    if (!m_network) {
        m_withoutHttp = true;
        UpdateCheckResult result;
        result.failure = QStringLiteral("HTTP is not available (its module cannot be opened)");
        finishCheck(std::move(result));
        return;
    }
    m_checking = true;
    m_network->get(m_feedUrl, kMaxFeedBytes, kCheckTimeoutMs, [this](HttpAnswer answer) {
        UpdateCheckResult result;
        if (answer.tooLarge)
            result.failure = QStringLiteral("the version feed is larger than 64 KiB");
        else if (answer.failure)
            result.failure = *answer.failure;
        else
            result = evaluateUpdateFeed(answer.body, m_currentVersion);
        finishCheck(std::move(result));
    });
    emit canCheckForUpdatesChanged(false);
}

void UpdateChecker::finishCheck(UpdateCheckResult result)
{
    m_checking = false;
    result.userInitiated = m_userInitiated;
    if (result.outcome == UpdateCheckResult::Outcome::failed)
        logLine(QStringLiteral("⚠️ [Updater] 업데이트 확인 실패: ") + result.failure);
    if (m_started && automaticallyChecksForUpdates() && !m_withoutHttp)
        m_nextAutomaticCheck->schedule();
    emit canCheckForUpdatesChanged(canCheckForUpdates());
    emit checkFinished(result);
}

} // namespace rc
