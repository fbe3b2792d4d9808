#include "platform/LinuxVolumeInfo.h"

#include "platform/PathContainment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

namespace rc::platform {

LinuxVolumeInfo::LinuxVolumeInfo(QString mountInfoPath) : m_mountInfoPath(std::move(mountInfoPath)) {}

QString LinuxVolumeInfo::volumesFolderFromEnvironment()
{
    const QByteArray env = qgetenv("REELCASK_VOLUMES_DIR");
    return env.isEmpty() ? QStringLiteral("/Volumes") : QDir::cleanPath(QFile::decodeName(env));
}

bool LinuxVolumeInfo::isNetworkFileSystem(const QString &type)
{
    static const QStringList network{QStringLiteral("nfs"),   QStringLiteral("nfs4"),       QStringLiteral("cifs"),
                                     QStringLiteral("smb3"),  QStringLiteral("smbfs"),      QStringLiteral("afpfs"),
                                     QStringLiteral("fuse.sshfs"), QStringLiteral("davfs")};
    return network.contains(type);
}

QList<MountEntry> LinuxVolumeInfo::mountTable() const
{
    QFile file(m_mountInfoPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parseMountInfo(file.readAll());
}

bool LinuxVolumeInfo::isVolumeMounted(const QString &root) const
{
    const QString clean = QDir::cleanPath(root);
    if (topFolderBelow(clean, volumesFolder()) != clean)
        return QFileInfo::exists(clean);
    const QString folder = volumesFolder();
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString name = QFileInfo(clean).fileName();
    for (const MountEntry &entry : mountTable()) {
        if (entry.mountPoint == clean || (!canonicalFolder.isEmpty() && entry.mountPoint == canonicalFolder + u'/' + name))
            return true;
    }
    const QFileInfo info(clean);
    if (!info.exists())
        return false;
    // Where the volumes folder links to the folder drives mount in, a folder
    // there that is not in the mount table is what an unmount left behind; an
    // empty one must never pass for a mounted, empty volume (a scan would
    // conclude that every file on it was deleted). A plain volumes folder
    // holds volumes as folders, and those count as soon as they exist.
    if (info.isDir() && QFileInfo(folder).isSymLink()
        && QDir(clean).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        return false;
    return true;
}

std::optional<QString> LinuxVolumeInfo::volumeName(const QString &path) const
{
    if (path.isEmpty())
        return std::nullopt;
    const QString clean = QDir::cleanPath(path);
    if (const auto root = topFolderBelow(clean, volumesFolder())) {
        if (!isVolumeMounted(*root) || !QFileInfo::exists(clean))
            return std::nullopt;
        return QFileInfo(*root).fileName();
    }
    const QFileInfo info(clean);
    if (!info.exists())
        return std::nullopt;
    const std::optional<MountEntry> mount = mountHolding(mountTable(), info.canonicalFilePath());
    const QString mountPoint = mount ? mount->mountPoint : QStorageInfo(clean).rootPath();
    if (mountPoint.isEmpty())
        return std::nullopt;
    if (mountPoint == u'/')
        return internalDiskName();
    const QString label = QStorageInfo(mountPoint).name();
    return label.isEmpty() ? QFileInfo(mountPoint).fileName() : label;
}

std::optional<bool> LinuxVolumeInfo::volumeIsLocal(const QString &path) const
{
    if (path.isEmpty())
        return std::nullopt;
    const QString clean = QDir::cleanPath(path);
    if (const auto root = topFolderBelow(clean, volumesFolder()); root && !isVolumeMounted(*root))
        return std::nullopt;
    const QFileInfo info(clean);
    if (!info.exists())
        return std::nullopt;
    // The file system that really holds the path: a folder-volume takes the
    // flag of whatever disk it sits on.
    if (const auto mount = mountHolding(mountTable(), info.canonicalFilePath()))
        return !isNetworkFileSystem(mount->fileSystemType);
    const QStorageInfo storage(clean);
    if (!storage.isValid())
        return std::nullopt;
    return !isNetworkFileSystem(QString::fromLatin1(storage.fileSystemType()));
}

std::optional<MountEntry> LinuxVolumeInfo::mountOf(const QString &path) const
{
    if (path.isEmpty())
        return std::nullopt;
    const QString clean = QDir::cleanPath(path);
    if (const auto root = topFolderBelow(clean, volumesFolder()); root && !isVolumeMounted(*root))
        return std::nullopt;
    const QFileInfo info(clean);
    if (!info.exists())
        return std::nullopt;
    return mountHolding(mountTable(), info.canonicalFilePath());
}

std::optional<QString> LinuxVolumeInfo::formatDescription(const QString &path) const
{
    const std::optional<MountEntry> mount = mountOf(path);
    if (!mount)
        return std::nullopt;
    return fileSystemFormatDescription(mount->fileSystemType);
}

std::optional<QString> LinuxVolumeInfo::networkHost(const QString &path) const
{
    const std::optional<MountEntry> mount = mountOf(path);
    if (!mount || !isNetworkFileSystem(mount->fileSystemType))
        return std::nullopt;
    return hostOfMountSource(mount->source);
}

std::optional<QString> LinuxVolumeInfo::fileSystemIdentity(const QString &path) const
{
    const std::optional<MountEntry> mount = mountOf(path);
    if (!mount)
        return std::nullopt;
    if (isNetworkFileSystem(mount->fileSystemType))
        return mount->source.isEmpty() ? std::nullopt : std::optional<QString>(QStringLiteral("source:") + mount->source);
    if (const std::optional<QString> uuid = uuidOfDevice(mount->source))
        return QStringLiteral("uuid:") + *uuid;
    return std::nullopt;
}

std::optional<QString> LinuxVolumeInfo::uuidOfDevice(const QString &device, const QString &byUuidFolder)
{
    if (!device.startsWith(u'/'))
        return std::nullopt;
    const QString target = QFileInfo(device).canonicalFilePath();
    if (target.isEmpty())
        return std::nullopt;
    const QFileInfoList links =
        QDir(byUuidFolder).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &link : links) {
        if (link.canonicalFilePath() == target)
            return link.fileName();
    }
    return std::nullopt;
}

std::optional<QString> LinuxVolumeInfo::internalDiskLabel() const
{
    const QString label = QStorageInfo::root().name();
    return label.isEmpty() ? std::nullopt : std::optional<QString>(label);
}

QString LinuxVolumeInfo::internalDiskName() const
{
    // Without a label, the Mac's default name keeps volume keys of the
    // internal disk the same as those written on a Mac.
    const QStorageInfo root = QStorageInfo::root();
    return root.name().isEmpty() ? QStringLiteral("Macintosh HD") : root.name();
}

} // namespace rc::platform
