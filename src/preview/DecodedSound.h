#pragma once

#include <QByteArray>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace rc {

// The sound of the fallback path (DecodedPlayback): decoded samples wait in a
// PcmQueue, filled by the object's sound thread, and an output (SoundPort)
// takes them from it at the pace of its device. The queue is what the
// pictures follow: the time of the last sample the output took, less what the
// output holds ahead of the ear, is the time being heard.

// Interleaved signed 16-bit samples.
struct PcmFormat {
    int sampleRate = 0;
    int channels = 0;

    int bytesPerFrame() const { return 2 * channels; }
    bool isValid() const { return sampleRate > 0 && channels > 0; }
};

class PcmQueue
{
public:
    using SteadyClock = std::chrono::steady_clock;

    explicit PcmQueue(std::chrono::milliseconds capacity = std::chrono::milliseconds(400));

    // Set before the first push; a new format empties the queue.
    void setFormat(const PcmFormat &format);

    // Empties the queue and starts a new run at `startMs`: what the sound
    // thread still pushes for an earlier run is dropped. Returns the run.
    quint64 reset(qint64 startMs);
    // Wakes every blocked push for good (the object is going away).
    void abort();

    // Appends samples of `run` starting at `ptsMs`, waiting while the queue
    // holds its capacity. False when the run has changed or the queue was
    // aborted: the samples are dropped.
    bool push(quint64 run, const QByteArray &samples, qint64 ptsMs);

    // Takes up to `maxBytes` (whole sample frames) without waiting; 0 when
    // empty.
    qint64 read(char *data, qint64 maxBytes);
    qint64 bytesQueued() const;

    // The time heard now by an output that holds `latencyMs` ahead of the
    // ear: none until it has taken a sample of this run. Between takes the
    // time runs on with the steady clock.
    std::optional<qint64> heardMs(qint64 latencyMs, SteadyClock::time_point now = SteadyClock::now()) const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_room;
    PcmFormat m_format;
    std::chrono::milliseconds m_capacity;
    QByteArray m_bytes;
    qsizetype m_head = 0;
    // The head's time: sample frames counted from a base, so that takes of
    // any size add up without rounding.
    qint64 m_baseMs = 0;
    qint64 m_framesSinceBase = 0;
    std::optional<qint64> m_takenEndMs;
    SteadyClock::time_point m_takenAt;
    quint64 m_run = 0;
    bool m_aborted = false;
};

// Where the samples go. Driven on the GUI thread: start() begins taking from
// the queue at the device's pace, stop() halts and drops what the device
// holds (a pause, a seek, a release). Tests stand a fake in its place so that
// no sound card is needed.
class SoundPort
{
public:
    virtual ~SoundPort() = default;
    virtual bool start(const PcmFormat &format, PcmQueue *queue) = 0;
    virtual void stop() = 0;
    virtual void setVolume(float volume) = 0;
    // What the device holds ahead of the ear once started, in milliseconds.
    virtual qint64 latencyMs() const = 0;
};

// Null when there is nowhere to play (no audio device): the pictures then run
// on the steady clock.
using SoundPortFactory = std::function<std::unique_ptr<SoundPort>()>;
SoundPortFactory defaultSoundPortFactory();

} // namespace rc
