#include "usage/UsageFingerprint.h"

#include <QHashFunctions>

namespace rc {
namespace {

// Two independent 64-bit chains make the digest 128 bits wide. Pieces are
// gathered into a buffer that is hashed a block at a time (a million short
// pieces hashed one by one cost five times as much).
class ContentDigest
{
public:
    ContentDigest() { m_buffer.reserve(kBlock + 4096); }

    void add(const QString &text)
    {
        addNumber(text.size()); // "ab"+"c" and "a"+"bc" differ
        addBytes(text.constData(), size_t(text.size()) * sizeof(QChar));
    }
    void addNumber(qint64 value) { addBytes(&value, sizeof value); }
    QString hex()
    {
        flush();
        return QStringLiteral("%1%2").arg(quint64(m_a), 16, 16, QLatin1Char('0')).arg(quint64(m_b), 16, 16,
                                                                                      QLatin1Char('0'));
    }

private:
    static constexpr qsizetype kBlock = 64 * 1024;

    void addBytes(const void *data, size_t size)
    {
        m_buffer.append(static_cast<const char *>(data), qsizetype(size));
        if (m_buffer.size() >= kBlock)
            flush();
    }
    void flush()
    {
        if (m_buffer.isEmpty())
            return;
        m_a = qHashBits(m_buffer.constData(), size_t(m_buffer.size()), m_a);
        m_b = qHashBits(m_buffer.constData(), size_t(m_buffer.size()), m_b ^ 0x9e3779b97f4a7c15ull);
        m_buffer.clear();
    }

    QByteArray m_buffer;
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
