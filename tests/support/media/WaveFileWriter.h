#pragma once

#include <QList>
#include <QString>

#include <cstdint>

namespace rc::test {

// Writes a canonical 16-bit PCM WAV file: `samples` interleaved by channel.
// Returns false when the file cannot be written.
bool writeWaveFile(const QString &path, const QList<int16_t> &samples, int sampleRate, int channels);

} // namespace rc::test
