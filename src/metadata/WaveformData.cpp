#include "metadata/WaveformData.h"

#include "core/JsonMembers.h"

#include <charconv>

namespace rc {

namespace {

// The double whose shortest text is the float's shortest text (0.849485, not
// 0.84948498010635376): the same value once read back as a float, in about
// half the bytes.
double shortestDouble(float value)
{
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    double result = value;
    std::from_chars(text, written.ptr, result);
    return result;
}

// The peaks in the file: numbers, each the shortest that reads back to its
// single-precision value.
struct AsShortestNumbers {
    using Coded = QList<double>;
    static QList<double> toCoded(const QList<float> &peaks)
    {
        QList<double> values;
        values.reserve(peaks.size());
        for (const float peak : peaks)
            values.append(shortestDouble(peak));
        return values;
    }
    static QList<float> fromCoded(QList<double> &&values)
    {
        QList<float> peaks;
        peaks.reserve(values.size());
        for (const double v : values)
            peaks.append(float(v));
        return peaks;
    }
};

using W = WaveformData;
constexpr auto kMembers = json::members<W>(json::required("peaks", &W::peaks, AsShortestNumbers{}),
                                           json::required("duration", &W::duration),
                                           json::required("version", &W::version));

} // namespace

QJsonValue WaveformData::toJson() const
{
    return json::toJson<kMembers>(*this);
}

json::Decoded<WaveformData> WaveformData::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kMembers>(value, path);
}

} // namespace rc
