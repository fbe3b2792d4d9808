#pragma once

#include <QList>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace rc {

// The bucket loop of a waveform: mono 16-bit samples at `sampleRate` go in,
// in time order, and one value per bucket comes out. The number of buckets
// is the smaller of the expected sample count (duration × rate, at least 1)
// and the number of values wanted (1 when fewer than 1 are wanted); all but
// the last bucket hold `bucketSize` samples, and the last one takes every
// sample that remains, however many. Each value is the bucket's largest
// absolute sample in decibels, -40 dBFS and below giving 0 and full scale 1.
class WaveformPeaks
{
public:
    static constexpr double sampleRate = 11025.0;

    // Nothing when the duration is not a positive finite number or so long
    // that its sample count does not fit 64 bits.
    static std::optional<WaveformPeaks> forDuration(double durationSeconds, qint64 valuesWanted);

    qint64 bucketCount() const { return m_bucketCount; }
    qint64 bucketSize() const { return m_bucketSize; }

    void add(const int16_t *samples, size_t count);
    // The values, the last bucket's included when it holds any sample.
    QList<float> finish();

    // One bucket's peak (0 to 32768) as its value.
    static float valueOfPeak(int32_t peak);

private:
    WaveformPeaks(qint64 bucketCount, qint64 bucketSize);
    void appendPeak();

    qint64 m_bucketCount = 1;
    qint64 m_bucketSize = 1;
    int32_t m_peak = 0;
    qint64 m_inBucket = 0;
    QList<float> m_values;
};

} // namespace rc
