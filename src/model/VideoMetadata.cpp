#include "model/VideoMetadata.h"

#include "core/JsonMembers.h"
#include "model/FiniteNumber.h"

namespace rc {
namespace {

using C = VideoCaptureMetadata::Fields;
constexpr auto kCaptureMembers = json::members<C>(
    json::optional("cameraMake", &C::cameraMake),
    json::optional("cameraModel", &C::cameraModel),
    json::optional("software", &C::software),
    json::optional("captureDate", &C::captureDate),
    json::optional("gpsLatitude", &C::gpsLatitude),
    json::optional("gpsLongitude", &C::gpsLongitude));

using F = VideoMetadata::Fields;
constexpr auto kMembers = json::members<F>(
    json::required("width", &F::width),
    json::required("height", &F::height),
    json::optional("frameRate", &F::frameRate),
    json::optional("codec", &F::codec),
    json::optional("bitRate", &F::bitRate),
    json::required("duration", &F::duration),
    json::optional("colorSpace", &F::colorSpace),
    json::optional("bitDepth", &F::bitDepth),
    json::optional("audioChannels", &F::audioChannels),
    json::optional("audioSampleRate", &F::audioSampleRate),
    json::optional("audioCodec", &F::audioCodec),
    json::optional("capture", &F::capture),
    json::optional("hdrFormat", &F::hdrFormat),
    json::optional("startTimecode", &F::startTimecode),
    json::optional("scanMode", &F::scanMode),
    json::optional("rotation", &F::rotation));

} // namespace

VideoCaptureMetadata::VideoCaptureMetadata(Fields fields) : m_fields(std::move(fields))
{
    m_fields.gpsLatitude = finiteOrAbsent(m_fields.gpsLatitude);
    m_fields.gpsLongitude = finiteOrAbsent(m_fields.gpsLongitude);
}

bool VideoCaptureMetadata::hasAnyValue() const
{
    const Fields &f = m_fields;
    return f.cameraMake || f.cameraModel || f.software || f.captureDate || f.gpsLatitude || f.gpsLongitude;
}

QJsonValue VideoCaptureMetadata::toJson() const
{
    return json::toJson<kCaptureMembers>(m_fields);
}

json::Decoded<VideoCaptureMetadata> VideoCaptureMetadata::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJsonBuilding<kCaptureMembers, VideoCaptureMetadata>(value, path);
}

void VideoCaptureMetadata::writeJson(json::StreamWriter &out) const
{
    json::writeJson<kCaptureMembers>(out, m_fields);
}

bool VideoCaptureMetadata::readJson(json::PullReader &in, VideoCaptureMetadata &out)
{
    return json::readJsonBuilding<kCaptureMembers, VideoCaptureMetadata>(in, out);
}

VideoMetadata::VideoMetadata(Fields fields) : m_fields(std::move(fields))
{
    m_fields.frameRate = finiteOrAbsent(m_fields.frameRate);
    m_fields.duration = finiteOrZero(m_fields.duration);
}

QJsonValue VideoMetadata::toJson() const
{
    return json::toJson<kMembers>(m_fields);
}

json::Decoded<VideoMetadata> VideoMetadata::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJsonBuilding<kMembers, VideoMetadata>(value, path);
}

void VideoMetadata::writeJson(json::StreamWriter &out) const
{
    json::writeJson<kMembers>(out, m_fields);
}

bool VideoMetadata::readJson(json::PullReader &in, VideoMetadata &out)
{
    return json::readJsonBuilding<kMembers, VideoMetadata>(in, out);
}

} // namespace rc
