#pragma once

// Internal to the metadata readers: the one place that opens a media file
// with FFmpeg. Included by this folder's sources only; no FFmpeg header leaks
// out of it.

#include "core/CancellationToken.h"

#include <QString>

#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>

struct AVFormatContext;
struct AVStream;

namespace rc {

// Why a file could not be read. A transient failure (the file is missing or
// cannot be read now, the volume went away, the time bound or a cancel cut
// the probe short) says nothing about the file's content and is never cached
// as its metadata; a lasting one (not a media file, no stream of the wanted
// kind) is.
struct MediaReadFailure {
    QString message;
    bool transient = false;
};

// An opened media file. Media files are untrusted input: only the "file"
// protocol is allowed (no network, no nested protocols), only demuxers of
// local media containers (never concat, HLS, DASH, image sequences or
// playlists that reach other files), and only regular files (a FIFO or a
// device would block the open or never end). Opening and probing run under a
// time bound and stop at once when the token is cancelled.
class MediaInput
{
public:
    static constexpr std::chrono::milliseconds probeTimeLimit{10000};
    // The most FFmpeg may allocate at once, in this process, once a file
    // has been opened.
    static constexpr size_t kLargestAllocation = size_t(256) << 20;

    // Opens `path` and reads its headers; the streams are probed (frames
    // decoded) only where the container does not state their parameters.
    static std::expected<std::unique_ptr<MediaInput>, MediaReadFailure>
    open(const QString &path, CancellationToken token, std::chrono::milliseconds timeLimit = probeTimeLimit);
    ~MediaInput();
    MediaInput(const MediaInput &) = delete;
    MediaInput &operator=(const MediaInput &) = delete;

    AVFormatContext *context() const { return m_context; }
    // Whether the container is QuickTime / MPEG-4, whose sample descriptions
    // carry the four-character codes the names are made of.
    bool isQuickTimeFamily() const;

    // The first video stream that is not an attached picture (cover art), and
    // the first audio stream; null when there is none.
    AVStream *firstVideoStream() const;
    AVStream *firstAudioStream() const;
    // The first timecode ("tmcd") track, or null.
    AVStream *firstTimecodeStream() const;

    // Lifts the time bound (decoding a whole file takes longer than probing);
    // the token still stops every read.
    void liftTimeLimit();

    // The media duration in seconds, 0 when the container states none.
    double durationSeconds() const;

    // FFmpeg's text of an error code, and whether the code is transient.
    static QString errorText(int code);
    static MediaReadFailure failureFor(int code);

private:
    struct Interrupt;
    struct Source;
    MediaInput();

    // Destroyed in reverse order: the context (closed by the destructor),
    // then the file it read and the stop it asked.
    std::unique_ptr<Interrupt> m_interrupt;
    std::unique_ptr<Source> m_source;
    AVFormatContext *m_context = nullptr;
};

} // namespace rc
