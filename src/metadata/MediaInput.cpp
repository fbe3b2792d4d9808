#include "metadata/MediaInput.h"

#include "platform/RegularFile.h"

#include <QFile>

#include <atomic>
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include <mutex>
#include <vector>

namespace rc {

namespace {

// Demuxers of local media containers. Everything else (concat, hls, dash,
// image2, ffmetadata, sdp, rtp, rtsp, lavfi, subtitle and playlist formats,
// device grabbers) is refused even when the probe picks it.
constexpr char kFormatWhitelist[] =
    "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,mxf,mpegts,mpeg,flv,asf,ogg,wav,w64,aiff,caf,mp3,aac,ac3,"
    "eac3,flac,dv,wv,ape,dsf,tta,truehd,mlp,dts,dtshd,loas,gxf,amr,au,nut,m4v,h264,hevc,mpegvideo";

// Containers with full headers (QuickTime, MPEG-4, Matroska, MXF, AVI, WAV)
// state every size, rate and duration the readers need when they are opened;
// streams found only by reading (MPEG-TS, raw streams) and durations the
// container leaves out are found by probing, which decodes frames.
bool needsStreamProbe(const AVFormatContext &context)
{
    if (context.nb_streams == 0 || context.duration == AV_NOPTS_VALUE || context.duration <= 0)
        return true;
    bool video = false, audio = false;
    for (unsigned i = 0; i < context.nb_streams; ++i) {
        const AVStream *stream = context.streams[i];
        const AVCodecParameters *p = stream->codecpar;
        if (p->codec_type == AVMEDIA_TYPE_VIDEO && !video && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            video = true;
            if (p->codec_id == AV_CODEC_ID_NONE || p->width <= 0 || p->height <= 0)
                return true;
        } else if (p->codec_type == AVMEDIA_TYPE_AUDIO && !audio) {
            audio = true;
            if (p->codec_id == AV_CODEC_ID_NONE || p->sample_rate <= 0 || p->ch_layout.nb_channels <= 0)
                return true;
        }
    }
    return !video && !audio;
}

} // namespace

struct MediaInput::Interrupt {
    CancellationToken token;
    std::atomic<qint64> deadlineNs{0}; // 0: no bound
    static int callback(void *opaque)
    {
        const auto *self = static_cast<const Interrupt *>(opaque);
        if (self->token.isCancelled())
            return 1;
        const qint64 deadline = self->deadlineNs.load(std::memory_order_relaxed);
        if (deadline == 0)
            return 0;
        const qint64 now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count();
        return now > deadline ? 1 : 0;
    }
};

// The file FFmpeg reads: opened by us as a regular file, read through our
// own descriptor, so that no name is opened again after it was judged.
struct MediaInput::Source {
    static constexpr int kBufferSize = 64 * 1024;

    platform::RegularFile file;
    AVIOContext *io = nullptr;

