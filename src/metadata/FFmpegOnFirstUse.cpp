// FFmpeg is loaded when it is first called, not with the program: its
// libraries bring about a hundred others with them (codecs, network,
// hardware and font libraries), whose loading, relocation and symbol lookups
// the window's first paint waited for. Each FFmpeg function this program
// calls is defined here with the headers' own prototype (a mismatch does
// not compile) and forwards to the library's own, looked up once.
//
// Only this library calls FFmpeg; it links to none of its libraries.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/display.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
}

#include "platform/LibraryOnFirstUse.h"

#include <QtGlobal>

namespace {

#define RC_SONAME(name, major) "lib" #name ".so." AV_STRINGIFY(major)

// Opened once, by the first caller of any thread; kept for the process.
void *symbol(const char *name)
{
    static const rc::LibraryOnFirstUse<4> libraries({RC_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR),
                                                     RC_SONAME(swresample, LIBSWRESAMPLE_VERSION_MAJOR),
                                                     RC_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR),
                                                     RC_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR)});
    if (!libraries.opened())
        qFatal("FFmpeg cannot be loaded: %s", libraries.failure().c_str());
    return libraries.requiredSymbol(name, "FFmpeg");
}

} // namespace

#define RC_FORWARD(result, name, parameters, arguments) \
    RC_FORWARD_ON_FIRST_USE(symbol, result, name, parameters, arguments)

