#include "metadata/WaveformPeaks.h"

#include <algorithm>
#include <cmath>

namespace rc {

std::optional<WaveformPeaks> WaveformPeaks::forDuration(double durationSeconds, qint64 valuesWanted)
{
    if (!std::isfinite(durationSeconds) || durationSeconds <= 0)
        return std::nullopt;
    const double samples = durationSeconds * sampleRate;
    if (samples >= 9.0e18)
        return std::nullopt;
    const qint64 estimate = std::max<qint64>(1, qint64(samples));
    const qint64 buckets = valuesWanted < 1 ? 1 : std::min(estimate, valuesWanted);
    return WaveformPeaks(buckets, std::max<qint64>(1, estimate / buckets));
}

WaveformPeaks::WaveformPeaks(qint64 bucketCount, qint64 bucketSize) : m_bucketCount(bucketCount), m_bucketSize(bucketSize)
{
    m_values.reserve(bucketCount);
}

float WaveformPeaks::valueOfPeak(int32_t peak)
{
    const float x = float(peak) * 0x1p-15f;
    const float level = x > 1.0e-7f ? 20.0f * std::log10(x) + 40.0f : 0.0f;
    return std::clamp(level / 40.0f, 0.0f, 1.0f);
}

void WaveformPeaks::appendPeak()
{
    m_values.append(valueOfPeak(m_peak));
    m_peak = 0;
    m_inBucket = 0;
}

void WaveformPeaks::add(const int16_t *samples, size_t count)
{
    // Whole runs of a bucket at a time: the inner loop is a plain maximum,
    // which the compiler vectorizes (an hour of audio is 40 million samples).
    size_t i = 0;
    while (i < count) {
        const bool lastBucket = m_values.size() >= m_bucketCount - 1;
        const size_t room = lastBucket ? count - i : size_t(std::min<qint64>(m_bucketSize - m_inBucket, qint64(count - i)));
        int32_t peak = m_peak;
        for (size_t k = i; k < i + room; ++k) {
            const int32_t magnitude = std::abs(int32_t(samples[k]));
            peak = magnitude > peak ? magnitude : peak;
        }
        m_peak = peak;
        m_inBucket += qint64(room);
        i += room;
        if (!lastBucket && m_inBucket >= m_bucketSize)
            appendPeak();
    }
}

QList<float> WaveformPeaks::finish()
{
    if (m_inBucket > 0)
        appendPeak();
    return std::move(m_values);
}

} // namespace rc