    explicit Source(platform::RegularFile opened) : file(std::move(opened)) {}
    ~Source()
    {
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }
    static int read(void *opaque, uint8_t *buffer, int size)
    {
        const int fd = static_cast<Source *>(opaque)->file.descriptor();
        for (;;) {
            const ssize_t n = ::read(fd, buffer, size_t(size));
            if (n > 0)
                return int(n);
            if (n == 0)
                return AVERROR_EOF;
            if (errno != EINTR)
                return AVERROR(errno);
        }
    }
    static int64_t seek(void *opaque, int64_t offset, int whence)
    {
        const int fd = static_cast<Source *>(opaque)->file.descriptor();
        if (whence == AVSEEK_SIZE) {
            struct stat info {};
            return ::fstat(fd, &info) == 0 ? int64_t(info.st_size) : AVERROR(errno);
        }
        const off_t at = ::lseek(fd, off_t(offset), whence & ~AVSEEK_FORCE);
        return at < 0 ? AVERROR(errno) : int64_t(at);
    }
};

MediaInput::MediaInput() = default;

MediaInput::~MediaInput()
{
    // The format context goes first: it reads through the source's buffer.
    if (m_context)
        avformat_close_input(&m_context);
}

std::expected<std::unique_ptr<MediaInput>, MediaReadFailure>
MediaInput::open(const QString &path, CancellationToken token, std::chrono::milliseconds timeLimit)
{
    // A FIFO or a device would block the open or never end a read: only a
    // regular file is opened, judged on its descriptor.
    auto regular = platform::RegularFile::open(path);
    if (!regular) {
        if (platform::RegularFile::isNotRegularFile(regular.error()) || regular.error().code == EISDIR)
            return std::unexpected(MediaReadFailure{QStringLiteral("Not a regular file"), false});
        return std::unexpected(failureFor(AVERROR(regular.error().code)));
    }

    static std::once_flag configured;
    std::call_once(configured, [] {
        // FFmpeg's own messages would go to standard error line by line; the
        // reason of a failure reaches the caller as the error text instead.
        av_log_set_level(AV_LOG_QUIET);
        // Demuxers size some buffers by what a header claims, and clear them:
        // a WAV of a kilobyte whose text entry claims 1.4 GiB took 1.4 GiB.
        // No header or frame of a real file needs one allocation this large
        // (the sample index of hours of footage is tens of megabytes); a
        // claim above it fails the read as out of memory.
        av_max_alloc(kLargestAllocation);
    });

    std::unique_ptr<MediaInput> input(new MediaInput);
    input->m_interrupt = std::make_unique<Interrupt>();
    input->m_interrupt->token = std::move(token);
    const qint64 now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    input->m_interrupt->deadlineNs = now + std::chrono::duration_cast<std::chrono::nanoseconds>(timeLimit).count();

    input->m_source = std::make_unique<Source>(std::move(*regular));
    auto *buffer = static_cast<unsigned char *>(av_malloc(Source::kBufferSize));
    if (!buffer)
        return std::unexpected(failureFor(AVERROR(ENOMEM)));
    input->m_source->io = avio_alloc_context(buffer, Source::kBufferSize, 0, input->m_source.get(), &Source::read,
                                             nullptr, &Source::seek);
    if (!input->m_source->io) {
        av_free(buffer);
        return std::unexpected(failureFor(AVERROR(ENOMEM)));
    }

    AVFormatContext *context = avformat_alloc_context();
    if (!context)
        return std::unexpected(failureFor(AVERROR(ENOMEM)));
    context->pb = input->m_source->io;
    context->interrupt_callback.callback = &Interrupt::callback;
    context->interrupt_callback.opaque = input->m_interrupt.get();

    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", kFormatWhitelist, 0);
    // The data come through the source; the name is only the probe's hint
    // (its extension). The explicit protocol prefix keeps a name such as
    // "concat:x" or "subfile,..." from being read as a protocol by anything
    // that would open it.
    const QByteArray url = "file:" + QFile::encodeName(path);
    const int opened = avformat_open_input(&context, url.constData(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) // avformat_open_input frees the context on failure
        return std::unexpected(failureFor(opened));
    input->m_context = context;

    if (needsStreamProbe(*context)) {
        // The probe decodes frames of every stream (six of an H.264 stream,
        // to guess its delay); one decoder thread each spares starting and
        // joining a pool per file.
        std::vector<AVDictionary *> streamOptions(context->nb_streams, nullptr);
        for (AVDictionary *&d : streamOptions)
            av_dict_set(&d, "threads", "1", 0);
        const int probed = avformat_find_stream_info(context, streamOptions.empty() ? nullptr : streamOptions.data());
        for (AVDictionary *&d : streamOptions)
            av_dict_free(&d);
        if (probed < 0)
            return std::unexpected(failureFor(probed));
    }
    return input;
}

bool MediaInput::isQuickTimeFamily() const
{
    return m_context && m_context->iformat && QByteArrayView(m_context->iformat->name).startsWith("mov,");
}

AVStream *MediaInput::firstVideoStream() const
{
    for (unsigned i = 0; i < m_context->nb_streams; ++i) {
        AVStream *stream = m_context->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return stream;
    }
    return nullptr;
}

AVStream *MediaInput::firstAudioStream() const
{
    for (unsigned i = 0; i < m_context->nb_streams; ++i)
        if (m_context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            return m_context->streams[i];
    return nullptr;
}

AVStream *MediaInput::firstTimecodeStream() const
{
    for (unsigned i = 0; i < m_context->nb_streams; ++i)
        if (m_context->streams[i]->codecpar->codec_tag == MKTAG('t', 'm', 'c', 'd'))
            return m_context->streams[i];
    return nullptr;
}

void MediaInput::liftTimeLimit()
{
    m_interrupt->deadlineNs = 0;
}

double MediaInput::durationSeconds() const
{
    if (m_context->duration == AV_NOPTS_VALUE || m_context->duration <= 0)
        return 0;
    return double(m_context->duration) / AV_TIME_BASE;
}

QString MediaInput::errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

MediaReadFailure MediaInput::failureFor(int code)
{
    static constexpr int transientErrors[] = {EIO,    ENOENT, EACCES, EAGAIN, ETIMEDOUT, ENXIO,
                                             ENODEV, ESTALE, EINTR,  ENOMEM, EHOSTDOWN, ENOTCONN};
    bool transient = code == AVERROR_EXIT;
    for (const int e : transientErrors)
        transient = transient || code == AVERROR(e);
    return {errorText(code), transient};
}

} // namespace rc
