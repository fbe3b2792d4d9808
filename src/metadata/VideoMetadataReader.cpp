#include "metadata/VideoMetadataReader.h"

#include "metadata/CaptureMetadataParsing.h"
#include "metadata/FFmpegFormatDescriptions.h"
#include "metadata/LeadingPackets.h"
#include "metadata/MediaInput.h"
#include "metadata/TimecodeText.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/intreadwrite.h>
}

#include <cmath>

namespace rc {

namespace {

double nominalFrameRate(const AVStream &stream)
{
    if (stream.avg_frame_rate.num > 0 && stream.avg_frame_rate.den > 0)
        return av_q2d(stream.avg_frame_rate);
    if (stream.r_frame_rate.num > 0 && stream.r_frame_rate.den > 0)
        return av_q2d(stream.r_frame_rate);
    return 0;
}

// The tmcd sample description after its common header: reserved (4), flags
// (4, bit 0 drop frame), time scale (4), frame duration (4), frames per
// second (1). The frame number is the track's first sample.
std::optional<QString> startTimecode(const AVStream *track, const LeadingPackets &leading)
{
    if (!track || !leading.timecodeFrame || !track->codecpar->extradata || track->codecpar->extradata_size < 17)
        return std::nullopt;
    const quint8 *description = track->codecpar->extradata;
    const bool dropFrame = AV_RB32(description + 4) & 1u;
    const quint32 frameQuanta = description[16];
    return formatTimecode(*leading.timecodeFrame, frameQuanta, dropFrame);
}

// The container's metadata items, keys as FFmpeg names them, mapped onto the
// identifiers the capture record reads: the QuickTime "mdta" keys as they
// are, and the user-data atoms (©mak, ©mod, ©day, ©xyz) FFmpeg calls
// "make", "model", "date" and "location".
QList<CaptureMetadataItem> captureItems(const AVFormatContext &context)
{
    struct Key {
        const char *ffmpeg;
        const char *identifier;
    };
    static constexpr Key keys[] = {
        {"com.apple.quicktime.make", captureIdentifier::make},
        {"make", captureIdentifier::make},
        {"com.apple.quicktime.model", captureIdentifier::model},
        {"model", captureIdentifier::model},
        {"com.apple.quicktime.software", captureIdentifier::software},
        {"com.apple.quicktime.creationdate", captureIdentifier::creationDate},
        {"date", captureIdentifier::creationDate},
        {"com.apple.quicktime.location.ISO6709", captureIdentifier::locationISO6709},
        {"location", captureIdentifier::locationISO6709},
        {"com.apple.proapps.manufacturer", captureIdentifier::manufacturer},
    };
    QList<CaptureMetadataItem> items;
    const AVDictionaryEntry *entry = nullptr;
    while ((entry = av_dict_get(context.metadata, "", entry, AV_DICT_IGNORE_SUFFIX))) {
        for (const Key &key : keys) {
            if (qstrcmp(entry->key, key.ffmpeg) != 0)
                continue;
            CaptureMetadataItem item;
            item.identifier = QString::fromLatin1(key.identifier);
            if (entry->value)
                item.text = QString::fromUtf8(entry->value);
            items.append(std::move(item));
            break;
        }
    }
    return items;
}

// The display matrix's turn as a clockwise quarter turn. FFmpeg gives the
// angle counter-clockwise; a matrix that is no quarter turn (a shear, a
// mirror's odd angle) is taken to the nearest one.
std::optional<qint64> displayRotation(const AVStream &stream)
{
    size_t size = 0;
    const uint8_t *matrix = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size < 9 * sizeof(int32_t))
        return std::nullopt;
    const double angle = av_display_rotation_get(reinterpret_cast<const int32_t *>(matrix));
    if (!std::isfinite(angle))
        return std::nullopt;
    const qint64 quarter = (qint64(std::llround(-angle / 90.0)) % 4 + 4) % 4;
    if (quarter == 0)
        return std::nullopt;
    return quarter * 90;
}

} // namespace

ExtractedMetadata readVideoMetadata(const QString &path, const CancellationToken &token)
{
    auto opened = MediaInput::open(path, token);
    if (!opened)
        return ExtractedMetadata::failed(opened.error().message, opened.error().transient);
    const MediaInput &input = **opened;
    AVStream *video = input.firstVideoStream();
    if (!video)
        return ExtractedMetadata::failed(QStringLiteral("No video track found"), false);

    VideoMetadata::Fields f;
    f.width = video->codecpar->width;
    f.height = video->codecpar->height;
    f.rotation = displayRotation(*video);
    f.frameRate = nominalFrameRate(*video);
    f.duration = input.durationSeconds();
    AVStream *timecode = input.firstTimecodeStream();
    const LeadingPackets leading = readLeadingPackets(input, video, timecode);
    const VideoFormatDescription description =
        videoFormatDescription(*video->codecpar, input.isQuickTimeFamily(), leading);
    f.codec = videoCodecName(description);
    f.bitDepth = videoBitDepth(description);
    f.colorSpace = colorSpaceName(description);
    f.hdrFormat = hdrFormatName(description);
    f.scanMode = scanModeName(description);
    if (video->codecpar->bit_rate > 0)
        f.bitRate = video->codecpar->bit_rate;

    if (const AVStream *audio = input.firstAudioStream()) {
        const AudioFormatDescription audioDescription = audioFormatDescription(*audio->codecpar);
        if (audioDescription.stream) {
            f.audioSampleRate = roundedToInt64(audioDescription.stream->sampleRate);
            f.audioChannels = audioDescription.stream->channelsPerFrame;
        }
        f.audioCodec = audioCodecName(audioDescription);
    }

    const VideoCaptureMetadata capture = captureMetadataFromItems(captureItems(*input.context()));
    if (capture.hasAnyValue())
        f.capture = capture;
    f.startTimecode = startTimecode(timecode, leading);
    if (token.isCancelled())
        return ExtractedMetadata::failed(MediaInput::errorText(AVERROR_EXIT), true);
    return {MediaMetadata::video(VideoMetadata(std::move(f))), false};
}

} // namespace rc
