#pragma once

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

// The fallback path: our own decoding (metadata/VideoFrameDecoder) on a
// thread of the object's own, timed by a steady clock, into the object's
// sink. For the pictures Qt Multimedia 6.4 cannot show; it plays the picture
// only (the file's sound is not played on this path).
class DecodedPlayback final : public MediaPlayback
{
    Q_OBJECT

public:
    explicit DecodedPlayback(const QString &path, QObject *parent = nullptr);
    ~DecodedPlayback() override;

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
    QVideoSink *videoSink() const override { return m_sink; }
    QString path() const override { return m_path; }

private:
    void run(QString path);
    void stopThread();
    void publish(const QImage &image, qint64 ptsMs);
    void setPlayingFromWorker(bool playing, bool ended);

    QVideoSink *m_sink;
    QString m_path;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    // Guarded by m_mutex: the worker's orders.
    bool m_quit = false;
    bool m_wantPlaying = false;
    std::optional<qint64> m_seekTo;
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
