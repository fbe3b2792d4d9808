#include "core/StoreFile.h"

#include "core/Log.h"
#include "platform/AtomicFile.h"
#include "platform/HardLink.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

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

std::expected<void, QString> writeFileAtomically(const QString &path, const QByteArray &bytes,
                                                 platform::FolderSync folderSync)
{
    return writeFileAtomically(
        path,
        [&bytes](QIODevice &file) -> std::expected<void, QString> {
            if (file.write(bytes) != bytes.size())
                return std::unexpected(file.errorString());
            return {};
        },
        folderSync);
}

std::expected<void, QString> writeFileAtomically(const QString &path, const DeviceWriter &write,
                                                 platform::FolderSync folderSync)
{
    platform::AtomicFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return std::unexpected(file.errorString());
    auto written = write(file);
    if (!written) {
        // When the file refused the text, its reason (the OS's) is the one
        // to tell, whatever the writer made of it.
        const QString why = file.failureCode() != 0 ? file.errorString() : written.error();
        file.cancel();
        return std::unexpected(why);
    }
    // Also a writer that overlooked a failed write lands here: the file
    // remembers the failure and does not replace the old one.
    if (!file.commit(folderSync))
        return std::unexpected(file.errorString());
    return {};
}

namespace {

// "<path>.unreadable-<stamp>", numbered when that name is taken, so that an
// earlier copy is never overwritten. A companion "<path><suffix>" (a
// database's "-wal") would go to "<target><suffix>": its name is free too.
QString asideTarget(const QString &path, const QStringList &companionSuffixes)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const auto taken = [&](const QString &target) {
        if (QFileInfo::exists(target))
            return true;
        for (const QString &suffix : companionSuffixes)
            if (QFileInfo::exists(target + suffix))
                return true;
        return false;
    };
    QString target = path + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; taken(target); ++n)
        target = path + QStringLiteral(".unreadable-") + stamp + u'-' + QString::number(n);
    return target;
}

} // namespace

std::optional<QString> moveUnreadableFileAside(const QString &path, const QString &tag,
                                               const QStringList &companionSuffixes)
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    const QString target = asideTarget(path, companionSuffixes);
    if (!QFile::rename(path, target)) {
        logLine(QStringLiteral("🔴 [%1] 읽을 수 없는 파일을 옮기지 못함: %2").arg(tag, path));
        return std::nullopt;
    }
    for (const QString &suffix : companionSuffixes) {
        if (QFileInfo::exists(path + suffix) && !QFile::rename(path + suffix, target + suffix))
            logLine(QStringLiteral("🔴 [%1] 읽을 수 없는 파일을 옮기지 못함: %2").arg(tag, path + suffix));
    }
    logLine(QStringLiteral("⚠️ [%1] 읽을 수 없는 파일을 보존함: %2 → %3").arg(tag, path, target));
    return target;
}

std::optional<QString> keepUnreadableFileAside(const QString &path, const QString &tag)
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    const QString target = asideTarget(path, {});
    if (const auto linked = platform::makeHardLink(path, target); !linked) {
        // Without hard links the file goes aside whole, as an unreadable one.
        logLine(QStringLiteral("⚠️ [%1] 원본에 두 번째 이름을 줄 수 없음 (%2): 옮겨서 보존함")
                    .arg(tag, qt_error_string(linked.error())));
        return moveUnreadableFileAside(path, tag);
    }
    logLine(QStringLiteral("⚠️ [%1] 읽을 수 없는 파일을 보존함: %2 → %3").arg(tag, path, target));
    return target;
}

} // namespace rc
