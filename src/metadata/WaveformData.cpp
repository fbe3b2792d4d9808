#include "metadata/WaveformData.h"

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

} // namespace

QJsonValue WaveformData::toJson() const
{
    QList<double> values;
    values.reserve(peaks.size());
    for (const float peak : peaks)
        values.append(shortestDouble(peak));
    return json::ObjectWriter().put("peaks", values).put("duration", duration).put("version", version);
}

json::Decoded<WaveformData> WaveformData::fromJson(const QJsonValue &value, const QString &path)
{
    json::ObjectReader r(value, path);
    const QList<double> values = r.required<QList<double>>("peaks");
    WaveformData data;
    data.duration = r.required<double>("duration");
    data.version = r.required<qint64>("version");
    data.peaks.reserve(values.size());
    for (const double v : values)
        data.peaks.append(float(v));
    return r.finish(std::move(data));
}

} // namespace rc
