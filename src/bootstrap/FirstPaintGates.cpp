#include "bootstrap/FirstPaintGates.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace rc {
namespace {

// 1 January 2001, 00:00 UTC, in milliseconds since 1970.
constexpr qint64 kReferenceDateMs = 978307200000;

QString lastPathComponent(const QString &path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return QFileInfo(trimmed).fileName();
}

} // namespace

qint64 FirstPaintGate::activate(const QString &reason, double durationSeconds)
{
    ++m_token;
    const double nowSeconds = double(m_clock.now().toMSecsSinceEpoch() - kReferenceDateMs) / 1000.0;
    m_activeUntil = std::max(m_activeUntil, nowSeconds + durationSeconds);
    const double durationMs = std::isfinite(durationSeconds) ? durationSeconds * 1000.0 : 0.0;
    m_activeUntilMs = std::max(m_activeUntilMs, m_clock.monotonicMs() + qint64(std::llround(durationMs)));
    m_reason = reason;
    return qint64(m_token);
}

void FirstPaintGate::closeEarly(qint64 token, const QString &reason)
{
    if (qint64(m_token) != token)
        return;
    m_activeUntil = 0;
    m_activeUntilMs = 0;
    m_reason = reason;
}

Page1FirstPaintGate &Page1FirstPaintGate::shared()
{
    static Page1FirstPaintGate gate(Clock::system());
    static const bool installed = [] {
        installLibrariesFirstPaintGateView(&gate);
        return true;
    }();
    Q_UNUSED(installed);
    return gate;
}

Page1FirstPaintGate::~Page1FirstPaintGate()
{
    if (librariesFirstPaintGateView() == this)
        installLibrariesFirstPaintGateView(nullptr);
}

Page2FirstPaintGate &Page2FirstPaintGate::shared()
{
    static Page2FirstPaintGate gate(Clock::system());
    static const bool installed = [] {
        installMediaFoldersFirstPaintGateView(&gate);
        return true;
    }();
    Q_UNUSED(installed);
    return gate;
}

Page2FirstPaintGate::~Page2FirstPaintGate()
{
    if (mediaFoldersFirstPaintGateView() == this)
        installMediaFoldersFirstPaintGateView(nullptr);
}

Page3FirstPaintGate &Page3FirstPaintGate::shared()
{
    static Page3FirstPaintGate gate(Clock::system());
    static const bool installed = [] {
        installManagementFirstPaintGateView(&gate);
        return true;
    }();
    Q_UNUSED(installed);
    return gate;
}

Page3FirstPaintGate::~Page3FirstPaintGate()
{
    if (managementFirstPaintGateView() == this)
        installManagementFirstPaintGateView(nullptr);
}

QString page1CacheHitReason(const QString &selectedLibraryPath)
{
    const QString name = selectedLibraryPath.isEmpty() ? QStringLiteral("?") : lastPathComponent(selectedLibraryPath);
    return QStringLiteral("Page1 cache hit: ") + name;
}

QString page2TabSelectedReason()
{
    return QStringLiteral("Page2 tab selected");
}

QString page3TabSelectedReason()
{
    return QStringLiteral("Page3 tab selected");
}

QString page3LoadReason(const QString &libraryPath)
{
    return QStringLiteral("Page3 load: ") + lastPathComponent(libraryPath);
}

} // namespace rc
