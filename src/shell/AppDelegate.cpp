#include "shell/AppDelegate.h"

#include "appservices/SecondaryInstance.h"
#include "core/Log.h"
#include "model/UiText.h"
#include "platform/SingleInstanceChannel.h"

#include <QUrl>

namespace rc {

AppDelegate::AppDelegate(platform::SingleInstanceChannel &channel, Hooks hooks, QObject *parent)
    : QObject(parent), m_channel(channel), m_hooks(std::move(hooks))
{
    m_secondaryExit.setSingleShot(true);
    m_secondaryExit.setInterval(kSecondaryExitDelay);
    connect(&m_secondaryExit, &QTimer::timeout, this, [this] { forwardToPrimaryInstance({}); });
    m_handOverLimit.setSingleShot(true);
    m_handOverLimit.setInterval(kHandOverLimit);
    connect(&m_handOverLimit, &QTimer::timeout, this, [this] { end(0); });
    connect(&m_channel, &platform::SingleInstanceChannel::handOverFinished, this, [this] {
        if (m_handingOver)
            end(0);
    });
}

AppDelegate::~AppDelegate() = default;

bool AppDelegate::applicationWillFinishLaunching()
{
    if (!m_channel.connectToPrimary()) {
        if (m_hooks.storageHeldBy) {
            // Two copies must never write one storage: the one that holds it
            // cannot be reached (another machine, or it does not answer).
            const QString why = UiText::format(QStringLiteral("storage_held_by_another_copy %@"), {*m_hooks.storageHeldBy});
            logLine(QStringLiteral("⛔ [App] 다른 Reelcask가 같은 저장 폴더를 쓰고 있어 종료합니다: %1").arg(*m_hooks.storageHeldBy));
            becomeSecondaryInstance();
            if (m_hooks.tellWhyItQuits)
                m_hooks.tellWhyItQuits(why, [this] { end(1); });
            else
                end(1);
            return true;
        }
        // The first copy: later copies find this one from now on.
        if (!m_channel.listen()) {
            // Unguarded, a second copy would run beside this one on the same
            // stores; this copy ends instead, doing nothing.
            logLine(QStringLiteral("⛔ [App] 단일 인스턴스 채널을 열 수 없어 종료합니다: %1").arg(m_channel.failureReason()));
            becomeSecondaryInstance();
            end(1);
            return true;
        }
        connect(&m_channel, &platform::SingleInstanceChannel::activationRequested, this,
                [this] { applicationShouldHandleReopen(false); });
        connect(&m_channel, &platform::SingleInstanceChannel::openRequested, this, &AppDelegate::openUrls);
        return false;
    }
    logLine(QStringLiteral("[App] 중복 인스턴스 감지 (existing PID %1) → 보조 인스턴스로 전환")
                .arg(m_channel.primaryProcessId()));
    becomeSecondaryInstance();
    m_hasPrimary = true;
    m_channel.sendActivate();
    m_secondaryExit.start();
    return true;
}

void AppDelegate::applicationDidFinishLaunching()
{
    if (isSecondaryInstance())
        return;
    if (m_hooks.configureAnalytics)
        m_hooks.configureAnalytics();
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    if (!hasVisibleWindows && m_hooks.bringForward)
        m_hooks.bringForward();
    return true;
}

bool AppDelegate::isOwnSchemeUrl(const QString &url)
{
    const QString prefix = QString::fromLatin1(kUrlScheme) + QLatin1Char(':');
    return url.startsWith(prefix, Qt::CaseSensitive) && QUrl(url, QUrl::StrictMode).isValid();
}

void AppDelegate::openUrls(const QStringList &urls)
{
    QStringList own;
    for (const QString &url : urls)
        if (isOwnSchemeUrl(url))
            own.append(url);
    if (isSecondaryInstance()) {
        m_secondaryExit.stop();
        forwardToPrimaryInstance(own);
        return;
    }
    for (const QString &url : std::as_const(own)) {
        logLine(QStringLiteral("🔗 [App] URL 열기: %1").arg(url));
        if (m_hooks.bringForward)
            m_hooks.bringForward();
    }
}

void AppDelegate::forwardToPrimaryInstance(const QStringList &urls)
{
    if (urls.isEmpty() || !m_hasPrimary) {
        end(0);
        return;
    }
    m_handingOver = true;
    m_handOverLimit.start();
    m_channel.sendOpenRequest(urls);
}

void AppDelegate::end(int status)
{
    if (m_ended)
        return;
    m_ended = true;
    m_secondaryExit.stop();
    m_handOverLimit.stop();
    if (m_hooks.exit)
        m_hooks.exit(status);
}

} // namespace rc
