#include "linkstatus/FileStamps.h"

#include "library/FCPExpectedSizeIndex.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

namespace rc {
namespace {

constexpr qint64 kReadChunk = 1 << 20;

} // namespace

std::optional<FileStamp> fileStamp(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return std::nullopt;
    const QDateTime modified = info.lastModified();
    if (!modified.isValid())
        return std::nullopt;
    // Whole seconds, the fraction dropped toward zero.
    const qint64 ms = modified.toMSecsSinceEpoch();
    return FileStamp{info.size(), ms >= 0 ? ms / 1000 : -((-ms) / 1000)};
}

std::optional<double> expectedDurationFromEventDatabase(const QString &filePath)
{
    const auto keys = FCPMissingReferenceParser::lookupKeys(filePath);
    if (!keys)
        return std::nullopt;
    const FCPMissingReferenceParser::ExpectedSizeIndex index =
        FCPMissingReferenceParser::expectedSizeIndex(keys->libraryPath);
    if (index.byEventAndPath.isEmpty() && index.byEventAndName.isEmpty() && index.byUniqueFileName.isEmpty())
        return std::nullopt;
    const auto metadata = FCPMissingReferenceParser::expectedMetadata(index, filePath);
    if (!metadata)
        return std::nullopt;
    return metadata->durationSeconds;
}

std::optional<QByteArray> fullContentSha256(const QString &path, const CancellationToken &token)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray buffer(kReadChunk, Qt::Uninitialized);
    for (;;) {
        if (token.isCancelled())
            return std::nullopt;
        const qint64 read = file.read(buffer.data(), buffer.size());
        if (read < 0)
            return std::nullopt;
        if (read == 0)
            break;
        hash.addData(QByteArrayView(buffer.constData(), read));
    }
    return hash.result();
}

StampedDigestCache &StampedDigestCache::shared()
{
    static StampedDigestCache cache;
    return cache;
}

std::optional<ContentFingerprint> StampedDigestCache::fingerprint(const QString &path)
{
    const std::optional<FileStamp> before = fileStamp(path);
    if (before) {
        QMutexLocker lock(&m_mutex);
        const auto it = m_fingerprints.constFind(path);
        if (it != m_fingerprints.cend() && it->stamp == *before)
            return it->value;
    }
    const std::optional<ContentFingerprint> read = ContentFingerprintCalculator::fingerprint(path);
    QMutexLocker lock(&m_mutex);
    ++m_fingerprintReads;
    // Remembered only when the file did not change while it was read.
    if (read && before && fileStamp(path) == before) {
        // A plain bound: past it the cache starts over rather than keep a recency order.
        if (m_fingerprints.size() >= kMaxEntries && !m_fingerprints.contains(path))
            m_fingerprints.clear();
        m_fingerprints.insert(path, Entry{*before, *read});
    }
    return read;
}

int StampedDigestCache::fingerprintReads() const
{
    QMutexLocker lock(&m_mutex);
    return m_fingerprintReads;
}

void StampedDigestCache::clear()
{
    QMutexLocker lock(&m_mutex);
    m_fingerprints.clear();
    m_fingerprintReads = 0;
}

} // namespace rc
