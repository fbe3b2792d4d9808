#include "storage/P2RestartProfiler.h"

#include "core/JsonMembers.h"
#include "core/Log.h"
#include "storage/StorageFacade.h"
#include "core/StoreFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

namespace rc {
namespace {

// The file is written only, never read back: the records have no decoder.
using Event = ProfileEvent;
constexpr auto kEventMembers = json::members<Event>(json::required("timestamp", &Event::timestamp),
                                                    json::required("elapsed", &Event::elapsed),
                                                    json::required("type", &Event::type),
                                                    json::required("name", &Event::name),
                                                    json::optional("duration", &Event::duration),
                                                    json::optional("context", &Event::context));

using Report = ProfileReport;
constexpr auto kReportMembers = json::members<Report>(json::required("sessionId", &Report::sessionId),
                                                      json::required("sessionStart", &Report::sessionStart),
                                                      json::required("totalDuration", &Report::totalDuration),
                                                      json::required("eventCount", &Report::eventCount),
                                                      json::required("events", &Report::events));

} // namespace

QJsonValue ProfileEvent::toJson() const
{
    return json::toJson<kEventMembers>(*this);
}

QJsonValue ProfileReport::toJson() const
{
    return json::toJson<kReportMembers>(*this);
}

P2RestartProfiler &P2RestartProfiler::shared()
{
    static P2RestartProfiler profiler;
    return profiler;
}

P2RestartProfiler::P2RestartProfiler(Clock &clock)
    : m_clock(clock),
      m_sessionId(json::uuidText(QUuid::createUuid()).left(8)),
      m_sessionStart(clock.now()),
      m_sessionStartMs(clock.monotonicMs())
{
}

double P2RestartProfiler::secondsSinceStart(qint64 monotonicMs) const
{
    return double(monotonicMs - m_sessionStartMs) / 1000.0;
}

void P2RestartProfiler::record(ProfileEvent::EventType type, const QString &name, const ProfileContext &context,
                               std::optional<double> duration, qint64 nowMs)
{
    ProfileEvent event;
    event.timestamp = m_clock.now();
    event.elapsed = secondsSinceStart(nowMs);
    event.type = type;
    event.name = name;
    event.duration = duration;
    if (!context.isEmpty())
        event.context = context;
    QMutexLocker lock(&m_lock);
    m_events.append(std::move(event));
}

void P2RestartProfiler::mark(const QString &name, const ProfileContext &context)
{
    record(ProfileEvent::EventType::Mark, name, context, std::nullopt, m_clock.monotonicMs());
}

void P2RestartProfiler::begin(const QString &name, const ProfileContext &context)
{
    const qint64 nowMs = m_clock.monotonicMs();
    {
        QMutexLocker lock(&m_lock);
        // A span begun again before its end restarts from the new time.
        m_spans.insert(name, nowMs);
    }
    record(ProfileEvent::EventType::Begin, name, context, std::nullopt, nowMs);
}

void P2RestartProfiler::end(const QString &name, const ProfileContext &context)
{
    const qint64 nowMs = m_clock.monotonicMs();
    std::optional<qint64> startMs;
    {
        QMutexLocker lock(&m_lock);
        const auto it = m_spans.constFind(name);
        if (it != m_spans.cend()) {
            startMs = *it;
            m_spans.erase(it);
        }
    }
    std::optional<double> duration;
    if (startMs)
        duration = double(nowMs - *startMs) / 1000.0;
    record(ProfileEvent::EventType::End, name, context, duration, nowMs);
}

QList<ProfileEvent> P2RestartProfiler::events() const
{
    QMutexLocker lock(&m_lock);
    return m_events;
}

void P2RestartProfiler::flush()
{
    if (globalFactoryResetInProgress())
        return;
    ProfileReport report;
    {
        QMutexLocker lock(&m_lock);
        report.events = m_events;
    }
    if (report.events.isEmpty())
        return;
    report.sessionId = m_sessionId;
    report.sessionStart = m_sessionStart;
    report.totalDuration = secondsSinceStart(m_clock.monotonicMs());
    report.eventCount = report.events.size();

    // QJsonObject keeps its keys sorted, so the indented form is both pretty
    // and key-sorted.
    const QByteArray bytes = QJsonDocument(report.toJson().toObject()).toJson(QJsonDocument::Indented);
    const auto fail = [](const QString &description) {
        logLine(QStringLiteral("⚠️ [P2RestartProfiler] flush 실패: ") + description);
    };
    if (const auto made = ensureStorageDirectory(); !made) {
        fail(made.error());
        return;
    }
    if (const auto written = writeFileAtomically(storageFileURL(QString::fromLatin1(kFileName)), bytes); !written)
        fail(written.error());
}

} // namespace rc
