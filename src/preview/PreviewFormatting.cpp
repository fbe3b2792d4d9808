#include "preview/PreviewFormatting.h"

#include "core/Localizable.h"

#include <cmath>
#include <limits>

namespace rc {

namespace {

// Whole seconds, or none where the value has no defined text.
std::optional<qint64> wholeSeconds(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0 || seconds >= 9.2e18)
        return std::nullopt;
    return qint64(seconds);
}

// "h:mm:ss" from an hour on; below it "m:ss", or "mm:ss" with padMinutes.
QString clockText(double seconds, bool padMinutes)
{
    const auto total = wholeSeconds(seconds);
    if (!total)
        return QStringLiteral("00:00");
    const qint64 h = *total / 3600;
    const qint64 m = (*total % 3600) / 60;
    const qint64 s = *total % 60;
    if (*total < 3600)
        return padMinutes ? QString::asprintf("%02lld:%02lld", m, s) : QString::asprintf("%lld:%02lld", m, s);
    return QString::asprintf("%lld:%02lld:%02lld", h, m, s);
}

} // namespace

QString formatTime(double seconds)
{
    return clockText(seconds, /*padMinutes=*/true);
}

bool isAtEnd(double current, double duration)
{
    if (!std::isfinite(duration) || duration <= 0 || !std::isfinite(current))
        return false;
    return current >= duration - std::max(0.02 * duration, 0.05);
}

QString formatDuration(double seconds)
{
    return clockText(seconds, /*padMinutes=*/false);
}

QString formatBitRate(qint64 bitsPerSecond)
{
    const double mbps = double(bitsPerSecond) / 1000000.0;
    if (mbps >= 1.0)
        return QString::asprintf("%.1f Mbps", mbps);
    return QString::asprintf("%.0f Kbps", double(bitsPerSecond) / 1000.0);
}

QString formatSampleRate(qint64 hertz)
{
    if (hertz < 1000)
        return QString::number(hertz) + QStringLiteral(" Hz");
    return QString::asprintf("%.1f kHz", double(hertz) / 1000.0);
}

QString channelDescription(qint64 channels)
{
    switch (channels) {
    case 1: return localized(QStringLiteral("mono"));
    case 2: return localized(QStringLiteral("stereo"));
    case 6: return QStringLiteral("5.1");
    case 8: return QStringLiteral("7.1");
    default: return QString::number(channels) + QStringLiteral(" ch");
    }
}

std::optional<QString> exposureSummary(std::optional<qint64> iso, std::optional<double> fNumber,
                                       std::optional<double> exposure)
{
    QStringList parts;
    if (iso)
        parts << QStringLiteral("ISO ") + QString::number(*iso);
    if (fNumber)
        parts << QString::asprintf("f/%.1f", *fNumber);
    if (exposure) {
        const double t = *exposure;
        const double reciprocal = t > 0 && t < 1 ? std::round(1.0 / t) : 0;
        // A reciprocal beyond whole numbers falls back to the seconds form.
        if (t > 0 && t < 1 && reciprocal < 9.2e18)
            parts << QStringLiteral("1/") + QString::number(qint64(reciprocal)) + u's';
        else
            parts << QString::asprintf("%.1fs", t);
    }
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(" \u00B7 "));
}

std::optional<QString> cameraDescription(const std::optional<QString> &make, const std::optional<QString> &model)
{
    if (make && model) {
        if (model->contains(*make, Qt::CaseInsensitive))
            return *model;
        return *make + u' ' + *model;
    }
    if (make)
        return *make;
    if (model)
        return *model;
    return std::nullopt;
}

bool isAppleMake(const std::optional<QString> &make)
{
    return make && make->compare(QStringLiteral("Apple"), Qt::CaseInsensitive) == 0;
}

QString coordinateText(double latitude, double longitude)
{
    return QString::asprintf("%.4f\u00B0%s, %.4f\u00B0%s", std::abs(latitude), latitude < 0 ? "S" : "N",
                             std::abs(longitude), longitude < 0 ? "W" : "E");
}

QString speakerSymbol(float volume, bool muted)
{
    if (muted || volume == 0.0f)
        return QStringLiteral("speaker.slash.fill");
    if (volume < 0.33f)
        return QStringLiteral("speaker.wave.1.fill");
    if (volume < 0.66f)
        return QStringLiteral("speaker.wave.2.fill");
    return QStringLiteral("speaker.wave.3.fill");
}

void VolumeState::toggleMute()
{
    if (muted) {
        volume = preMuteVolume > 0 ? preMuteVolume : 1.0f;
        muted = false;
    } else {
        preMuteVolume = volume;
        volume = 0;
        muted = true;
    }
}

void VolumeState::setFromSlider(float value)
{
    volume = value;
    muted = false;
}

void VolumeState::syncFromPlayer(float playerVolume)
{
    if (std::abs(playerVolume - volume) > 0.01f) {
        volume = playerVolume;
        muted = playerVolume == 0.0f;
    }
}

} // namespace rc
