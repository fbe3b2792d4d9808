#include "support/media/WaveFileWriter.h"

#include <QDataStream>
#include <QFile>

namespace rc::test {

bool writeWaveFile(const QString &path, const QList<int16_t> &samples, int sampleRate, int channels)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 dataBytes = quint32(samples.size()) * 2;
    out.writeRawData("RIFF", 4);
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(channels) << quint32(sampleRate)
        << quint32(sampleRate * channels * 2) << quint16(channels * 2) << quint16(16);
    out.writeRawData("data", 4);
    out << dataBytes;
    for (const int16_t s : samples)
        out << qint16(s);
    return out.status() == QDataStream::Ok && file.flush();
}

} // namespace rc::test
