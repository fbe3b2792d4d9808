#pragma once

#include <QImage>
#include <QMetaObject>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class QObject;
class QVideoSink;

namespace rc {

// What the previews use of Qt Multimedia, behind interfaces of our own. The
// implementation is a module of its own (preview/backend), opened the first
// time a preview plays a file, shows a picture or asks for the audio output:
// linked with the program, Qt Multimedia and the sound server's libraries
// (13 shared objects, 7.6 million instructions) were loaded by every start
// before the window's first paint, whether anything was played or not. The module links Qt and nothing of ours, so that it needs
// no symbol of the program's; only the types declared here cross over, and
// their functions are all virtual.

// A picture being written for a sink: 32-bit BGRX rows, mapped for writing
// until it is presented.
class WritableVideoFrame
{
public:
    virtual ~WritableVideoFrame() = default;
    virtual uchar *bits() = 0;
    virtual qsizetype bytesPerLine() const = 0;
};

// Qt Multimedia's player of one file, with an audio output and a sink of its
// own. GUI thread only; the listener is called there.
class BackendPlayer
{
public:
    enum class State { stopped, playing, paused };
    enum class Status { noMedia, loading, loaded, stalled, buffering, buffered, endOfMedia, invalid };
    struct Listener {
        std::function<void(State)> stateChanged;
        std::function<void(qint64 ms)> durationChanged;
        std::function<void(Status)> statusChanged;
        std::function<void()> errorOccurred;
    };

    virtual ~BackendPlayer() = default;
    // An empty path closes the file.
    virtual void setSource(const QString &path) = 0;
    virtual bool hasSource() const = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void setPosition(qint64 ms) = 0;
    virtual qint64 position() const = 0;
    virtual qint64 duration() const = 0;
    virtual State state() const = 0;
    virtual Status status() const = 0;
    virtual bool hasError() const = 0;
    virtual float volume() const = 0;
    virtual void setVolume(float volume) = 0;
    virtual QVideoSink *videoSink() const = 0;
};

// A sound device's output that pulls interleaved signed 16-bit samples.
// Driven on the GUI thread; the source may be read from the device's.
class SoundOutput
{
public:
    struct Source {
        // Fills up to `maxBytes`, whole sample frames; 0 when nothing waits.
        std::function<qint64(char *data, qint64 maxBytes)> read;
        std::function<qint64()> bytesAvailable;
    };

    virtual ~SoundOutput() = default;
    // False when there is no device or it refuses the format.
    virtual bool start(int sampleRate, int channels, qint64 bufferMs, Source source) = 0;
    virtual void stop() = 0;
    virtual void setVolume(float volume) = 0;
    // What the device holds ahead of the ear once started.
    virtual qint64 latencyMs() const = 0;
};

class PlaybackBackend
{
public:
    virtual ~PlaybackBackend() = default;

    // Any thread.
    virtual bool hasAudioOutput() = 0;
    virtual std::unique_ptr<BackendPlayer> makePlayer(BackendPlayer::Listener listener) = 0;
    virtual std::unique_ptr<SoundOutput> makeSoundOutput() = 0;

    virtual QVideoSink *makeVideoSink(QObject *parent) = 0;
    // A BGRX picture of `size`, mapped for writing; null when it cannot be
    // mapped. Any thread.
    virtual std::shared_ptr<WritableVideoFrame> makeFrame(QSize size) = 0;
    // Unmaps `frame` and hands it to `sink`, on the sink's thread, at
    // `ptsMs`; nothing when the sink has gone by then. Any thread.
    virtual void present(QVideoSink *sink, const std::shared_ptr<WritableVideoFrame> &frame, qint64 ptsMs) = 0;

    // Calls `shown` with each valid picture the sink gets, on `receiver`'s
    // thread, while both live.
    virtual QMetaObject::Connection watchPictures(QVideoSink *sink, QObject *receiver,
                                                  std::function<void(const QImage &)> shown) = 0;
    // The picture the sink holds; null when it holds none.
    virtual QImage currentPicture(const QVideoSink *sink) = 0;
};

// The module's backend, opened at the first call (from any thread) and kept
// for the life of the process. A program without its module cannot play:
// the backend is then one whose players fail on every file, with no audio
// output and no pictures, and one log line names the module.
PlaybackBackend &playbackBackend();
// Whether the module was opened (opens it on the first call).
bool isPlaybackAvailable();

// The module's one entry point: its backend, made at the first call.
using PlaybackBackendEntry = PlaybackBackend *(*)();
inline constexpr char kPlaybackBackendEntry[] = "rc_playbackBackend";

} // namespace rc
