#pragma once

#include "core/JsonDecoded.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace rc {

// Camera and capture details of a video file. Values are immutable once
// built; numbers that are not finite are dropped at construction.
class VideoCaptureMetadata
{
public:
    struct Fields {
        std::optional<QString> cameraMake;
        std::optional<QString> cameraModel;
        std::optional<QString> software;
        std::optional<QDateTime> captureDate;
        std::optional<double> gpsLatitude;  // decimal degrees, north positive
        std::optional<double> gpsLongitude; // decimal degrees, east positive
        bool operator==(const Fields &) const = default;
    };

    VideoCaptureMetadata() = default;
    explicit VideoCaptureMetadata(Fields fields);

    const Fields &fields() const { return m_fields; }
    const std::optional<QString> &cameraMake() const { return m_fields.cameraMake; }
    const std::optional<QString> &cameraModel() const { return m_fields.cameraModel; }
    const std::optional<QString> &software() const { return m_fields.software; }
    const std::optional<QDateTime> &captureDate() const { return m_fields.captureDate; }
    std::optional<double> gpsLatitude() const { return m_fields.gpsLatitude; }
    std::optional<double> gpsLongitude() const { return m_fields.gpsLongitude; }

    // The extraction attaches a capture record only when this is true.
    bool hasAnyValue() const;

    bool operator==(const VideoCaptureMetadata &) const = default;

    QJsonValue toJson() const;
    static json::Decoded<VideoCaptureMetadata> fromJson(const QJsonValue &value, const QString &path);
    // The same form without a tree (the large store files); `out` is a
    // default-built record.
    void writeJson(json::StreamWriter &out) const;
    static bool readJson(json::PullReader &in, VideoCaptureMetadata &out);

private:
    Fields m_fields;
};

// Technical metadata of a video file, raw numbers in fixed units (pixels,
// frames per second, bits per second, seconds, hertz).
class VideoMetadata
{
public:
    struct Fields {
        qint64 width = 0;  // natural size as stored, no rotation applied
        qint64 height = 0;
        std::optional<double> frameRate;
        std::optional<QString> codec;
        std::optional<qint64> bitRate;
        double duration = 0;
        std::optional<QString> colorSpace;
        std::optional<qint64> bitDepth;
        std::optional<qint64> audioChannels;
        std::optional<qint64> audioSampleRate;
        std::optional<QString> audioCodec;
        std::optional<VideoCaptureMetadata> capture;
        std::optional<QString> hdrFormat;
        std::optional<QString> startTimecode; // "HH:MM:SS:FF", ";" before the frames when drop-frame
        std::optional<QString> scanMode;
        // How far the picture turns clockwise for display (the track's display
        // matrix): 90, 180 or 270; absent when it shows as stored.
        std::optional<qint64> rotation;
        bool operator==(const Fields &) const = default;
    };

    VideoMetadata() = default;
    explicit VideoMetadata(Fields fields);

    const Fields &fields() const { return m_fields; }
    qint64 width() const { return m_fields.width; }
    qint64 height() const { return m_fields.height; }
    std::optional<double> frameRate() const { return m_fields.frameRate; }
    const std::optional<QString> &codec() const { return m_fields.codec; }
    std::optional<qint64> bitRate() const { return m_fields.bitRate; }
    double duration() const { return m_fields.duration; }
    const std::optional<QString> &colorSpace() const { return m_fields.colorSpace; }
    std::optional<qint64> bitDepth() const { return m_fields.bitDepth; }
    std::optional<qint64> audioChannels() const { return m_fields.audioChannels; }
    std::optional<qint64> audioSampleRate() const { return m_fields.audioSampleRate; }
    const std::optional<QString> &audioCodec() const { return m_fields.audioCodec; }
    const std::optional<VideoCaptureMetadata> &capture() const { return m_fields.capture; }
    const std::optional<QString> &hdrFormat() const { return m_fields.hdrFormat; }
    const std::optional<QString> &startTimecode() const { return m_fields.startTimecode; }
    const std::optional<QString> &scanMode() const { return m_fields.scanMode; }
    std::optional<qint64> rotation() const { return m_fields.rotation; }

    bool operator==(const VideoMetadata &) const = default;

    QJsonValue toJson() const;
    static json::Decoded<VideoMetadata> fromJson(const QJsonValue &value, const QString &path);
    // The same form without a tree (the large store files); `out` is a
    // default-built record.
    void writeJson(json::StreamWriter &out) const;
    static bool readJson(json::PullReader &in, VideoMetadata &out);

private:
    Fields m_fields;
};

} // namespace rc
