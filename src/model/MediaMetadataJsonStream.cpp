#include "model/MediaMetadata.h"

#include "core/JsonStreamCodec.h"

namespace rc {
namespace {

// Keys in the order QJsonObject sorts them (the order of the files).
namespace metadata {
enum : int { audioData, errorMessage, imageData, type, videoData };
constexpr std::array<std::string_view, 5> names{"audioData", "errorMessage", "imageData", "type", "videoData"};
} // namespace metadata

namespace video {
enum : int {
    audioChannels,
    audioCodec,
    audioSampleRate,
    bitDepth,
    bitRate,
    capture,
    codec,
    colorSpace,
    duration,
    frameRate,
    hdrFormat,
    height,
    scanMode,
    startTimecode,
    width,
};
constexpr std::array<std::string_view, 15> names{
    "audioChannels", "audioCodec", "audioSampleRate", "bitDepth", "bitRate",       "capture", "codec", "colorSpace",
    "duration",      "frameRate",  "hdrFormat",       "height",   "scanMode", "startTimecode", "width",
};
} // namespace video

namespace videoCapture {
enum : int { cameraMake, cameraModel, captureDate, gpsLatitude, gpsLongitude, software };
constexpr std::array<std::string_view, 6> names{"cameraMake",  "cameraModel",  "captureDate",
                                                "gpsLatitude", "gpsLongitude", "software"};
} // namespace videoCapture

namespace audio {
enum : int { bitDepth, bitRate, channels, codec, duration, sampleRate };
constexpr std::array<std::string_view, 6> names{"bitDepth", "bitRate", "channels", "codec", "duration", "sampleRate"};
} // namespace audio

namespace image {
enum : int { bitDepth, capture, colorSpace, dpi, hasAlpha, height, width };
constexpr std::array<std::string_view, 7> names{"bitDepth", "capture", "colorSpace", "dpi",
                                                "hasAlpha", "height",  "width"};
} // namespace image

namespace imageCapture {
enum : int {
    cameraMake,
    cameraModel,
    cameraSoftware,
    captureDate,
    exposureTime,
    fNumber,
    focalLength,
    gpsLatitude,
    gpsLongitude,
    isoSpeed,
    lensModel,
};
constexpr std::array<std::string_view, 11> names{
    "cameraMake",  "cameraModel", "cameraSoftware", "captureDate", "exposureTime", "fNumber",
    "focalLength", "gpsLatitude", "gpsLongitude",   "isoSpeed",    "lensModel",
};
} // namespace imageCapture

} // namespace

// ---- the metadata of one file ------------------------------------------------------

void MediaMetadata::writeJson(json::StreamWriter &out) const
{
    json::StreamObject object(out);
    switch (kind()) {
    case Case::video:
        object.put("type", QStringLiteral("video")).put("videoData", *videoData());
        break;
    case Case::image:
        object.put("imageData", *imageData()).put("type", QStringLiteral("image"));
        break;
    case Case::audio:
        object.put("audioData", *audioData()).put("type", QStringLiteral("audio"));
        break;
    case Case::error:
        object.put("errorMessage", *errorMessage()).put("type", QStringLiteral("error"));
        break;
    case Case::loading:
    case Case::none:
        object.put("type", QStringLiteral("none"));
        break;
    }
    object.end();
}

bool MediaMetadata::readJson(json::PullReader &in, MediaMetadata &out)
{
    // Only the payload that "type" names is looked at, and "type" may come
    // after it: each payload is read as it comes, and whether it decoded
    // matters only once the type is known.
    json::MemberReader r(in, metadata::names);
    QString type;
    std::optional<VideoMetadata> videoPayload;
    std::optional<ImageMetadata> imagePayload;
    std::optional<AudioMetadata> audioPayload;
    std::optional<QString> message;
    const auto attempt = [&r](auto &payload) {
        typename std::decay_t<decltype(payload)>::value_type value{};
        if (r.attempt(value))
            payload = std::move(value);
        else
            payload.reset();
    };
    while (r.next()) {
        switch (r.index()) {
        case metadata::audioData: attempt(audioPayload); break;
        case metadata::errorMessage: attempt(message); break;
        case metadata::imageData: attempt(imagePayload); break;
        case metadata::type: r.required(type); break;
        case metadata::videoData: attempt(videoPayload); break;
        }
    }
    if (!r.finish(json::MemberReader::mask(metadata::type)))
        return false;
    if (type == QLatin1StringView("video")) {
        if (!videoPayload)
            return false;
        out = MediaMetadata::video(std::move(*videoPayload));
    } else if (type == QLatin1StringView("image")) {
        if (!imagePayload)
            return false;
        out = MediaMetadata::image(std::move(*imagePayload));
    } else if (type == QLatin1StringView("audio")) {
        if (!audioPayload)
            return false;
        out = MediaMetadata::audio(std::move(*audioPayload));
    } else if (type == QLatin1StringView("error")) {
        if (!message)
            return false;
        out = MediaMetadata::error(std::move(*message));
    } else {
        out = MediaMetadata::none();
    }
    return true;
}

// ---- video ---------------------------------------------------------------------------

void VideoCaptureMetadata::writeJson(json::StreamWriter &out) const
{
    const Fields &f = m_fields;
    json::StreamObject(out)
        .put("cameraMake", f.cameraMake)
        .put("cameraModel", f.cameraModel)
        .put("captureDate", f.captureDate)
        .put("gpsLatitude", f.gpsLatitude)
        .put("gpsLongitude", f.gpsLongitude)
        .put("software", f.software)
        .end();
}

bool VideoCaptureMetadata::readJson(json::PullReader &in, VideoCaptureMetadata &out)
{
    json::MemberReader r(in, videoCapture::names);
    Fields f;
    while (r.next()) {
        switch (r.index()) {
        case videoCapture::cameraMake: r.optional(f.cameraMake); break;
        case videoCapture::cameraModel: r.optional(f.cameraModel); break;
        case videoCapture::captureDate: r.optional(f.captureDate); break;
        case videoCapture::gpsLatitude: r.optional(f.gpsLatitude); break;
        case videoCapture::gpsLongitude: r.optional(f.gpsLongitude); break;
        case videoCapture::software: r.optional(f.software); break;
        }
    }
    if (!r.finish(0))
        return false;
    out = VideoCaptureMetadata(std::move(f));
    return true;
}

void VideoMetadata::writeJson(json::StreamWriter &out) const
{
    const Fields &f = m_fields;
    json::StreamObject(out)
        .put("audioChannels", f.audioChannels)
        .put("audioCodec", f.audioCodec)
        .put("audioSampleRate", f.audioSampleRate)
        .put("bitDepth", f.bitDepth)
        .put("bitRate", f.bitRate)
        .put("capture", f.capture)
        .put("codec", f.codec)
        .put("colorSpace", f.colorSpace)
        .put("duration", f.duration)
        .put("frameRate", f.frameRate)
        .put("hdrFormat", f.hdrFormat)
        .put("height", f.height)
        .put("scanMode", f.scanMode)
        .put("startTimecode", f.startTimecode)
        .put("width", f.width)
        .end();
}

bool VideoMetadata::readJson(json::PullReader &in, VideoMetadata &out)
{
    json::MemberReader r(in, video::names);
    Fields f;
    while (r.next()) {
        switch (r.index()) {
        case video::audioChannels: r.optional(f.audioChannels); break;
        case video::audioCodec: r.optional(f.audioCodec); break;
        case video::audioSampleRate: r.optional(f.audioSampleRate); break;
        case video::bitDepth: r.optional(f.bitDepth); break;
        case video::bitRate: r.optional(f.bitRate); break;
        case video::capture: r.optional(f.capture); break;
        case video::codec: r.optional(f.codec); break;
        case video::colorSpace: r.optional(f.colorSpace); break;
        case video::duration: r.required(f.duration); break;
        case video::frameRate: r.optional(f.frameRate); break;
        case video::hdrFormat: r.optional(f.hdrFormat); break;
        case video::height: r.required(f.height); break;
        case video::scanMode: r.optional(f.scanMode); break;
        case video::startTimecode: r.optional(f.startTimecode); break;
        case video::width: r.required(f.width); break;
        }
    }
    if (!r.finish(json::MemberReader::mask(video::duration, video::height, video::width)))
        return false;
    out = VideoMetadata(std::move(f));
    return true;
}

// ---- audio ---------------------------------------------------------------------------

void AudioMetadata::writeJson(json::StreamWriter &out) const
{
    const Fields &f = m_fields;
    json::StreamObject(out)
        .put("bitDepth", f.bitDepth)
        .put("bitRate", f.bitRate)
        .put("channels", f.channels)
        .put("codec", f.codec)
        .put("duration", f.duration)
        .put("sampleRate", f.sampleRate)
        .end();
}

bool AudioMetadata::readJson(json::PullReader &in, AudioMetadata &out)
{
    json::MemberReader r(in, audio::names);
    Fields f;
    while (r.next()) {
        switch (r.index()) {
        case audio::bitDepth: r.optional(f.bitDepth); break;
        case audio::bitRate: r.optional(f.bitRate); break;
        case audio::channels: r.required(f.channels); break;
        case audio::codec: r.optional(f.codec); break;
        case audio::duration: r.required(f.duration); break;
        case audio::sampleRate: r.required(f.sampleRate); break;
        }
    }
    if (!r.finish(json::MemberReader::mask(audio::channels, audio::duration, audio::sampleRate)))
        return false;
    out = AudioMetadata(std::move(f));
    return true;
}

// ---- image ---------------------------------------------------------------------------

void ImageCaptureMetadata::writeJson(json::StreamWriter &out) const
{
    const Fields &f = m_fields;
    json::StreamObject(out)
        .put("cameraMake", f.cameraMake)
        .put("cameraModel", f.cameraModel)
        .put("cameraSoftware", f.cameraSoftware)
        .put("captureDate", f.captureDate)
        .put("exposureTime", f.exposureTime)
        .put("fNumber", f.fNumber)
        .put("focalLength", f.focalLength)
        .put("gpsLatitude", f.gpsLatitude)
        .put("gpsLongitude", f.gpsLongitude)
        .put("isoSpeed", f.isoSpeed)
        .put("lensModel", f.lensModel)
        .end();
}

bool ImageCaptureMetadata::readJson(json::PullReader &in, ImageCaptureMetadata &out)
{
    json::MemberReader r(in, imageCapture::names);
    Fields f;
    while (r.next()) {
        switch (r.index()) {
        case imageCapture::cameraMake: r.optional(f.cameraMake); break;
        case imageCapture::cameraModel: r.optional(f.cameraModel); break;
        case imageCapture::cameraSoftware: r.optional(f.cameraSoftware); break;
        case imageCapture::captureDate: r.optional(f.captureDate); break;
        case imageCapture::exposureTime: r.optional(f.exposureTime); break;
        case imageCapture::fNumber: r.optional(f.fNumber); break;
        case imageCapture::focalLength: r.optional(f.focalLength); break;
        case imageCapture::gpsLatitude: r.optional(f.gpsLatitude); break;
        case imageCapture::gpsLongitude: r.optional(f.gpsLongitude); break;
        case imageCapture::isoSpeed: r.optional(f.isoSpeed); break;
        case imageCapture::lensModel: r.optional(f.lensModel); break;
        }
    }
    if (!r.finish(0))
        return false;
    out = ImageCaptureMetadata(std::move(f));
    return true;
}

void ImageMetadata::writeJson(json::StreamWriter &out) const
{
    const Fields &f = m_fields;
    json::StreamObject(out)
        .put("bitDepth", f.bitDepth)
        .put("capture", f.capture)
        .put("colorSpace", f.colorSpace)
        .put("dpi", f.dpi)
        .put("hasAlpha", f.hasAlpha)
        .put("height", f.height)
        .put("width", f.width)
        .end();
}

bool ImageMetadata::readJson(json::PullReader &in, ImageMetadata &out)
{
    json::MemberReader r(in, image::names);
    Fields f;
    while (r.next()) {
        switch (r.index()) {
        case image::bitDepth: r.optional(f.bitDepth); break;
        case image::capture: r.optional(f.capture); break;
        case image::colorSpace: r.optional(f.colorSpace); break;
        case image::dpi: r.optional(f.dpi); break;
        case image::hasAlpha: r.required(f.hasAlpha); break;
        case image::height: r.required(f.height); break;
        case image::width: r.required(f.width); break;
        }
    }
    if (!r.finish(json::MemberReader::mask(image::hasAlpha, image::height, image::width)))
        return false;
    out = ImageMetadata(std::move(f));
    return true;
}

} // namespace rc
