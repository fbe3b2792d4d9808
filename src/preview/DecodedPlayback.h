#pragma once

#include "preview/DecodedSound.h"
#include "preview/MediaPlayback.h"

#include <QElapsedTimer>
#include <QSize>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace rc {

class WritableVideoFrame;

// The fallback path: our own decoding (metadata/VideoFrameDecoder) on a
// thread of the object's own, timed by a steady clock, into the object's
// sink. For the pictures Qt Multimedia 6.4 cannot show. The file's sound is
// decoded on a second thread into a sound output, and the pictures then
// follow the time being heard; with no output (no audio device) they follow
// the steady clock.
class DecodedPlayback final : public MediaPlayback
{
    Q_OBJECT

public:
    explicit DecodedPlayback(const QString &path, SoundPortFactory sound = defaultSoundPortFactory(),
                             QObject *parent = nullptr);
    ~DecodedPlayback() override;

    bool isPlaying() const override { return m_playing; }
    void play() override;
    void pause() override;
    void seek(qint64 ms) override;
    qint64 position() const override;
    qint64 duration() const override { return m_duration; }
    float volume() const override { return m_volume; }
    void setVolume(float volume) override;
    bool hasItem() const override { return !m_path.isEmpty(); }
    ItemStatus itemStatus() const override;
    void release() override;
    QVideoSink *videoSink() const override { return m_sink; }
    QString path() const override { return m_path; }

    // The format of the file's sound once its decoder opened; invalid while
    // opening and for a file without sound.
    PcmFormat soundFormat() const { return m_soundFormat; }

private:
    void run(QString path);
    void runSound(QString path);
    void stopThread();
    // Sends the sound from `fromMs` to the output, dropping what it held.
    void startSound(qint64 fromMs);
    void stopSound();
    // The time the pictures are shown against: what is heard while the
    // sound plays, else the steady clock from `base` at `since`.
    qint64 clockNow(qint64 base, std::chrono::steady_clock::time_point since) const;
    void publish(const std::shared_ptr<WritableVideoFrame> &frame, qint64 ptsMs);
    void setPlayingFromWorker(bool playing, bool ended);

    QVideoSink *m_sink;
    QString m_path;
    std::unique_ptr<SoundPort> m_port;
    PcmQueue m_queue;
    PcmFormat m_soundFormat;
    std::thread m_thread;
    std::thread m_soundThread;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    // Guarded by m_mutex: the worker's orders.
    bool m_quit = false;
    bool m_wantPlaying = false;
    std::optional<qint64> m_seekTo;
    struct SoundOrder {
        quint64 run;
        qint64 fromMs;
    };
    std::optional<SoundOrder> m_soundOrder;
    // What the output holds ahead of the ear while it plays; -1 while the
    // pictures follow the steady clock.
    std::atomic<qint64> m_soundLatency{-1};
    // Read on the GUI thread, written by the worker.
    std::atomic<qint64> m_position{0};
    std::atomic<int> m_status{int(ItemStatus::loading)};
    qint64 m_duration = 0;
    bool m_playing = false;
    float m_volume = 1.0f;
};

// Sound with nowhere to go: on a machine without an audio output the
// backend does not move through a sound file at all, so the position runs on
// a steady clock over the duration the container states, and the waveform's
// playhead, seeks and the end of media behave as with sound.
class SilentPlayback final : public MediaPlayback
{
    Q_OBJECT

public:
    explicit SilentPlayback(const QString &path, QObject *parent = nullptr);

    bool isPlaying() const override { return m_playing; }
    void play() override;
    void pause() override;
    void seek(qint64 ms) override;
    qint64 position() const override;
    qint64 duration() const override { return m_duration; }
    float volume() const override { return m_volume; }
    void setVolume(float volume) override { m_volume = std::clamp(volume, 0.0f, 1.0f); }
    bool hasItem() const override { return !m_path.isEmpty(); }
    ItemStatus itemStatus() const override;
    void release() override;
    QVideoSink *videoSink() const override { return nullptr; }
    QString path() const override { return m_path; }

private:
    void armEnd();

    QString m_path;
    QTimer *m_end;
    QElapsedTimer m_since;
    qint64 m_base = 0;
    qint64 m_duration = 0;
    bool m_known = false;
    bool m_playing = false;
    float m_volume = 1.0f;
};

} // namespace rc
