#include "usage/UsageFingerprint.h"

#include <QHashFunctions>

namespace rc {
namespace {

// Two independent 64-bit chains make the digest 128 bits wide; a chain step
// hashes the piece's bytes with the chain so far as the seed.
class ContentDigest
{
public:
    void add(const QString &text)
    {
        addBytes(text.constData(), size_t(text.size()) * sizeof(QChar));
        addNumber(text.size()); // "ab"+"c" and "a"+"bc" differ
    }
    void addNumber(qint64 value) { addBytes(&value, sizeof value); }
    QString hex() const
    {
        return QStringLiteral("%1%2").arg(quint64(m_a), 16, 16, QLatin1Char('0')).arg(quint64(m_b), 16, 16,
                                                                                      QLatin1Char('0'));
    }

private:
    void addBytes(const void *data, size_t size)
    {
        m_a = qHashBits(data, size, m_a);
        m_b = qHashBits(data, size, m_b ^ 0x9e3779b97f4a7c15ull);
    }
    size_t m_a = 0x243f6a8885a308d3ull;
    size_t m_b = 0x13198a2e03707344ull;
};

void addFiles(ContentDigest &digest, const QList<MediaFile> &files)
{
    digest.addNumber(files.size());
    for (const MediaFile &file : files) {
        digest.add(file.url);
        digest.addNumber(file.sizeBytes);
    }
}

void addSubfolders(ContentDigest &digest, const QList<MediaSubfolder> &subfolders)
{
    digest.addNumber(subfolders.size());
    for (const MediaSubfolder &subfolder : subfolders) {
        digest.add(subfolder.url);
        addFiles(digest, subfolder.files);
        addSubfolders(digest, subfolder.subfolders);
    }
}

} // namespace

QString usageContentHash(const QList<MediaFolder> &folders, const LibrarySnapshotID &libraries)
{
    ContentDigest digest;
    digest.add(libraries.hash);
    digest.addNumber(folders.size());
    for (const MediaFolder &folder : folders) {
        digest.add(folder.resolvedURL.value_or(QString()));
        digest.addNumber(folder.cachedTotalFileCount);
        addFiles(digest, folder.files);
        addSubfolders(digest, folder.subfolders);
    }
    return digest.hex();
}

UsageFingerprint UsageFingerprint::of(qint64 monitoredFolderCount, const QList<MediaFolder> &folders,
                                      const LibrarySnapshotID &libraries)
{
    UsageFingerprint out;
    out.libraryCount = monitoredFolderCount;
    out.mediaFolderCount = folders.size();
    for (const MediaFolder &folder : folders)
        out.totalFileCount += folder.cachedTotalFileCount;
    out.contentHash = usageContentHash(folders, libraries);
    return out;
}

UsageFingerprint UsageFingerprint::of(const StoredGlobalFileUsage &snapshot)
{
    return UsageFingerprint{snapshot.libraryCount, snapshot.mediaFolderCount, snapshot.totalFileCount,
                            snapshot.contentHash.value_or(QString())};
}

} // namespace rc
