#pragma once

#include "core/CancellationToken.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace rc {

// Our own decoding of a file's first audio stream into interleaved signed
// 16-bit samples at the stream's own rate (mono stays mono, more channels are
// mixed down to two), for the previews' fallback path: the sound of the
// clips whose pictures VideoFrameDecoder decodes. Blocking: one worker owns
// an instance at a time. The file is opened with the readers' safe open.
class AudioSampleDecoder
{
public:
    struct Chunk {
        QByteArray samples; // interleaved 16-bit, channels() per sample frame
        qint64 ptsMs = 0;   // the time of its first sample
    };

    // Null, with the reason in `error`, when the file has no audio stream or
    // it does not decode.
    static std::unique_ptr<AudioSampleDecoder> open(const QString &path, CancellationToken token, QString *error);
    ~AudioSampleDecoder();
    AudioSampleDecoder(const AudioSampleDecoder &) = delete;
    AudioSampleDecoder &operator=(const AudioSampleDecoder &) = delete;

    int sampleRate() const { return m_sampleRate; }
    int channels() const { return m_channels; }

    // The next decoded samples; none at the end or on an error.
    std::optional<Chunk> next();
    // Moves so that the next chunk starts at the sample at `ms` (what lies
    // before it in the decoded frame is cut off).
    bool seek(qint64 ms);

private:
    struct State;
    explicit AudioSampleDecoder(std::unique_ptr<State> state);

    std::unique_ptr<State> m_state;
    int m_sampleRate = 0;
    int m_channels = 0;
};

} // namespace rc
