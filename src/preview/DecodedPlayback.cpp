#include "preview/DecodedPlayback.h"

#include "metadata/AudioSampleDecoder.h"
#include "metadata/VideoFrameDecoder.h"
#include "preview/PlaybackBackend.h"

#include <QPointer>
#include <QtConcurrent>

#include <chrono>
#include <cstring>

namespace rc {

DecodedPlayback::DecodedPlayback(const QString &path, SoundPortFactory sound, QObject *parent)
    : MediaPlayback(parent), m_sink(playbackBackend().makeVideoSink(this)), m_path(path),
      m_port(sound ? sound() : nullptr)
{
    m_thread = std::thread([this, path] { run(path); });
    if (m_port)
        m_soundThread = std::thread([this, path] { runSound(path); });
}

DecodedPlayback::~DecodedPlayback()
{
    stopThread();
}

void DecodedPlayback::stopThread()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    m_queue.abort();
    if (m_thread.joinable())
        m_thread.join();
    if (m_soundThread.joinable())
        m_soundThread.join();
    if (m_port)
        m_port->stop();
}

void DecodedPlayback::startSound(qint64 fromMs)
{
    if (!m_port || !m_soundFormat.isValid())
        return;
    m_port->stop();
    m_soundLatency = -1;
    const quint64 run = m_queue.reset(fromMs);
    {
        std::lock_guard lock(m_mutex);
        m_soundOrder = SoundOrder{run, fromMs};
    }
    m_wake.notify_all();
    m_port->setVolume(m_volume);
    if (m_port->start(m_soundFormat, &m_queue))
        m_soundLatency = std::max<qint64>(0, m_port->latencyMs());
}

void DecodedPlayback::stopSound()
{
    if (!m_port)
        return;
    m_port->stop();
    m_soundLatency = -1;
    // The sound thread's samples for the run that stopped are dropped; it
    // waits for the next order.
    m_queue.reset(m_position);
}

void DecodedPlayback::setVolume(float volume)
{
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    if (m_port)
        m_port->setVolume(m_volume);
}

qint64 DecodedPlayback::clockNow(qint64 base, std::chrono::steady_clock::time_point since) const
{
    using namespace std::chrono;
    const qint64 elapsed = duration_cast<milliseconds>(steady_clock::now() - since).count();
    const qint64 latency = m_soundLatency;
    if (latency < 0)
        return base + elapsed;
    if (auto heard = m_queue.heardMs(latency))
        return *heard;
    // The output has not taken its first samples yet: the picture waits for
    // the sound, but not for one that never starts.
    return elapsed < 500 ? base : base + elapsed;
}

void DecodedPlayback::play()
{
    if (!hasItem() || m_playing)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_wantPlaying = true;
    }
    m_wake.notify_all();
    m_playing = true;
    startSound(m_position);
    emit playingChanged(true);
}

void DecodedPlayback::pause()
{
    {
        std::lock_guard lock(m_mutex);
        m_wantPlaying = false;
    }
    m_wake.notify_all();
    stopSound();
    if (m_playing) {
        m_playing = false;
        emit playingChanged(false);
    }
}

void DecodedPlayback::seek(qint64 ms)
{
    if (!hasItem())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_seekTo = std::max<qint64>(0, ms);
    }
    m_position = std::max<qint64>(0, ms);
    m_wake.notify_all();
    if (m_playing)
        startSound(m_position);
    else
        stopSound();
}

qint64 DecodedPlayback::position() const
{
    return m_position;
}

MediaPlayback::ItemStatus DecodedPlayback::itemStatus() const
{
    return hasItem() ? ItemStatus(m_status.load()) : ItemStatus::none;
}

void DecodedPlayback::release()
{
    pause();
    stopThread();
    m_path.clear();
    letGoOfFile();
    emit itemStatusChanged();
}

void DecodedPlayback::publish(const std::shared_ptr<WritableVideoFrame> &frame, qint64 ptsMs)
{
    playbackBackend().present(m_sink, frame, ptsMs);
}

