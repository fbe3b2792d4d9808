#include "metadata/VideoMetadataReader.h"

#include "metadata/CaptureMetadataParsing.h"
#include "metadata/FFmpegFormatDescriptions.h"
#include "metadata/MediaInput.h"
#include "metadata/TimecodeText.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/intreadwrite.h>
}

namespace rc {

namespace {

// How many packets the timecode reader looks through for the first sample of
// the timecode track before giving up; every other stream is discarded, so
// in practice the first packet is it.
constexpr int kTimecodePacketLimit = 1000;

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
// second (1).
std::optional<QString> readStartTimecode(const MediaInput &input)
{
    AVStream *track = input.firstTimecodeStream();
    if (!track || !track->codecpar->extradata || track->codecpar->extradata_size < 17)
        return std::nullopt;
    const quint8 *description = track->codecpar->extradata;
    const bool dropFrame = AV_RB32(description + 4) & 1u;
    const quint32 frameQuanta = description[16];

    AVFormatContext *context = input.context();
    for (unsigned i = 0; i < context->nb_streams; ++i)
        context->streams[i]->discard = context->streams[i] == track ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    AVPacket *packet = av_packet_alloc();
    if (!packet)
        return std::nullopt;
    std::optional<QString> timecode;
    for (int n = 0; n < kTimecodePacketLimit; ++n) {
        if (av_read_frame(context, packet) < 0)
            break;
        const bool mine = packet->stream_index == track->index;
        if (mine && packet->data && packet->size >= 4)
            timecode = formatTimecode(AV_RB32(packet->data), frameQuanta, dropFrame);
        av_packet_unref(packet);
        if (mine)
            break;
    }
    av_packet_free(&packet);
    return timecode;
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

} // namespace

ExtractedMetadata readVideoMetadata(const QString &path, const CancellationToken &token)
{
    auto opened = MediaInput::open(path, token);
    if (!opened)
        return ExtractedMetadata::failed(opened.error().message, opened.error().transient);
    const MediaInput &input = **opened;
    const AVStream *video = input.firstVideoStream();
    if (!video)
        return ExtractedMetadata::failed(QStringLiteral("No video track found"), false);

    VideoMetadata::Fields f;
    f.width = video->codecpar->width;
    f.height = video->codecpar->height;
    f.frameRate = nominalFrameRate(*video);
    f.duration = input.durationSeconds();
    const VideoFormatDescription description = videoFormatDescription(*video->codecpar, input.isQuickTimeFamily());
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
    // Last: it reads packets, which moves the demuxer on.
    f.startTimecode = readStartTimecode(input);
    if (token.isCancelled())
        return ExtractedMetadata::failed(MediaInput::errorText(AVERROR_EXIT), true);
    return {MediaMetadata::video(VideoMetadata(std::move(f))), false};
}

} // namespace rc