extern "C" {

// libavutil
RC_FORWARD(int, av_channel_layout_copy, (AVChannelLayout * dst, const AVChannelLayout *src), (dst, src))
RC_FORWARD(void, av_channel_layout_default, (AVChannelLayout * layout, int channels), (layout, channels))
RC_FORWARD(void, av_channel_layout_uninit, (AVChannelLayout * layout), (layout))
RC_FORWARD(const char *, av_color_primaries_name, (enum AVColorPrimaries primaries), (primaries))
RC_FORWARD(const char *, av_color_transfer_name, (enum AVColorTransferCharacteristic transfer), (transfer))
RC_FORWARD(void, av_dict_free, (AVDictionary * *m), (m))
RC_FORWARD(AVDictionaryEntry *, av_dict_get,
           (const AVDictionary *m, const char *key, const AVDictionaryEntry *prev, int flags), (m, key, prev, flags))
RC_FORWARD(int, av_dict_set, (AVDictionary * *pm, const char *key, const char *value, int flags),
           (pm, key, value, flags))
RC_FORWARD(double, av_display_rotation_get, (const int32_t matrix[9]), (matrix))
RC_FORWARD(void, av_free, (void *ptr), (ptr))
RC_FORWARD(void, av_freep, (void *ptr), (ptr))
RC_FORWARD(AVFrame *, av_frame_alloc, (void), ())
RC_FORWARD(void, av_frame_free, (AVFrame * *frame), (frame))
RC_FORWARD(void, av_frame_unref, (AVFrame * frame), (frame))
RC_FORWARD(void, av_log_set_level, (int level), (level))
RC_FORWARD(void *, av_malloc, (size_t size), (size))
RC_FORWARD(void, av_max_alloc, (size_t max), (max))
RC_FORWARD(int, av_opt_set_int, (void *obj, const char *name, int64_t val, int flags), (obj, name, val, flags))
RC_FORWARD(const AVPixFmtDescriptor *, av_pix_fmt_desc_get, (enum AVPixelFormat format), (format))
RC_FORWARD(int64_t, av_rescale_q, (int64_t a, AVRational bq, AVRational cq), (a, bq, cq))
RC_FORWARD(int, av_strerror, (int error, char *buffer, size_t size), (error, buffer, size))

// libavcodec
RC_FORWARD(int, av_get_bits_per_sample, (enum AVCodecID id), (id))
RC_FORWARD(AVPacket *, av_packet_alloc, (void), ())
RC_FORWARD(void, av_packet_free, (AVPacket * *packet), (packet))
RC_FORWARD(void, av_packet_unref, (AVPacket * packet), (packet))
RC_FORWARD(void, av_parser_close, (AVCodecParserContext * s), (s))
RC_FORWARD(AVCodecParserContext *, av_parser_init, (int codec), (codec))
RC_FORWARD(int, av_parser_parse2,
           (AVCodecParserContext * s, AVCodecContext *context, uint8_t **out, int *outSize, const uint8_t *buffer,
            int size, int64_t pts, int64_t dts, int64_t position),
           (s, context, out, outSize, buffer, size, pts, dts, position))
RC_FORWARD(AVCodecContext *, avcodec_alloc_context3, (const AVCodec *codec), (codec))
RC_FORWARD(const AVCodecDescriptor *, avcodec_descriptor_get, (enum AVCodecID id), (id))
RC_FORWARD(const AVCodec *, avcodec_find_decoder, (enum AVCodecID id), (id))
RC_FORWARD(void, avcodec_flush_buffers, (AVCodecContext * context), (context))
RC_FORWARD(void, avcodec_free_context, (AVCodecContext * *context), (context))
RC_FORWARD(const char *, avcodec_get_name, (enum AVCodecID id), (id))
RC_FORWARD(int, avcodec_open2, (AVCodecContext * context, const AVCodec *codec, AVDictionary **options),
           (context, codec, options))
RC_FORWARD(int, avcodec_parameters_to_context, (AVCodecContext * context, const AVCodecParameters *parameters),
           (context, parameters))
RC_FORWARD(int, avcodec_receive_frame, (AVCodecContext * context, AVFrame *frame), (context, frame))
RC_FORWARD(int, avcodec_send_packet, (AVCodecContext * context, const AVPacket *packet), (context, packet))

// libavformat
RC_FORWARD(unsigned int, av_codec_get_tag, (const struct AVCodecTag *const *tags, enum AVCodecID id), (tags, id))
RC_FORWARD(int, av_read_frame, (AVFormatContext * s, AVPacket *packet), (s, packet))
RC_FORWARD(int, av_seek_frame, (AVFormatContext * s, int stream, int64_t timestamp, int flags),
           (s, stream, timestamp, flags))
RC_FORWARD(uint8_t *, av_stream_get_side_data, (const AVStream *stream, enum AVPacketSideDataType type, size_t *size),
           (stream, type, size))
RC_FORWARD(AVIOContext *, avio_alloc_context,
           (unsigned char *buffer, int bufferSize, int writeFlag, void *opaque,
            int (*readPacket)(void *opaque, uint8_t *buf, int bufSize),
            int (*writePacket)(void *opaque, uint8_t *buf, int bufSize),
            int64_t (*seek)(void *opaque, int64_t offset, int whence)),
           (buffer, bufferSize, writeFlag, opaque, readPacket, writePacket, seek))
RC_FORWARD(void, avio_context_free, (AVIOContext * *s), (s))
RC_FORWARD(AVFormatContext *, avformat_alloc_context, (void), ())
RC_FORWARD(void, avformat_close_input, (AVFormatContext * *s), (s))
RC_FORWARD(int, avformat_find_stream_info, (AVFormatContext * context, AVDictionary **options), (context, options))
RC_FORWARD(const struct AVCodecTag *, avformat_get_mov_video_tags, (void), ())
RC_FORWARD(int, avformat_open_input,
           (AVFormatContext * *ps, const char *url, const AVInputFormat *format, AVDictionary **options),
           (ps, url, format, options))

// libswresample
RC_FORWARD(int, swr_alloc_set_opts2,
           (struct SwrContext * *ps, AVChannelLayout *outLayout, enum AVSampleFormat outFormat, int outRate,
            AVChannelLayout *inLayout, enum AVSampleFormat inFormat, int inRate, int logOffset, void *logContext),
           (ps, outLayout, outFormat, outRate, inLayout, inFormat, inRate, logOffset, logContext))
RC_FORWARD(int, swr_convert, (struct SwrContext * s, uint8_t **out, int outCount, const uint8_t **in, int inCount),
           (s, out, outCount, in, inCount))
RC_FORWARD(void, swr_free, (struct SwrContext * *s), (s))
RC_FORWARD(int, swr_get_out_samples, (struct SwrContext * s, int samples), (s, samples))
RC_FORWARD(int, swr_init, (struct SwrContext * s), (s))

} // extern "C"
