#pragma once

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QString>

#include <optional>

namespace rc {

// Files per second that folder scans get through, per network storage host,
// smoothed, with a throttling policy per host. A slow host turns `throttled`
// below 50 files/s and back to `standard` only above 200 files/s; in between
// it keeps its policy, so a host near one threshold does not flap.
class NASHostThroughputRegistry
{
public:
    enum class Policy { standard, throttled };

    struct HostState {
        QDateTime startTime;
        qint64 lastFileCount = 0;
        QDateTime lastSampleTime;
        double smoothedFilesPerSec = 0;
        Policy policy = Policy::standard;
    };

    NASHostThroughputRegistry() = default;
    NASHostThroughputRegistry(const NASHostThroughputRegistry &) = delete;
    NASHostThroughputRegistry &operator=(const NASHostThroughputRegistry &) = delete;

    static NASHostThroughputRegistry &shared();

    // `count` is the cumulative number of files the scan has enumerated so
    // far for `host`; `now` the time of the report.
    void recordSample(const QString &host, qint64 count, const QDateTime &now);

    // standard for a host that has never reported.
    Policy policy(const QString &host) const;
    std::optional<HostState> hostState(const QString &host) const;

private:
    mutable QMutex m_mutex;
    QHash<QString, HostState> m_hosts; // keyed by the canonical host text; never shrinks
};

} // namespace rc