void DecodedPlayback::setPlayingFromWorker(bool playing, bool ended)
{
    QMetaObject::invokeMethod(
        this, [this, playing, ended] {
            if (!playing)
                stopSound();
            if (m_playing != playing) {
                m_playing = playing;
                emit playingChanged(playing);
            }
            if (ended)
                emit endOfMedia();
        },
        Qt::QueuedConnection);
}

void DecodedPlayback::run(QString path)
{
    using namespace std::chrono;
    CancellationToken token;
    QString error;
    auto decoder = VideoFrameDecoder::open(path, token, &error);
    if (!decoder) {
        m_status = int(ItemStatus::failed);
        QMetaObject::invokeMethod(this, &MediaPlayback::itemStatusChanged, Qt::QueuedConnection);
        return;
    }
    const qint64 duration = decoder->durationMs();
    QMetaObject::invokeMethod(
        this, [this, duration] {
            m_duration = duration;
            emit durationChanged(duration);
        },
        Qt::QueuedConnection);
    // Pictures are converted straight into the frame the sink gets: a 4K
    // picture is 33 MB, and a second copy of it costs half a frame's time.
    PlaybackBackend &backend = playbackBackend();
    std::shared_ptr<WritableVideoFrame> converting;
    const VideoFrameDecoder::TargetFor into = [&](QSize size) -> std::optional<VideoFrameDecoder::PixelTarget> {
        converting = backend.makeFrame(size);
        if (!converting)
            return std::nullopt;
        return VideoFrameDecoder::PixelTarget{converting->bits(), converting->bytesPerLine()};
    };
    struct Pending {
        std::shared_ptr<WritableVideoFrame> frame; // null when the picture was not converted
        qint64 ptsMs = 0;
    };
    auto decoded = [&converting](const std::optional<VideoFrameDecoder::Frame> &frame) -> std::optional<Pending> {
        if (!frame)
            return std::nullopt;
        Pending result{frame->converted ? converting : nullptr, frame->ptsMs};
        converting.reset();
        return result;
    };
    // The first picture shows while paused, as a player's would.
    std::optional<Pending> pending = decoded(decoder->nextIf([](qint64) { return true; }, into));
    if (pending && pending->frame)
        publish(pending->frame, pending->ptsMs);
    pending.reset();
    m_status = int(ItemStatus::ready);
    QMetaObject::invokeMethod(this, &MediaPlayback::itemStatusChanged, Qt::QueuedConnection);

    const qint64 interval = decoder->frameIntervalMs();
    bool playing = false;
    bool atEnd = false;
    qint64 basePosition = 0;
    steady_clock::time_point baseTime = steady_clock::now();
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_quit)
            return;
        if (m_seekTo) {
            const qint64 to = *m_seekTo;
            m_seekTo.reset();
            lock.unlock();
            const auto shown = decoded(decoder->seekExact(to, into));
            if (shown && shown->frame)
                publish(shown->frame, shown->ptsMs);
            pending.reset();
            atEnd = false;
            basePosition = to;
            baseTime = steady_clock::now();
            m_position = to;
            lock.lock();
            continue;
        }
        if (m_wantPlaying != playing) {
            playing = m_wantPlaying;
            basePosition = m_position;
            baseTime = steady_clock::now();
            if (playing && atEnd) {
                // Played again from the end without a seek: nothing more to show.
                playing = false;
                m_wantPlaying = false;
                setPlayingFromWorker(false, true);
            }
        }
        if (!playing) {
            m_wake.wait(lock);
            continue;
        }
        if (!pending) {
            const qint64 startedAt = basePosition;
            const steady_clock::time_point since = baseTime;
            lock.unlock();
            // A picture already more than a frame late is decoded (the
            // decoder needs it) but not converted.
            pending = decoded(decoder->nextIf(
                [&](qint64 pts) { return clockNow(startedAt, since) - pts <= interval; }, into));
            lock.lock();
            if (!pending) {
                atEnd = true;
                playing = false;
                m_wantPlaying = false;
                m_position = std::max<qint64>(duration, m_position);
                setPlayingFromWorker(false, true);
                continue;
            }
        }
        const qint64 now = clockNow(basePosition, baseTime);
        if (now < pending->ptsMs) {
            m_wake.wait_for(lock, milliseconds(std::min<qint64>(pending->ptsMs - now, interval)));
            continue;
        }
        // A picture more than a frame late is skipped so that the pictures
        // keep up with the clock.
        if (now - pending->ptsMs <= interval && pending->frame)
            publish(pending->frame, pending->ptsMs);
        m_position = pending->ptsMs;
        pending.reset();
    }
}

