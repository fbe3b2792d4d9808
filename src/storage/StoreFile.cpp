#include "storage/StoreFile.h"

#include "core/Log.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
        if (file.write(bytes) != bytes.size())
            return std::unexpected(file.errorString());
        return {};
    });
}

std::expected<void, QString> writeFileAtomically(const QString &path, const DeviceWriter &write)
{
    QSaveFile file(path);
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
