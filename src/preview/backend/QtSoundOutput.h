#pragma once

#include "preview/PlaybackBackend.h"

#include <QAudioSink>
#include <QIODevice>

namespace rc {

// SoundOutput over a pulling QAudioSink on the default device.
class QtSoundOutput final : public SoundOutput
{
public:
    ~QtSoundOutput() override { stop(); }

    bool start(int sampleRate, int channels, qint64 bufferMs, Source source) override;
    void stop() override;
    void setVolume(float volume) override;
    qint64 latencyMs() const override { return m_latencyMs; }

private:
    std::unique_ptr<QAudioSink> m_sink;
    std::unique_ptr<QIODevice> m_device;
    float m_volume = 1.0f;
    qint64 m_latencyMs = 0;
};

} // namespace rc
