#include "metadata/WaveformExtractor.h"

#include "metadata/MediaInput.h"
#include "metadata/WaveformPeaks.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace rc {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr auto kSlowReadThreshold = std::chrono::microseconds(2000);
constexpr auto kLongestPause = std::chrono::milliseconds(200);

// Sleeps on this worker thread until `duration` passed or the token fired.
void pauseUnlessCancelled(SteadyClock::duration duration, const CancellationToken &token)
{
    std::mutex mutex;
    std::condition_variable woken;
    bool cancelled = false;
    const CancellationRegistration registration(token, [&] {
        std::lock_guard lock(mutex);
        cancelled = true;
        woken.notify_all();
    });
    std::unique_lock lock(mutex);
    woken.wait_for(lock, duration, [&] { return cancelled; });
}

struct CodecContextDeleter {
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct ResamplerDeleter {
    void operator()(SwrContext *s) const { swr_free(&s); }
};
struct FrameDeleter {
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};

// Decodes one stream into the bucket loop. Every failure ends the whole
// extraction: a row read part way is no waveform.
class AudioDecoder
{
public:
    bool open(const AVStream &stream)
    {
        const AVCodec *codec = avcodec_find_decoder(stream.codecpar->codec_id);
        if (!codec)
            return false;
        m_codec.reset(avcodec_alloc_context3(codec));
        if (!m_codec || avcodec_parameters_to_context(m_codec.get(), stream.codecpar) < 0)
            return false;
        m_codec->pkt_timebase = stream.time_base;
        if (avcodec_open2(m_codec.get(), codec, nullptr) < 0)
            return false;
        AVChannelLayout in{};
        if (m_codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || m_codec->ch_layout.nb_channels <= 0)
            av_channel_layout_default(&in, std::max(1, m_codec->ch_layout.nb_channels));
        else if (av_channel_layout_copy(&in, &m_codec->ch_layout) < 0)
            return false;
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        SwrContext *resampler = nullptr;
        const int made = swr_alloc_set_opts2(&resampler, &mono, AV_SAMPLE_FMT_S16, int(WaveformPeaks::sampleRate), &in,
                                             m_codec->sample_fmt, m_codec->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&in);
        m_resampler.reset(resampler);
        // The resampler's filter widens with the decimation (48 kHz to 11025 Hz
        // is 4.35 times): the default 32 taps per phase become 140 per output
        // sample, most of an hour's 4.1 s. With 8 the peaks of ten minutes of
        // music and noise moved by 0.33 dB at most (0.8 % of the row's
        // height), and the hour takes about 2.6 s on a busy machine.
        if (m_resampler)
            av_opt_set_int(m_resampler.get(), "filter_size", 8, 0);
        if (made < 0 || !m_resampler || m_codec->sample_rate <= 0 || swr_init(m_resampler.get()) < 0)
            return false;
        m_frame.reset(av_frame_alloc());
        return bool(m_frame);
    }

    // One packet in (null: the end), its samples into `peaks`.
    bool decode(const AVPacket *packet, WaveformPeaks &peaks)
    {
        if (avcodec_send_packet(m_codec.get(), packet) < 0)
            return false;
        for (;;) {
            const int received = avcodec_receive_frame(m_codec.get(), m_frame.get());
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                break;
            if (received < 0)
                return false;
            const bool ok = convert(const_cast<const uint8_t **>(m_frame->extended_data), m_frame->nb_samples, peaks);
            av_frame_unref(m_frame.get());
            if (!ok)
                return false;
        }
        return packet || convert(nullptr, 0, peaks); // the resampler's tail
    }

private:
    bool convert(const uint8_t **input, int inputSamples, WaveformPeaks &peaks)
    {
        const int room = swr_get_out_samples(m_resampler.get(), inputSamples);
        if (room < 0)
            return false;
        m_samples.resize(size_t(room) + 16);
        uint8_t *output = reinterpret_cast<uint8_t *>(m_samples.data());
        const int produced = swr_convert(m_resampler.get(), &output, int(m_samples.size()), input, inputSamples);
        if (produced < 0)
            return false;
        peaks.add(m_samples.data(), size_t(produced));
        return true;
    }

    std::unique_ptr<AVCodecContext, CodecContextDeleter> m_codec;
    std::unique_ptr<SwrContext, ResamplerDeleter> m_resampler;
    std::unique_ptr<AVFrame, FrameDeleter> m_frame;
    std::vector<int16_t> m_samples;
};

} // namespace

std::optional<WaveformData> extractWaveform(const QString &path, qint64 valuesWanted, const CancellationToken &token)
{
    auto opened = MediaInput::open(path, token);
    if (!opened)
        return std::nullopt;
    MediaInput &input = **opened;
    const AVStream *audio = input.firstAudioStream();
    if (!audio)
        return std::nullopt;
    const double duration = input.durationSeconds();
    std::optional<WaveformPeaks> peaks = WaveformPeaks::forDuration(duration, valuesWanted);
    if (!peaks)
        return std::nullopt;
    AudioDecoder decoder;
    if (!decoder.open(*audio))
        return std::nullopt;

    AVFormatContext *context = input.context();
    for (unsigned i = 0; i < context->nb_streams; ++i)
        context->streams[i]->discard = context->streams[i] == audio ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    input.liftTimeLimit();
    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    if (!packet)
        return std::nullopt;
    for (;;) {
        if (token.isCancelled())
            return std::nullopt;
        const auto before = SteadyClock::now();
        const int read = av_read_frame(context, packet.get());
        if (read == AVERROR_EOF)
            break;
        if (read < 0)
            return std::nullopt; // a read error, or the token cut the read short
        const bool ok = packet->stream_index != audio->index || decoder.decode(packet.get(), *peaks);
        av_packet_unref(packet.get());
        if (!ok)
            return std::nullopt;
        const auto took = SteadyClock::now() - before;
        if (took > kSlowReadThreshold)
            pauseUnlessCancelled(std::min<SteadyClock::duration>(took, kLongestPause), token);
    }
    if (!decoder.decode(nullptr, *peaks))
        return std::nullopt;
    QList<float> values = peaks->finish();
    if (values.isEmpty())
        return std::nullopt;
    return WaveformData{std::move(values), duration, WaveformData::currentVersion};
}

} // namespace rc
