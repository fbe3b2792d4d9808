#include "model/ContentFingerprint.h"

#include "core/BookmarkResolution.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace rc::ContentFingerprintCalculator {
namespace {

void feedSample(QCryptographicHash &digest, QFile &file, qint64 offset)
{
    if (!file.seek(offset))
        return;
    const QByteArray sample = file.read(kSampleBytes);
    if (!sample.isEmpty())
        digest.addData(sample);
}

} // namespace

std::optional<ContentFingerprint> fingerprint(const QString &path)
{
    // Only regular files: opening a FIFO or a device for reading could block
    // or never end, and a folder has no content to sample.
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    const qint64 size = file.size();
    if (size <= 0)
        return std::nullopt;
    const QDateTime modified = file.fileTime(QFileDevice::FileModificationTime);
    const qint64 modificationTime = modified.isValid() ? modified.toSecsSinceEpoch() : 0;

    QCryptographicHash digest(QCryptographicHash::Sha256);
    uchar header[12];
    qToLittleEndian<quint32>(2, header);
    qToLittleEndian<quint64>(quint64(size), header + 4);
    digest.addData(QByteArrayView(reinterpret_cast<const char *>(header), sizeof header));
    feedSample(digest, file, 0);
    // Between 256 KiB and 512 KiB head and tail overlap; the overlap is fed
    // twice, as fingerprints already recorded were made that way.
    if (size > kSampleBytes)
        feedSample(digest, file, size - kSampleBytes);
    file.close();
    return ContentFingerprint{digestHexBytes(digest.result()).join(QString()), size, modificationTime};
}

} // namespace rc::ContentFingerprintCalculator
