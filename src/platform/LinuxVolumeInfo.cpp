#include "platform/LinuxVolumeInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace rc::platform {

LinuxVolumeInfo::LinuxVolumeInfo()
{
    const QByteArray env = qgetenv("REELCASK_VOLUMES_DIR");
    m_volumesFolder = env.isEmpty() ? QStringLiteral("/Volumes") : QDir::cleanPath(QString::fromLocal8Bit(env));
}

std::optional<QString> LinuxVolumeInfo::volumeName(const QString &path) const
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    const QStorageInfo storage(path);
    if (!storage.isValid())
        return std::nullopt;
    if (storage.isRoot())
        return internalDiskName();
    QString name = storage.name();
    if (name.isEmpty())
        name = QFileInfo(storage.rootPath()).fileName();
    return name;
}

std::optional<bool> LinuxVolumeInfo::volumeIsLocal(const QString &path) const
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    const QStorageInfo storage(path);
    if (!storage.isValid())
        return std::nullopt;
    static const QList<QByteArray> network{"nfs", "nfs4", "cifs", "smb3", "smbfs", "afpfs", "fuse.sshfs", "davfs"};
    return !network.contains(storage.fileSystemType());
}

QString LinuxVolumeInfo::internalDiskName() const
{
    const QStorageInfo root = QStorageInfo::root();
    return root.name().isEmpty() ? QStringLiteral("Macintosh HD") : root.name();
}

} // namespace rc::platform
