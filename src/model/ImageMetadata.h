#pragma once

#include "core/JsonDecoded.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace rc {

// Camera and capture details of a still image. Immutable once built; numbers
// that are not finite are dropped at construction.
class ImageCaptureMetadata
{
public:
    struct Fields {
        std::optional<QString> cameraMake;
        std::optional<QString> cameraModel;
        std::optional<QString> cameraSoftware;
        std::optional<QString> lensModel;
        std::optional<QDateTime> captureDate;
        std::optional<qint64> isoSpeed;
        std::optional<double> fNumber;      // 2.8 means f/2.8
        std::optional<double> exposureTime; // seconds
        std::optional<double> focalLength;  // millimetres
        std::optional<double> gpsLatitude;  // decimal degrees, north positive
        std::optional<double> gpsLongitude; // decimal degrees, east positive
        bool operator==(const Fields &) const = default;
    };

    ImageCaptureMetadata() = default;
    explicit ImageCaptureMetadata(Fields fields);

    const Fields &fields() const { return m_fields; }
    const std::optional<QString> &cameraMake() const { return m_fields.cameraMake; }
    const std::optional<QString> &cameraModel() const { return m_fields.cameraModel; }
    const std::optional<QString> &cameraSoftware() const { return m_fields.cameraSoftware; }
    const std::optional<QString> &lensModel() const { return m_fields.lensModel; }
    const std::optional<QDateTime> &captureDate() const { return m_fields.captureDate; }
    std::optional<qint64> isoSpeed() const { return m_fields.isoSpeed; }
    std::optional<double> fNumber() const { return m_fields.fNumber; }
    std::optional<double> exposureTime() const { return m_fields.exposureTime; }
    std::optional<double> focalLength() const { return m_fields.focalLength; }
    std::optional<double> gpsLatitude() const { return m_fields.gpsLatitude; }
    std::optional<double> gpsLongitude() const { return m_fields.gpsLongitude; }

    // The extraction attaches a capture record only when this is true.
    bool hasAnyValue() const;

    bool operator==(const ImageCaptureMetadata &) const = default;

    QJsonValue toJson() const;
    static json::Decoded<ImageCaptureMetadata> fromJson(const QJsonValue &value, const QString &path);
    // The same form without a tree (the large store files); `out` is a
    // default-built record.
    void writeJson(json::StreamWriter &out) const;
    static bool readJson(json::PullReader &in, ImageCaptureMetadata &out);

private:
    Fields m_fields;
};

// Technical metadata of a still image.
class ImageMetadata
{
public:
    struct Fields {
        qint64 width = 0;
        qint64 height = 0;
        std::optional<QString> colorSpace; // colour profile name
        std::optional<qint64> bitDepth;
        std::optional<double> dpi; // horizontal
        bool hasAlpha = false;
        std::optional<ImageCaptureMetadata> capture;
        bool operator==(const Fields &) const = default;
    };

    ImageMetadata() = default;
    explicit ImageMetadata(Fields fields);

    const Fields &fields() const { return m_fields; }
    qint64 width() const { return m_fields.width; }
    qint64 height() const { return m_fields.height; }
    const std::optional<QString> &colorSpace() const { return m_fields.colorSpace; }
    std::optional<qint64> bitDepth() const { return m_fields.bitDepth; }
    std::optional<double> dpi() const { return m_fields.dpi; }
    bool hasAlpha() const { return m_fields.hasAlpha; }
    const std::optional<ImageCaptureMetadata> &capture() const { return m_fields.capture; }

    bool operator==(const ImageMetadata &) const = default;

    QJsonValue toJson() const;
    static json::Decoded<ImageMetadata> fromJson(const QJsonValue &value, const QString &path);
    // The same form without a tree (the large store files); `out` is a
    // default-built record.
    void writeJson(json::StreamWriter &out) const;
    static bool readJson(json::PullReader &in, ImageMetadata &out);

private:
    Fields m_fields;
};

} // namespace rc
