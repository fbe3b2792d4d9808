#include "model/ImageMetadata.h"

#include "core/JsonMembers.h"
#include "model/FiniteNumber.h"

namespace rc {
namespace {

using C = ImageCaptureMetadata::Fields;
constexpr auto kCaptureMembers = json::members<C>(
    json::optional("cameraMake", &C::cameraMake),
    json::optional("cameraModel", &C::cameraModel),
    json::optional("cameraSoftware", &C::cameraSoftware),
    json::optional("lensModel", &C::lensModel),
    json::optional("captureDate", &C::captureDate),
    json::optional("isoSpeed", &C::isoSpeed),
    json::optional("fNumber", &C::fNumber),
    json::optional("exposureTime", &C::exposureTime),
    json::optional("focalLength", &C::focalLength),
    json::optional("gpsLatitude", &C::gpsLatitude),
    json::optional("gpsLongitude", &C::gpsLongitude));

using F = ImageMetadata::Fields;
constexpr auto kMembers = json::members<F>(
    json::required("width", &F::width),
    json::required("height", &F::height),
    json::optional("colorSpace", &F::colorSpace),
    json::optional("bitDepth", &F::bitDepth),
    json::optional("dpi", &F::dpi),
    json::required("hasAlpha", &F::hasAlpha),
    json::optional("capture", &F::capture));

} // namespace

ImageCaptureMetadata::ImageCaptureMetadata(Fields fields) : m_fields(std::move(fields))
{
    m_fields.fNumber = finiteOrAbsent(m_fields.fNumber);
    m_fields.exposureTime = finiteOrAbsent(m_fields.exposureTime);
    m_fields.focalLength = finiteOrAbsent(m_fields.focalLength);
    m_fields.gpsLatitude = finiteOrAbsent(m_fields.gpsLatitude);
    m_fields.gpsLongitude = finiteOrAbsent(m_fields.gpsLongitude);
}

bool ImageCaptureMetadata::hasAnyValue() const
{
    const Fields &f = m_fields;
    return f.cameraMake || f.cameraModel || f.cameraSoftware || f.lensModel || f.captureDate || f.isoSpeed ||
           f.fNumber || f.exposureTime || f.focalLength || f.gpsLatitude || f.gpsLongitude;
}

QJsonValue ImageCaptureMetadata::toJson() const
{
    return json::toJson<kCaptureMembers>(m_fields);
}

json::Decoded<ImageCaptureMetadata> ImageCaptureMetadata::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJsonBuilding<kCaptureMembers, ImageCaptureMetadata>(value, path);
}

void ImageCaptureMetadata::writeJson(json::StreamWriter &out) const
{
    json::writeJson<kCaptureMembers>(out, m_fields);
}

bool ImageCaptureMetadata::readJson(json::PullReader &in, ImageCaptureMetadata &out)
{
    return json::readJsonBuilding<kCaptureMembers, ImageCaptureMetadata>(in, out);
}

ImageMetadata::ImageMetadata(Fields fields) : m_fields(std::move(fields))
{
    m_fields.dpi = finiteOrAbsent(m_fields.dpi);
}

QJsonValue ImageMetadata::toJson() const
{
    return json::toJson<kMembers>(m_fields);
}

json::Decoded<ImageMetadata> ImageMetadata::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJsonBuilding<kMembers, ImageMetadata>(value, path);
}

void ImageMetadata::writeJson(json::StreamWriter &out) const
{
    json::writeJson<kMembers>(out, m_fields);
}

bool ImageMetadata::readJson(json::PullReader &in, ImageMetadata &out)
{
    return json::readJsonBuilding<kMembers, ImageMetadata>(in, out);
}

} // namespace rc
