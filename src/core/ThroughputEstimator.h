#pragma once

#include <QDateTime>

#include <optional>

namespace rc {

// Turns the cumulative byte counts of a run into a rate and a time estimate.
// Implementations are created with the run's start time.
class ThroughputEstimating
{
public:
    virtual ~ThroughputEstimating() = default;

    virtual double estimatedBytesPerSecond() const = 0;
    // Feeds the bytes completed so far in the run (cumulative) at `now`.
    virtual void record(qint64 bytes, const QDateTime &now) = 0;
    // Seconds still needed for `remainingBytes`, or nothing while no sound
    // estimate exists.
    virtual std::optional<double> remainingSeconds(qint64 remainingBytes, const QDateTime &now) const = 0;

protected:
    ThroughputEstimating() = default;
    ThroughputEstimating(const ThroughputEstimating &) = default;
    ThroughputEstimating &operator=(const ThroughputEstimating &) = default;
};

// Exponential moving averages of the bytes added and of the seconds between
// reports; the rate is their ratio, not an average of per-report rates, so a
// burst of tiny reports cannot swing it. A plain value owned by one run.
class PaceEMAThroughputEstimator final : public ThroughputEstimating
{
public:
    static constexpr double smoothingFactor = 0.033;
    static constexpr qint64 minimumSamples = 3;
    static constexpr double minimumRunSeconds = 3;
    static constexpr double rateFloorBytesPerSecond = 1024;
    static constexpr double estimateCeilingSeconds = 360000; // 100 hours

    explicit PaceEMAThroughputEstimator(QDateTime startedAt);

    double estimatedBytesPerSecond() const override { return m_smoothedBytesPerSecond; }
    void record(qint64 bytes, const QDateTime &now) override;
    std::optional<double> remainingSeconds(qint64 remainingBytes, const QDateTime &now) const override;

    QDateTime startedAt() const { return m_startedAt; }
    std::optional<qint64> lastBytes() const { return m_lastBytes; }
    std::optional<QDateTime> lastTime() const { return m_lastTime; }
    double emaDn() const { return m_emaDn; }
    double emaDt() const { return m_emaDt; }
    qint64 sampleCount() const { return m_sampleCount; }
    double smoothedBytesPerSecond() const { return m_smoothedBytesPerSecond; }

private:
    QDateTime m_startedAt;
    std::optional<qint64> m_lastBytes;
    std::optional<QDateTime> m_lastTime;
    double m_emaDn = 0;
    double m_emaDt = 0;
    qint64 m_sampleCount = 0;
    double m_smoothedBytesPerSecond = 0;
};

} // namespace rc
