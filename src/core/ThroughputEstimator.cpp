#include "core/ThroughputEstimator.h"

#include <algorithm>
#include <cmath>

namespace rc {
namespace {

double secondsBetween(const QDateTime &from, const QDateTime &to)
{
    return double(from.msecsTo(to)) / 1000.0;
}

} // namespace

PaceEMAThroughputEstimator::PaceEMAThroughputEstimator(QDateTime startedAt) : m_startedAt(std::move(startedAt)) {}

void PaceEMAThroughputEstimator::record(qint64 bytes, const QDateTime &now)
{
    if (m_lastBytes && m_lastTime) {
        const qint64 dn = bytes - *m_lastBytes;
        const double dt = secondsBetween(*m_lastTime, now);
        // A report that adds nothing or comes at the same instant would only
        // drag the averages toward zero.
        if (dn >= 1 && dt > 0) {
            m_emaDn = smoothingFactor * double(dn) + (1 - smoothingFactor) * m_emaDn;
            m_emaDt = smoothingFactor * dt + (1 - smoothingFactor) * m_emaDt;
            ++m_sampleCount;
            m_smoothedBytesPerSecond = m_emaDn / m_emaDt;
        }
    }
    m_lastBytes = bytes;
    m_lastTime = now;
}

std::optional<double> PaceEMAThroughputEstimator::remainingSeconds(qint64 remainingBytes, const QDateTime &now) const
{
    if (m_sampleCount < minimumSamples || secondsBetween(m_startedAt, now) < minimumRunSeconds)
        return std::nullopt;
    if (!(m_smoothedBytesPerSecond > 0))
        return std::nullopt;
    const double estimate = double(remainingBytes) / std::max(m_smoothedBytesPerSecond, rateFloorBytesPerSecond);
    if (!std::isfinite(estimate) || estimate >= estimateCeilingSeconds)
        return std::nullopt;
    return estimate;
}

} // namespace rc
