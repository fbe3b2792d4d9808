#include "metadata/VideoFrameDecoder.h"

#include "metadata/MediaInput.h"
#include "core/ParallelMap.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include <QThread>

#include <algorithm>
#include <cmath>

namespace rc {

namespace {

struct CodecFree {
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};

int clampByte(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

} // namespace

struct VideoFrameDecoder::State {
    std::unique_ptr<MediaInput> input;
    AVStream *stream = nullptr;
    std::unique_ptr<AVCodecContext, CodecFree> codec;
    std::unique_ptr<AVFrame, FrameFree> frame{av_frame_alloc()};
    std::unique_ptr<AVPacket, PacketFree> packet{av_packet_alloc()};
    bool drained = false;
    // While an exact seek decodes up to its picture: the stream time before
    // which pictures no other picture refers to are not decoded at all.
    std::optional<qint64> skipBefore;
};

namespace {

struct Coefficients {
    int cy, crv, cbu, cgu, cgv, yOffset;
};

template<typename Sample>
void convertRows(const PlanarPicture &p, const Coefficients &k, uchar *bits, qsizetype bytesPerLine, int firstRow,
                 int endRow)
{
    const int down = std::max(0, p.bits - 8);
    const int span = 1 << p.chromaShiftX;
    for (int y = firstRow; y < endRow; ++y) {
        const auto *luma = reinterpret_cast<const Sample *>(p.planes[0] + qsizetype(y) * p.strides[0]);
        const int cyRow = y >> p.chromaShiftY;
        const auto *cb = reinterpret_cast<const Sample *>(p.planes[1] + qsizetype(cyRow) * p.strides[1]);
        const auto *cr = reinterpret_cast<const Sample *>(p.planes[2] + qsizetype(cyRow) * p.strides[2]);
        auto *line = reinterpret_cast<QRgb *>(bits + qsizetype(y) * bytesPerLine);
        // The colour terms are worked out once per chroma sample and shared
        // by the pixels it spans (two across in 4:2:2 and 4:2:0).
        for (int x0 = 0, cx = 0; x0 < p.width; x0 += span, ++cx) {
            const int u = (int(cb[cx]) >> down) - 128;
            const int v = (int(cr[cx]) >> down) - 128;
            const int rv = k.crv * v + 512;
            const int guv = -k.cgu * u - k.cgv * v + 512;
            const int bu = k.cbu * u + 512;
            const int end = std::min(p.width, x0 + span);
            for (int x = x0; x < end; ++x) {
                const int l = ((int(luma[x]) >> down) - k.yOffset) * k.cy;
                line[x] = qRgb(clampByte((l + rv) >> 10), clampByte((l + guv) >> 10), clampByte((l + bu) >> 10));
            }
        }
    }
}

} // namespace

void convertPlanarInto(const PlanarPicture &p, uchar *bits, qsizetype bytesPerLine)
{
    // Coefficients in 1/1024, for 8-bit values after the range is applied.
    const double kr = p.bt709 ? 0.2126 : 0.299;
    const double kb = p.bt709 ? 0.0722 : 0.114;
    const double kg = 1 - kr - kb;
    const double yScale = p.fullRange ? 1.0 : 255.0 / 219.0;
    const double cScale = p.fullRange ? 1.0 : 255.0 / 224.0;
    const Coefficients k{int(std::lround(yScale * 1024)),
                         int(std::lround(2 * (1 - kr) * cScale * 1024)),
                         int(std::lround(2 * (1 - kb) * cScale * 1024)),
                         int(std::lround(2 * (1 - kb) * kb / kg * cScale * 1024)),
                         int(std::lround(2 * (1 - kr) * kr / kg * cScale * 1024)),
                         p.fullRange ? 0 : 16};
    // A 4K picture is 8 million pixels: bands of rows on several cores keep
    // it within a frame's time.
    const int bands = p.height >= 720 ? std::clamp(QThread::idealThreadCount(), 1, 8) : 1;
    auto band = [&](int i) {
        const int first = p.height * i / bands;
        const int end = p.height * (i + 1) / bands;
        if (p.bits > 8)
            convertRows<quint16>(p, k, bits, bytesPerLine, first, end);
        else
            convertRows<quint8>(p, k, bits, bytesPerLine, first, end);
    };
    if (bands == 1) {
        band(0);
        return;
    }
    parallelFor(bands, [&](qsizetype i) { band(int(i)); });
}

QImage convertPlanarToRgb(const PlanarPicture &p)
{
    QImage out(p.width, p.height, QImage::Format_RGB32);
    if (!out.isNull())
        convertPlanarInto(p, out.bits(), out.bytesPerLine());
    return out;
}

VideoFrameDecoder::VideoFrameDecoder(std::unique_ptr<State> state) : m_state(std::move(state)) {}

VideoFrameDecoder::~VideoFrameDecoder() = default;

std::unique_ptr<VideoFrameDecoder> VideoFrameDecoder::open(const QString &path, CancellationToken token,
                                                           QString *error)
{
    auto opened = MediaInput::open(path, std::move(token));
    if (!opened) {
        if (error)
            *error = opened.error().message;
        return nullptr;
    }
    auto state = std::make_unique<State>();
    state->input = std::move(*opened);
    state->input->liftTimeLimit();
    state->stream = state->input->firstVideoStream();
    if (!state->stream) {
        if (error)
            *error = QStringLiteral("No video track found");
        return nullptr;
    }
    const AVCodec *decoder = avcodec_find_decoder(state->stream->codecpar->codec_id);
    state->codec.reset(decoder ? avcodec_alloc_context3(decoder) : nullptr);
    if (!state->codec || avcodec_parameters_to_context(state->codec.get(), state->stream->codecpar) < 0) {
        if (error)
            *error = QStringLiteral("No decoder for the video track");
        return nullptr;
    }
    // Frame threads keep a 4K ProRes stream at its rate on a few cores.
    state->codec->thread_count = 0;
    state->codec->pkt_timebase = state->stream->time_base;
    if (avcodec_open2(state->codec.get(), decoder, nullptr) < 0) {
        if (error)
            *error = QStringLiteral("The video decoder did not open");
        return nullptr;
    }
    // Only the picture is decoded here.
    AVFormatContext *context = state->input->context();
    for (unsigned i = 0; i < context->nb_streams; ++i)
        if (context->streams[i] != state->stream)
            context->streams[i]->discard = AVDISCARD_ALL;
    std::unique_ptr<VideoFrameDecoder> decoderObject(new VideoFrameDecoder(std::move(state)));
    decoderObject->m_durationMs = qint64(decoderObject->m_state->input->durationSeconds() * 1000);
    const AVRational rate = decoderObject->m_state->stream->avg_frame_rate;
    if (rate.num > 0 && rate.den > 0)
        decoderObject->m_frameIntervalMs = std::max<qint64>(1, qint64(1000.0 * rate.den / rate.num));
    return decoderObject;
}

std::optional<VideoFrameDecoder::Frame> VideoFrameDecoder::receive(const std::function<bool(qint64)> &convertWhen,
                                                                   const TargetFor &target)
{
    State &s = *m_state;
    AVFormatContext *context = s.input->context();
    for (;;) {
        const int got = avcodec_receive_frame(s.codec.get(), s.frame.get());
        if (got == 0) {
            Frame result;
            const qint64 pts = s.frame->best_effort_timestamp;
            const AVRational tb = s.stream->time_base;
            const qint64 start = s.stream->start_time == AV_NOPTS_VALUE ? 0 : s.stream->start_time;
            result.ptsMs = pts == AV_NOPTS_VALUE ? 0 : av_rescale_q(pts - start, tb, AVRational{1, 1000});
            if (convertWhen(result.ptsMs)) {
                const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(AVPixelFormat(s.frame->format));
                if (desc && !(desc->flags & AV_PIX_FMT_FLAG_RGB) && desc->nb_components >= 3
                    && (desc->flags & AV_PIX_FMT_FLAG_PLANAR)) {
                    PlanarPicture picture;
                    for (int i = 0; i < 3; ++i) {
                        picture.planes[i] = s.frame->data[i];
                        picture.strides[i] = s.frame->linesize[i];
                    }
                    picture.width = s.frame->width;
                    picture.height = s.frame->height;
                    picture.bits = desc->comp[0].depth;
                    picture.chromaShiftX = desc->log2_chroma_w;
                    picture.chromaShiftY = desc->log2_chroma_h;
                    picture.bt709 = s.frame->colorspace != AVCOL_SPC_BT470BG && s.frame->colorspace != AVCOL_SPC_SMPTE170M
                                    && !(s.frame->colorspace == AVCOL_SPC_UNSPECIFIED && s.frame->height < 720);
                    picture.fullRange = s.frame->color_range == AVCOL_RANGE_JPEG
                                        || AVPixelFormat(s.frame->format) == AV_PIX_FMT_YUVJ420P
                                        || AVPixelFormat(s.frame->format) == AV_PIX_FMT_YUVJ422P
                                        || AVPixelFormat(s.frame->format) == AV_PIX_FMT_YUVJ444P;
                    if (!target) {
                        result.image = convertPlanarToRgb(picture);
                        result.converted = !result.image.isNull();
                    } else if (const auto into = target(QSize(picture.width, picture.height)); into && into->bits) {
                        convertPlanarInto(picture, into->bits, into->bytesPerLine);
                        result.converted = true;
                    }
                }
            }
            av_frame_unref(s.frame.get());
            return result;
        }
        if (got != AVERROR(EAGAIN) || s.drained)
            return std::nullopt;
        const int read = av_read_frame(context, s.packet.get());
        if (read < 0) {
            s.drained = true;
            avcodec_send_packet(s.codec.get(), nullptr);
            continue;
        }
        if (s.packet->stream_index == s.stream->index) {
            // Dropping a picture that nothing refers to changes no other
            // picture, so the one the seek lands on is exact.
            s.codec->skip_frame = s.skipBefore && s.packet->pts != AV_NOPTS_VALUE && s.packet->pts < *s.skipBefore
                                      ? AVDISCARD_NONREF
                                      : AVDISCARD_DEFAULT;
            avcodec_send_packet(s.codec.get(), s.packet.get());
        }
        av_packet_unref(s.packet.get());
    }
}

std::optional<VideoFrameDecoder::Frame> VideoFrameDecoder::nextIf(const std::function<bool(qint64)> &convertWhen,
                                                                  const TargetFor &target)
{
    return receive(convertWhen, target);
}

std::optional<VideoFrameDecoder::Frame> VideoFrameDecoder::seekExact(qint64 ms, const TargetFor &into)
{
    State &s = *m_state;
    ms = std::max<qint64>(0, ms);
    const qint64 start = s.stream->start_time == AV_NOPTS_VALUE ? 0 : s.stream->start_time;
    const qint64 interval = m_frameIntervalMs;
    auto toStream = [&](qint64 at) { return start + av_rescale_q(at, AVRational{1, 1000}, s.stream->time_base); };
    // The container finds the key frame by decoding time. In an open group
    // of pictures (HEVC's CRA) the pictures shown just before a key frame are
    // decoded after it, from the group before, and cannot be decoded from
    // it: when the first picture out is already past the time, the seek
    // starts again a second earlier.
    for (qint64 from = ms;; from = std::max<qint64>(0, from - 1000)) {
        if (av_seek_frame(s.input->context(), s.stream->index, toStream(from), AVSEEK_FLAG_BACKWARD) < 0)
            return std::nullopt;
        avcodec_flush_buffers(s.codec.get());
        s.drained = false;
        // The pictures before the one that holds the time are decoded but
        // not converted, and those that nothing refers to not even decoded.
        s.skipBefore = toStream(std::max<qint64>(0, ms - interval + 1));
        bool first = true;
        bool overshot = false;
        std::optional<Frame> frame;
        for (;;) {
            frame = receive(
                [&](qint64 pts) {
                    overshot = first && pts > ms && from > 0;
                    first = false;
                    return !overshot && pts + interval > ms;
                },
                into);
            if (overshot || !frame || frame->converted || frame->ptsMs + interval > ms)
                break;
        }
        if (overshot)
            continue;
        s.skipBefore.reset();
        s.codec->skip_frame = AVDISCARD_DEFAULT;
        return frame;
    }
}

qint64 VideoFrameDecoder::probeDurationMs(const QString &path)
{
    auto opened = MediaInput::open(path, CancellationToken::none());
    return opened ? qint64((*opened)->durationSeconds() * 1000) : 0;
}

bool VideoFrameDecoder::qtShowsPixelFormat(const QString &path)
{
    auto opened = MediaInput::open(path, CancellationToken::none());
    if (!opened)
        return true;
    const AVStream *stream = (*opened)->firstVideoStream();
    if (!stream)
        return true;
    const AVCodecParameters &par = *stream->codecpar;
    switch (par.codec_id) {
    case AV_CODEC_ID_PRORES:
    case AV_CODEC_ID_DNXHD: return false;
    case AV_CODEC_ID_HEVC: {
        // The headers are read without probing: the profile comes from the
        // configuration record (hvcC: profile_idc in the low bits of byte 1).
        int profile = par.profile;
        if (profile == FF_PROFILE_UNKNOWN && par.extradata && par.extradata_size >= 23 && par.extradata[0] == 1)
            profile = par.extradata[1] & 0x1f;
        return profile == FF_PROFILE_HEVC_MAIN;
    }
    case AV_CODEC_ID_H264: {
        // avcC: profile_idc in byte 1.
        int profile = par.profile;
        if (profile == FF_PROFILE_UNKNOWN && par.extradata && par.extradata_size >= 4 && par.extradata[0] == 1)
            profile = par.extradata[1];
        if (profile != FF_PROFILE_UNKNOWN && (profile & 0xff) != FF_PROFILE_H264_BASELINE
            && (profile & 0xff) != FF_PROFILE_H264_MAIN && (profile & 0xff) != FF_PROFILE_H264_EXTENDED
            && (profile & 0xff) != FF_PROFILE_H264_HIGH)
            return false;
        break;
    }
    default: break;
    }
    // The container's word where it states one.
    const auto format = AVPixelFormat(par.format);
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_NV12
           || format == AV_PIX_FMT_NONE;
}

} // namespace rc
