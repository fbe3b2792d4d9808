#include "preview/backend/QtSoundOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QMediaDevices>

namespace rc {
namespace {

// The source as the device that a pulling QAudioSink reads.
class PulledDevice final : public QIODevice
{
public:
    explicit PulledDevice(SoundOutput::Source source) : m_source(std::move(source)) { open(QIODevice::ReadOnly); }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_source.bytesAvailable() + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxBytes) override { return m_source.read(data, maxBytes); }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    SoundOutput::Source m_source;
};

} // namespace

bool QtSoundOutput::start(int sampleRate, int channels, qint64 bufferMs, Source source)
{
    stop();
    QAudioFormat wanted;
    wanted.setSampleRate(sampleRate);
    wanted.setChannelCount(channels);
    wanted.setSampleFormat(QAudioFormat::Int16);
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull() || !device.isFormatSupported(wanted))
        return false;
    m_sink = std::make_unique<QAudioSink>(device, wanted);
    m_sink->setVolume(m_volume);
    m_sink->setBufferSize(wanted.bytesForDuration(bufferMs * 1000));
    m_device = std::make_unique<PulledDevice>(std::move(source));
    m_sink->start(m_device.get());
    m_latencyMs = wanted.durationForBytes(int(m_sink->bufferSize())) / 1000;
    return m_sink->error() == QAudio::NoError;
}

void QtSoundOutput::stop()
{
    if (m_sink) {
        m_sink->stop();
        m_sink.reset();
    }
    m_device.reset();
}

void QtSoundOutput::setVolume(float volume)
{
    m_volume = volume;
    if (m_sink)
        m_sink->setVolume(volume);
}

} // namespace rc
