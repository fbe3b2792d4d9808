#include "preview/DecodedSound.h"

#include "preview/MediaPlayback.h"
#include "preview/PlaybackBackend.h"

#include <algorithm>
#include <cstring>

namespace rc {

PcmQueue::PcmQueue(std::chrono::milliseconds capacity) : m_capacity(capacity) {}

void PcmQueue::setFormat(const PcmFormat &format)
{
    std::lock_guard lock(m_mutex);
    m_format = format;
    m_bytes.clear();
    m_head = 0;
    m_takenEndMs.reset();
    ++m_run;
    m_room.notify_all();
}

quint64 PcmQueue::reset(qint64 startMs)
{
    std::lock_guard lock(m_mutex);
    m_bytes.clear();
    m_head = 0;
    m_baseMs = startMs;
    m_framesSinceBase = 0;
    m_takenEndMs.reset();
    ++m_run;
    m_room.notify_all();
    return m_run;
}

void PcmQueue::abort()
{
    std::lock_guard lock(m_mutex);
    m_aborted = true;
    m_room.notify_all();
}

bool PcmQueue::push(quint64 run, const QByteArray &samples, qint64 ptsMs)
{
    std::unique_lock lock(m_mutex);
    if (!m_format.isValid())
        return false;
    const qint64 capacityBytes = qint64(m_capacity.count()) * m_format.sampleRate / 1000 * m_format.bytesPerFrame();
    m_room.wait(lock, [&] {
        return m_aborted || m_run != run || m_bytes.size() - m_head < std::max<qint64>(capacityBytes, 1);
    });
    if (m_aborted || m_run != run)
        return false;
    if (m_head == m_bytes.size()) {
        // Empty: the queue's time is the new samples' own (a gap in the
        // stream, or the first samples of a run).
        m_bytes.clear();
        m_head = 0;
        m_baseMs = ptsMs;
        m_framesSinceBase = 0;
    } else if (m_head > m_bytes.size() / 2) {
        m_bytes.remove(0, m_head);
        m_head = 0;
    }
    m_bytes.append(samples);
    return true;
}

qint64 PcmQueue::read(char *data, qint64 maxBytes)
{
    std::lock_guard lock(m_mutex);
    const int frameBytes = m_format.bytesPerFrame();
    if (frameBytes <= 0)
        return 0;
    const qint64 available = m_bytes.size() - m_head;
    const qint64 taken = std::min(available, maxBytes) / frameBytes * frameBytes;
    if (taken <= 0)
        return 0;
    std::memcpy(data, m_bytes.constData() + m_head, size_t(taken));
    m_head += taken;
    m_framesSinceBase += taken / frameBytes;
    m_takenEndMs = m_baseMs + m_framesSinceBase * 1000 / m_format.sampleRate;
    m_takenAt = SteadyClock::now();
    m_room.notify_all();
    return taken;
}

qint64 PcmQueue::bytesQueued() const
{
    std::lock_guard lock(m_mutex);
    return m_bytes.size() - m_head;
}

std::optional<qint64> PcmQueue::heardMs(qint64 latencyMs, SteadyClock::time_point now) const
{
    std::lock_guard lock(m_mutex);
    if (!m_takenEndMs)
        return std::nullopt;
    const qint64 since = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_takenAt).count();
    return *m_takenEndMs - latencyMs + std::max<qint64>(0, since);
}

namespace {

// The module's output, pulling from the queue.
class QtSoundPort final : public SoundPort
{
public:
    explicit QtSoundPort(std::unique_ptr<SoundOutput> output) : m_output(std::move(output)) {}

    bool start(const PcmFormat &format, PcmQueue *queue) override
    {
        SoundOutput::Source source;
        source.read = [queue](char *data, qint64 maxBytes) { return queue->read(data, maxBytes); };
        source.bytesAvailable = [queue] { return queue->bytesQueued(); };
        // A quarter second rides over a busy GUI thread without being heard
        // late after a seek.
        return m_output->start(format.sampleRate, format.channels, 250, std::move(source));
    }
    void stop() override { m_output->stop(); }
    void setVolume(float volume) override { m_output->setVolume(volume); }
    qint64 latencyMs() const override { return m_output->latencyMs(); }

private:
    std::unique_ptr<SoundOutput> m_output;
};

} // namespace

SoundPortFactory defaultSoundPortFactory()
{
    return []() -> std::unique_ptr<SoundPort> {
        if (!hasAudioOutput())
            return nullptr;
        return std::make_unique<QtSoundPort>(playbackBackend().makeSoundOutput());
    };
}

} // namespace rc
