#include "metadata/AudioMetadataReader.h"

#include "metadata/FFmpegFormatDescriptions.h"
#include "metadata/MediaInput.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace rc {

ExtractedMetadata readAudioMetadata(const QString &path, const CancellationToken &token)
{
    auto opened = MediaInput::open(path, token);
    if (!opened)
        return ExtractedMetadata::failed(opened.error().message, opened.error().transient);
    const MediaInput &input = **opened;
    const AVStream *audio = input.firstAudioStream();
    if (!audio)
        return ExtractedMetadata::failed(QStringLiteral("No audio track found"), false);

    AudioMetadata::Fields f;
    f.duration = input.durationSeconds();
    const AudioFormatDescription description = audioFormatDescription(*audio->codecpar);
    if (description.stream) {
        f.sampleRate = roundedToInt64(description.stream->sampleRate).value_or(0);
        f.channels = description.stream->channelsPerFrame;
        if (description.stream->bitsPerChannel > 0)
            f.bitDepth = description.stream->bitsPerChannel;
    }
    f.codec = audioCodecName(description);
    if (audio->codecpar->bit_rate > 0)
        f.bitRate = audio->codecpar->bit_rate;
    return {MediaMetadata::audio(AudioMetadata(std::move(f))), false};
}

} // namespace rc
