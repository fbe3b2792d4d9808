#include "metadata/LeadingPackets.h"

#include "metadata/MediaInput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/intreadwrite.h>
}

#include <memory>

namespace rc {

namespace {

// How many packets are looked through for the wanted ones (every other
// stream is discarded, so in practice the first ones are they).
constexpr int kPacketLimit = 1000;

struct PacketDeleter {
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
struct ContextDeleter {
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct ParserDeleter {
    void operator()(AVCodecParserContext *p) const { av_parser_close(p); }
};
struct FrameDeleter {
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};

// A ProRes frame header: size (4), "icpf", header size (2), version (2),
// creator (4), width (2), height (2), then chroma format in bits 7-6 (2 is
// 4:2:2, 3 is 4:4:4) and the interlace mode in bits 3-2 (1 top field first,
// 2 bottom field first) of one byte.
void inspectProRes(const AVPacket &packet, LeadingPackets &out)
{
    if (packet.size < 21 || AV_RB32(packet.data + 4) != MKBETAG('i', 'c', 'p', 'f'))
        return;
    const int flags = packet.data[20];
    out.bitsPerComponent = ((flags >> 6) & 3) == 3 ? 12 : 10;
    switch ((flags >> 2) & 3) {
    case 0: out.fieldOrder = AV_FIELD_PROGRESSIVE; break;
    case 1: out.fieldOrder = AV_FIELD_TT; break;
    case 2: out.fieldOrder = AV_FIELD_BB; break;
    default: break;
    }
}

bool inspectWithParser(const AVCodecParameters &parameters, const AVPacket &packet, LeadingPackets &out)
{
    std::unique_ptr<AVCodecParserContext, ParserDeleter> parser(av_parser_init(parameters.codec_id));
    std::unique_ptr<AVCodecContext, ContextDeleter> context(avcodec_alloc_context3(nullptr));
    if (!parser || !context || avcodec_parameters_to_context(context.get(), &parameters) < 0)
        return false;
    uint8_t *output = nullptr;
    int outputSize = 0;
    av_parser_parse2(parser.get(), context.get(), &output, &outputSize, packet.data, packet.size, packet.pts,
                     packet.dts, packet.pos);
    av_parser_parse2(parser.get(), context.get(), &output, &outputSize, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, -1);
    if (parser->format < 0)
        return false;
    out.pixelFormat = parser->format;
    if (parser->field_order != AV_FIELD_UNKNOWN)
        out.fieldOrder = parser->field_order;
    return true;
}

// Codecs without a parser that knows the picture (DNxHD, MJPEG and other
// intra codecs) give one frame for one packet.
void inspectByDecoding(const AVCodecParameters &parameters, const AVPacket &packet, LeadingPackets &out)
{
    const AVCodec *codec = avcodec_find_decoder(parameters.codec_id);
    std::unique_ptr<AVCodecContext, ContextDeleter> context(avcodec_alloc_context3(codec));
    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    if (!codec || !context || !frame || avcodec_parameters_to_context(context.get(), &parameters) < 0)
        return;
    context->thread_count = 1;
    if (avcodec_open2(context.get(), codec, nullptr) < 0 || avcodec_send_packet(context.get(), &packet) < 0
        || avcodec_receive_frame(context.get(), frame.get()) < 0)
        return;
    out.pixelFormat = frame->format;
    out.fieldOrder = !frame->interlaced_frame ? AV_FIELD_PROGRESSIVE : frame->top_field_first ? AV_FIELD_TT : AV_FIELD_BB;
}

void inspectVideo(const AVCodecParameters &parameters, const AVPacket &packet, LeadingPackets &out)
{
    if (parameters.codec_id == AV_CODEC_ID_PRORES) {
        inspectProRes(packet, out);
        return;
    }
    if (!inspectWithParser(parameters, packet, out))
        inspectByDecoding(parameters, packet, out);
}

} // namespace

LeadingPackets readLeadingPackets(const MediaInput &input, AVStream *video, AVStream *timecode)
{
    LeadingPackets out;
    if (!video && !timecode)
        return out;
    AVFormatContext *context = input.context();
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        AVStream *stream = context->streams[i];
        stream->discard = stream == video || stream == timecode ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    if (!packet)
        return out;
    bool videoSeen = !video, timecodeSeen = !timecode;
    for (int n = 0; n < kPacketLimit && !(videoSeen && timecodeSeen); ++n) {
        if (av_read_frame(context, packet.get()) < 0)
            break;
        if (!videoSeen && packet->stream_index == video->index) {
            videoSeen = true;
            inspectVideo(*video->codecpar, *packet, out);
        } else if (!timecodeSeen && packet->stream_index == timecode->index) {
            timecodeSeen = true;
            if (packet->data && packet->size >= 4)
                out.timecodeFrame = AV_RB32(packet->data);
        }
        av_packet_unref(packet.get());
    }
    return out;
}

} // namespace rc
