#include "ui/RowMotion.h"

#include "core/Clock.h"
#include "platform/ReducedMotion.h"

#include <QEasingCurve>

#include <algorithm>

namespace rc {

RowMotion::RowMotion(Clock &clock, std::function<void(const QSet<QString> &)> repaint, QObject *parent)
    : QObject(parent), m_clock(clock), m_repaint(std::move(repaint))
{
    m_timer.setInterval(kFrameMs);
    connect(&m_timer, &QTimer::timeout, this, &RowMotion::tick);
}

void RowMotion::noteMoving(const QString &rowId)
{
    m_seen.insert(rowId);
    if (!m_timer.isActive()) {
        m_startMs = m_clock.monotonicMs();
        m_timer.start();
    }
}

qint64 RowMotion::elapsedMs() const
{
    return m_timer.isActive() ? m_clock.monotonicMs() - m_startMs : 0;
}

double RowMotion::chevronAngle(const QString &rowId, bool expanded, qint64 durationMs)
{
    return 90.0 * level(rowId, expanded, durationMs);
}

double RowMotion::level(const QString &key, bool on, qint64 durationMs)
{
    const double rest = on ? 1.0 : 0.0;
    auto it = m_turns.find(key);
    if (it == m_turns.end()) {
        m_turns.insert(key, Turn{on, std::nullopt});
        return rest;
    }
    const qint64 now = m_clock.monotonicMs();
    if (it->expanded != on) {
        it->expanded = on;
        it->changedMs = platform::prefersReducedMotion() ? std::nullopt : std::optional(now);
    }
    if (!it->changedMs)
        return rest;
    const qint64 since = std::max<qint64>(now - *it->changedMs, 0);
    if (since >= durationMs) {
        it->changedMs.reset();
        return rest;
    }
    noteMoving(key);
    const double eased = QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(double(since) / double(durationMs));
    return on ? eased : 1.0 - eased;
}

RowMotion::Change::Change(RowMotion &motion, qint64 durationMs) : m_motion(motion)
{
    if (m_motion.m_changeDepth++ == 0)
        m_motion.m_changeMs = durationMs;
}

RowMotion::Change::~Change()
{
    --m_motion.m_changeDepth;
}

void RowMotion::noteEntered(const QString &rowId)
{
    if (m_changeDepth == 0 || m_changeMs <= 0 || platform::prefersReducedMotion())
        return;
    const qint64 now = m_clock.monotonicMs();
    m_entering.insert(rowId, Entering{now, m_changeMs});
    m_enteringEndMs = std::max(m_enteringEndMs, now + m_changeMs);
    noteMoving(rowId);
}

bool RowMotion::hasEntries()
{
    if (m_entering.isEmpty())
        return false;
    // Rows that entered off screen are never looked up: all go at once when
    // the last one rests.
    if (m_clock.monotonicMs() >= m_enteringEndMs) {
        m_entering.clear();
        return false;
    }
    return true;
}

RowMotion::Entry RowMotion::entry(const QString &rowId)
{
    const auto it = m_entering.constFind(rowId);
    if (it == m_entering.cend())
        return {};
    const qint64 since = std::max<qint64>(m_clock.monotonicMs() - it->startMs, 0);
    if (since >= it->durationMs) {
        m_entering.erase(it);
        return {};
    }
    noteMoving(rowId);
    const double eased = QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(double(since) / double(it->durationMs));
    return Entry{eased, kEntryLift * (1.0 - eased)};
}

bool RowMotion::noteDeparted(int row, double height)
{
    if (m_changeDepth == 0 || m_changeMs <= 0 || height <= 0 || platform::prefersReducedMotion()) {
        m_departure.reset();
        return false;
    }
    m_departure = Leaving{row, height, m_clock.monotonicMs(), m_changeMs};
    noteMoving(departureKey());
    return true;
}

std::optional<RowMotion::Departure> RowMotion::departure()
{
    if (!m_departure)
        return std::nullopt;
    const qint64 since = std::max<qint64>(m_clock.monotonicMs() - m_departure->startMs, 0);
    if (since >= m_departure->durationMs) {
        m_departure.reset();
        return std::nullopt;
    }
    noteMoving(departureKey());
    const double eased =
        QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(double(since) / double(m_departure->durationMs));
    return Departure{m_departure->row, 1.0 - eased, m_departure->height * (1.0 - eased)};
}

void RowMotion::tick()
{
    if (m_seen.isEmpty()) {
        m_timer.stop();
        return;
    }
    const QSet<QString> rows = std::exchange(m_seen, {});
    if (m_repaint)
        m_repaint(rows);
}

} // namespace rc
