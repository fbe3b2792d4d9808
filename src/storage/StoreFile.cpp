#include "storage/StoreFile.h"

#include "core/Log.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#if defined(Q_OS_LINUX)
#include <fcntl.h>
#endif

namespace rc {

std::expected<StoreFileContent, QString> readStoreFile(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return StoreFileContent{};
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(file.errorString());
    StoreFileContent content;
    content.exists = true;
    content.bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::unexpected(file.errorString());
    return content;
}

std::expected<void, QString> writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    return writeFileAtomically(path, [&bytes](QIODevice &file) -> std::expected<void, QString> {
        // In pieces, so that the write-back of the first ones starts early.
        constexpr qsizetype kPiece = 8 * 1024 * 1024;
        for (qsizetype at = 0; at < bytes.size(); at += kPiece) {
            const qsizetype size = std::min(kPiece, bytes.size() - at);
            if (file.write(bytes.constData() + at, size) != size)
                return std::unexpected(file.errorString());
        }
        return {};
    });
}

namespace {

// The commit syncs the whole file to disk. Starting the write-back of what
// has been written every few megabytes lets the disk work while the rest is
// still being made, so the sync at the end waits for the last piece only.
class WritebackSaveFile : public QSaveFile
{
public:
    using QSaveFile::QSaveFile;

protected:
    qint64 writeData(const char *data, qint64 size) override
    {
        const qint64 written = QSaveFile::writeData(data, size);
#if defined(Q_OS_LINUX)
        if (written > 0 && (m_sinceWriteback += written) >= kWritebackEvery) {
            // Only a hint: a failure here changes nothing the commit checks.
            ::sync_file_range(handle(), 0, 0, SYNC_FILE_RANGE_WRITE);
            m_sinceWriteback = 0;
        }
#endif
        return written;
    }

private:
    static constexpr qint64 kWritebackEvery = 8 * 1024 * 1024;
    qint64 m_sinceWriteback = 0;
};

} // namespace

std::expected<void, QString> writeFileAtomically(const QString &path, const DeviceWriter &write)
{
    WritebackSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return std::unexpected(file.errorString());
    if (auto written = write(file); !written) {
        file.cancelWriting();
        return std::unexpected(written.error());
    }
    if (!file.commit())
        return std::unexpected(file.errorString());
    return {};
}

std::optional<QString> moveUnreadableFileAside(const QString &path, const QString &tag)
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".unreadable-") + stamp + u'-' + QString::number(n);
    if (!QFile::rename(path, target)) {
        logLine(QStringLiteral("🔴 [%1] 읽을 수 없는 파일을 옮기지 못함: %2").arg(tag, path));
        return std::nullopt;
    }
    logLine(QStringLiteral("⚠️ [%1] 읽을 수 없는 파일을 보존함: %2 → %3").arg(tag, path, target));
    return target;
}

} // namespace rc
