#pragma once

#include "core/Clock.h"
#include "core/JsonDecoded.h"
#include "core/JsonEnumTexts.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

#include <optional>

namespace rc {

// Caller's details of one event ("entries" -> "12"); left out of the file when empty.
using ProfileContext = QHash<QString, QString>;

struct ProfileEvent {
    enum class EventType { Mark, Begin, End };

    QDateTime timestamp;
    double elapsed = 0;
    EventType type = EventType::Mark;
    QString name;
    std::optional<double> duration;
    std::optional<ProfileContext> context;

    QJsonValue toJson() const;
};

struct ProfileReport {
    QString sessionId;
    QDateTime sessionStart;
    double totalDuration = 0;
    qint64 eventCount = 0;
    QList<ProfileEvent> events;

    QJsonValue toJson() const;
};

// Timing of the application's restart: instant marks and named spans from any
// thread, written on request as one human-readable JSON file in the storage
// folder. The program never reads the file back.
//
// Recording only takes the lock for one append (and one span update); all
// formatting and file work is in flush(), outside the lock, so two flushes
// may overlap: each writes a whole file atomically and the later one wins.
class P2RestartProfiler
{
public:
    static constexpr const char *kFileName = "p2_restart_profile.json";

    static P2RestartProfiler &shared();

    explicit P2RestartProfiler(Clock &clock = Clock::system());
    P2RestartProfiler(const P2RestartProfiler &) = delete;
    P2RestartProfiler &operator=(const P2RestartProfiler &) = delete;

    void mark(const QString &name, const ProfileContext &context = {});
    void begin(const QString &name, const ProfileContext &context = {});
    void end(const QString &name, const ProfileContext &context = {});

    // Writes every event so far on the calling thread. Writes nothing while a
    // factory reset is in progress (it must not recreate the storage folder)
    // and nothing before the first event (an older file stays).
    void flush();

    QString sessionId() const { return m_sessionId; }
    QDateTime sessionStart() const { return m_sessionStart; }
    QList<ProfileEvent> events() const;

private:
    void record(ProfileEvent::EventType type, const QString &name, const ProfileContext &context,
                std::optional<double> duration, qint64 nowMs);
    double secondsSinceStart(qint64 monotonicMs) const;

    Clock &m_clock;
    mutable QMutex m_lock;
    QList<ProfileEvent> m_events;
    QHash<QString, qint64> m_spans; // span name -> begin, on the clock's monotonic scale
    QString m_sessionId;
    QDateTime m_sessionStart;
    qint64 m_sessionStartMs = 0;
};

} // namespace rc

namespace rc::json {
template<>
struct EnumTexts<ProfileEvent::EventType> {
    static constexpr std::array<std::pair<ProfileEvent::EventType, const char *>, 3> values{{
        {ProfileEvent::EventType::Mark, "mark"},
        {ProfileEvent::EventType::Begin, "begin"},
        {ProfileEvent::EventType::End, "end"},
    }};
};
} // namespace rc::json