void DecodedPlayback::runSound(QString path)
{
    CancellationToken token;
    QString error;
    auto decoder = AudioSampleDecoder::open(path, token, &error);
    if (!decoder)
        return; // a clip without sound: the pictures keep the steady clock
    const PcmFormat format{decoder->sampleRate(), decoder->channels()};
    m_queue.setFormat(format);
    QMetaObject::invokeMethod(
        this, [this, format] {
            m_soundFormat = format;
            if (m_playing)
                startSound(m_position);
        },
        Qt::QueuedConnection);
    quint64 run = 0;
    bool idle = true;
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_quit)
            return;
        if (m_soundOrder) {
            const SoundOrder order = *m_soundOrder;
            m_soundOrder.reset();
            lock.unlock();
            idle = !decoder->seek(order.fromMs);
            run = order.run;
            lock.lock();
            continue;
        }
        if (idle) {
            m_wake.wait(lock);
            continue;
        }
        lock.unlock();
        // Waits while the queue is full; a pause or a seek empties it and
        // drops these samples.
        auto chunk = decoder->next();
        idle = !chunk || !m_queue.push(run, chunk->samples, chunk->ptsMs);
        lock.lock();
    }
}

SilentPlayback::SilentPlayback(const QString &path, QObject *parent)
    : MediaPlayback(parent), m_path(path), m_end(new QTimer(this))
{
    m_end->setSingleShot(true);
    connect(m_end, &QTimer::timeout, this, [this] {
        m_base = m_duration;
        m_playing = false;
        emit playingChanged(false);
        emit endOfMedia();
    });
    QPointer<SilentPlayback> self(this);
    auto future = QtConcurrent::run([path] { return VideoFrameDecoder::probeDurationMs(path); });
    future.then(this, [self](qint64 duration) {
        if (!self || !self->hasItem())
            return;
        self->m_duration = duration;
        self->m_known = true;
        emit self->durationChanged(duration);
        emit self->itemStatusChanged();
        if (self->m_playing)
            self->armEnd();
    });
}

MediaPlayback::ItemStatus SilentPlayback::itemStatus() const
{
    if (!hasItem())
        return ItemStatus::none;
    if (!m_known)
        return ItemStatus::loading;
    return m_duration > 0 ? ItemStatus::ready : ItemStatus::failed;
}

qint64 SilentPlayback::position() const
{
    if (!m_playing)
        return m_base;
    return std::min(m_duration, m_base + m_since.elapsed());
}

void SilentPlayback::armEnd()
{
    if (m_known)
        m_end->start(int(std::max<qint64>(0, m_duration - m_base)));
}

void SilentPlayback::play()
{
    if (!hasItem() || m_playing)
        return;
    m_since.start();
    m_playing = true;
    armEnd();
    emit playingChanged(true);
}

void SilentPlayback::pause()
{
    if (!m_playing)
        return;
    m_base = position();
    m_playing = false;
    m_end->stop();
    emit playingChanged(false);
}

void SilentPlayback::seek(qint64 ms)
{
    m_base = std::clamp<qint64>(ms, 0, m_known ? m_duration : ms);
    m_since.start();
    if (m_playing)
        armEnd();
}

void SilentPlayback::release()
{
    pause();
    m_path.clear();
    letGoOfFile();
    emit itemStatusChanged();
}

} // namespace rc
