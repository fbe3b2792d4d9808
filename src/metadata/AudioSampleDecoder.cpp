#include "metadata/AudioSampleDecoder.h"

#include "metadata/MediaInput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>

namespace rc {

namespace {

struct SoundCodecFree {
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct SoundResamplerFree {
    void operator()(SwrContext *s) const { swr_free(&s); }
};
struct SoundFrameFree {
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct SoundPacketFree {
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};

} // namespace

struct AudioSampleDecoder::State {
    std::unique_ptr<MediaInput> input;
    AVStream *stream = nullptr;
    std::unique_ptr<AVCodecContext, SoundCodecFree> codec;
    std::unique_ptr<SwrContext, SoundResamplerFree> resampler;
    std::unique_ptr<AVFrame, SoundFrameFree> frame{av_frame_alloc()};
    std::unique_ptr<AVPacket, SoundPacketFree> packet{av_packet_alloc()};
    bool drained = false;
    // After a seek: the time before which decoded samples are cut off.
    std::optional<qint64> cutBeforeMs;
    // Where the next chunk starts when a frame states no time.
    qint64 nextPtsMs = 0;
};

AudioSampleDecoder::AudioSampleDecoder(std::unique_ptr<State> state) : m_state(std::move(state)) {}

AudioSampleDecoder::~AudioSampleDecoder() = default;

std::unique_ptr<AudioSampleDecoder> AudioSampleDecoder::open(const QString &path, CancellationToken token,
                                                             QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return nullptr;
    };
    auto opened = MediaInput::open(path, std::move(token));
    if (!opened)
        return fail(opened.error().message);
    auto state = std::make_unique<State>();
    state->input = std::move(*opened);
    state->input->liftTimeLimit();
    state->stream = state->input->firstAudioStream();
    if (!state->stream)
        return fail(QStringLiteral("No audio track found"));
    const AVCodec *codec = avcodec_find_decoder(state->stream->codecpar->codec_id);
    state->codec.reset(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!state->codec || avcodec_parameters_to_context(state->codec.get(), state->stream->codecpar) < 0)
        return fail(QStringLiteral("No decoder for the audio track"));
    state->codec->pkt_timebase = state->stream->time_base;
    if (avcodec_open2(state->codec.get(), codec, nullptr) < 0 || state->codec->sample_rate <= 0)
        return fail(QStringLiteral("The audio decoder did not open"));

    AVChannelLayout in{};
    if (state->codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || state->codec->ch_layout.nb_channels <= 0)
        av_channel_layout_default(&in, std::max(1, state->codec->ch_layout.nb_channels));
    else if (av_channel_layout_copy(&in, &state->codec->ch_layout) < 0)
        return fail(QStringLiteral("The audio track's channels are not readable"));
    const int channels = in.nb_channels == 1 ? 1 : 2;
    AVChannelLayout out{};
    av_channel_layout_default(&out, channels);
    SwrContext *resampler = nullptr;
    // The rate stays the stream's (the sound output converts it), so the
    // resampler only changes the sample format and mixes the channels and
    // adds no delay of its own.
    const int made = swr_alloc_set_opts2(&resampler, &out, AV_SAMPLE_FMT_S16, state->codec->sample_rate, &in,
                                         state->codec->sample_fmt, state->codec->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    state->resampler.reset(resampler);
    if (made < 0 || !state->resampler || swr_init(state->resampler.get()) < 0)
        return fail(QStringLiteral("The audio track's samples cannot be converted"));
    // Only the sound is read here; the pictures have their own reader.
    AVFormatContext *context = state->input->context();
    for (unsigned i = 0; i < context->nb_streams; ++i)
        if (context->streams[i] != state->stream)
            context->streams[i]->discard = AVDISCARD_ALL;
    std::unique_ptr<AudioSampleDecoder> decoder(new AudioSampleDecoder(std::move(state)));
    decoder->m_sampleRate = decoder->m_state->codec->sample_rate;
    decoder->m_channels = channels;
    return decoder;
}

std::optional<AudioSampleDecoder::Chunk> AudioSampleDecoder::next()
{
    State &s = *m_state;
    const int frameBytes = 2 * m_channels;
    for (;;) {
        const int got = avcodec_receive_frame(s.codec.get(), s.frame.get());
        if (got == 0) {
            const qint64 pts = s.frame->best_effort_timestamp;
            const qint64 start = s.stream->start_time == AV_NOPTS_VALUE ? 0 : s.stream->start_time;
            const qint64 ptsMs =
                pts == AV_NOPTS_VALUE ? s.nextPtsMs : av_rescale_q(pts - start, s.stream->time_base, AVRational{1, 1000});
            Chunk chunk;
            const int room = swr_get_out_samples(s.resampler.get(), s.frame->nb_samples);
            chunk.samples.resize(qsizetype(std::max(0, room)) * frameBytes);
            auto *output = reinterpret_cast<uint8_t *>(chunk.samples.data());
            const int produced =
                swr_convert(s.resampler.get(), &output, std::max(0, room),
                            const_cast<const uint8_t **>(s.frame->extended_data), s.frame->nb_samples);
            av_frame_unref(s.frame.get());
            if (produced < 0)
                return std::nullopt;
            chunk.samples.resize(qsizetype(produced) * frameBytes);
            chunk.ptsMs = ptsMs;
            if (s.cutBeforeMs) {
                const qint64 cutSamples = (*s.cutBeforeMs - ptsMs) * m_sampleRate / 1000;
                if (cutSamples >= produced)
                    continue;
                if (cutSamples > 0) {
                    chunk.samples.remove(0, qsizetype(cutSamples) * frameBytes);
                    chunk.ptsMs = *s.cutBeforeMs;
                }
                s.cutBeforeMs.reset();
            }
            s.nextPtsMs = chunk.ptsMs + qint64(chunk.samples.size() / frameBytes) * 1000 / m_sampleRate;
            if (chunk.samples.isEmpty())
                continue;
            return chunk;
        }
        if (got != AVERROR(EAGAIN) || s.drained)
            return std::nullopt;
        const int read = av_read_frame(s.input->context(), s.packet.get());
        if (read < 0) {
            s.drained = true;
            avcodec_send_packet(s.codec.get(), nullptr);
            continue;
        }
        if (s.packet->stream_index == s.stream->index)
            avcodec_send_packet(s.codec.get(), s.packet.get());
        av_packet_unref(s.packet.get());
    }
}

bool AudioSampleDecoder::seek(qint64 ms)
{
    State &s = *m_state;
    ms = std::max<qint64>(0, ms);
    const qint64 start = s.stream->start_time == AV_NOPTS_VALUE ? 0 : s.stream->start_time;
    const qint64 target = start + av_rescale_q(ms, AVRational{1, 1000}, s.stream->time_base);
    if (av_seek_frame(s.input->context(), s.stream->index, target, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    avcodec_flush_buffers(s.codec.get());
    s.drained = false;
    s.cutBeforeMs = ms;
    s.nextPtsMs = ms;
    return true;
}

} // namespace rc
