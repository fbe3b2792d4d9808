#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QVideoSink;

namespace rc {

namespace platform {
class RegularFile;
}
class BackendPlayer;

// One open media file being played: what the previews ask of a player. Times
// are milliseconds. Created paused on its file; release() pauses it and
// closes the file (so that the drive can be ejected), after which it has no
// item and plays nothing. The box and the full-screen viewer share one object
// when the box hands its player over, so the file is never opened twice.
class MediaPlayback : public QObject
{
    Q_OBJECT

public:
    enum class ItemStatus { none, loading, ready, failed };

    explicit MediaPlayback(QObject *parent = nullptr) : QObject(parent) {}

    virtual bool isPlaying() const = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Exact: lands on the frame at `ms`, not on the key frame before it.
    virtual void seek(qint64 ms) = 0;
    virtual qint64 position() const = 0;
    // 0 while unknown.
    virtual qint64 duration() const = 0;
    virtual float volume() const = 0;
    virtual void setVolume(float volume) = 0;
    virtual bool hasItem() const = 0;
    virtual ItemStatus itemStatus() const = 0;
    virtual void release() = 0;
    // The sink the views paint from; none for an object without pictures.
    virtual QVideoSink *videoSink() const = 0;
    // The file it was opened on (links resolved), empty once released.
    virtual QString path() const = 0;
    // Why a failed item fails, in the user's words, when the player knows
    // more than that the file cannot be played; empty otherwise.
    virtual QString failureText() const { return {}; }

    // The opened file the player reads by path() ("/proc/self/fd/N"): held
    // as long as the player is, let go of by release().
    void holdFile(std::shared_ptr<platform::RegularFile> file) { m_heldFile = std::move(file); }

protected:
    void letGoOfFile() { m_heldFile.reset(); }

signals:
    void playingChanged(bool playing);
    void endOfMedia();
    void durationChanged(qint64 ms);
    void itemStatusChanged();

private:
    std::shared_ptr<platform::RegularFile> m_heldFile;
};

// Which path plays a file: Qt Multimedia's FFmpeg backend for sound and for
// the 8-bit 4:2:0 pictures it shows correctly (H.264, HEVC Main), our own
// decoding for the rest (HEVC Main 10, ProRes, DNxHR), whose pictures the
// backend shows in wrong colours, as a null image, or crashes on.
// A sound file on a machine without an audio output plays on a silent clock.
enum class PlaybackRoute { qtBackend, ownDecoder, silentClock };

bool hasAudioOutput();

// Reads the file's headers: call it from a worker.
PlaybackRoute choosePlaybackRoute(const QString &path, bool isVideo);

using PlaybackFactory = std::function<std::shared_ptr<MediaPlayback>(const QString &path, PlaybackRoute route)>;
PlaybackFactory defaultPlaybackFactory();

// The real player: Qt Multimedia's FFmpeg backend with an audio output and a
// sink of its own (the playback module's BackendPlayer). Plays without an
// audio device (the position then follows the clock of the video).
class QtMediaPlayback final : public MediaPlayback
{
    Q_OBJECT

public:
    explicit QtMediaPlayback(const QString &path, QObject *parent = nullptr);
    ~QtMediaPlayback() override;

    bool isPlaying() const override;
    void play() override;
    void pause() override;
    void seek(qint64 ms) override;
    qint64 position() const override;
    qint64 duration() const override;
    float volume() const override;
    void setVolume(float volume) override;
    bool hasItem() const override;
    ItemStatus itemStatus() const override;
    void release() override;
    QVideoSink *videoSink() const override;
    QString path() const override { return m_path; }
    QString failureText() const override;

private:
    std::unique_ptr<BackendPlayer> m_player;
    QString m_path;
    bool m_leavingTheEnd = false;
};

// The backend the previews play through. Qt 6.4 reads the choice once,
// before the application object exists: main() and test programs call this
// first. An explicit QT_MEDIA_BACKEND in the environment wins.
void selectMediaBackend();

} // namespace rc
