#include "platform/VolumeInfo.h"

#include "platform/EntryIdentity.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace rc::platform {

bool VolumeInfoProvider::isVolumeMounted(const QString &root) const
{
    return QFileInfo::exists(root);
}

} // namespace rc::platform

namespace rc::platform {

std::optional<QString> VolumeInfoProvider::formatDescription(const QString &path) const
{
    Q_UNUSED(path);
    return std::nullopt;
}

std::optional<QString> VolumeInfoProvider::networkHost(const QString &path) const
{
    Q_UNUSED(path);
    return std::nullopt;
}

std::optional<QString> VolumeInfoProvider::fileSystemIdentity(const QString &path) const
{
    Q_UNUSED(path);
    return std::nullopt;
}

std::optional<MountPlace> VolumeInfoProvider::mountPlaceOf(const QString &path) const
{
    if (path.isEmpty())
        return std::nullopt;
    QString existing = QDir::cleanPath(path);
    while (!existsFollowingLinks(existing) && existing != u'/')
        existing = QFileInfo(existing).path();
    const std::optional<QString> root = mountRootOf(existing);
    if (!root)
        return std::nullopt;
    const std::optional<EntryIdentity> identity = entryIdentity(*root);
    if (!identity)
        return std::nullopt;
    return MountPlace{*root, identity->device};
}

QString fileSystemFormatDescription(const QString &fileSystemType)
{
    // The texts a Mac shows as a volume's format; the FAT family's carry the
    // words ("ExFAT", "FAT32", "MS-DOS") by which scans recognise volumes
    // whose folder dates cannot be trusted.
    static const QHash<QString, QString> formats{
        {QStringLiteral("vfat"), QStringLiteral("MS-DOS (FAT32)")},
        {QStringLiteral("msdos"), QStringLiteral("MS-DOS (FAT16)")},
        {QStringLiteral("fat"), QStringLiteral("MS-DOS (FAT)")},
        {QStringLiteral("exfat"), QStringLiteral("ExFAT")},
        {QStringLiteral("fuse.exfat"), QStringLiteral("ExFAT")},
        {QStringLiteral("ntfs"), QStringLiteral("NTFS")},
        {QStringLiteral("ntfs3"), QStringLiteral("NTFS")},
        {QStringLiteral("fuseblk"), QStringLiteral("NTFS")},
        {QStringLiteral("apfs"), QStringLiteral("APFS")},
        {QStringLiteral("hfsplus"), QStringLiteral("Mac OS Extended (Journaled)")},
        {QStringLiteral("hfs"), QStringLiteral("Mac OS Extended")},
        {QStringLiteral("nfs"), QStringLiteral("NFS")},
        {QStringLiteral("nfs4"), QStringLiteral("NFS")},
        {QStringLiteral("cifs"), QStringLiteral("SMB (Compatible)")},
        {QStringLiteral("smb3"), QStringLiteral("SMB (Compatible)")},
        {QStringLiteral("smbfs"), QStringLiteral("SMB (Compatible)")},
        {QStringLiteral("afpfs"), QStringLiteral("AppleShare")},
        {QStringLiteral("fuse.sshfs"), QStringLiteral("SSHFS")},
        {QStringLiteral("davfs"), QStringLiteral("WebDAV")},
    };
    return formats.value(fileSystemType, fileSystemType);
}

std::optional<QString> hostOfMountSource(const QString &source)
{
    QString host;
    if (source.startsWith(QLatin1String("//"))) { // cifs, smb3: //[user@]server/share
        host = source.mid(2).section(QLatin1Char('/'), 0, 0);
    } else if (source.startsWith(QLatin1String("http://")) || source.startsWith(QLatin1String("https://"))) {
        host = source.section(QLatin1Char('/'), 2, 2).section(QLatin1Char('@'), -1); // davfs
        host = host.startsWith(u'[') ? host.section(u']', 0, 0).mid(1) : host.section(QLatin1Char(':'), 0, 0);
        return host.isEmpty() ? std::nullopt : std::optional<QString>(host);
    } else if (source.startsWith(u'[') || (source.indexOf(QLatin1Char(':')) > 0 && !source.startsWith(u'/'))) {
        // nfs, sshfs: [user@]server:/path, an IPv6 address in brackets
        const qsizetype at = source.indexOf(u'@');
        const QString rest = at >= 0 && at < source.indexOf(u':') ? source.mid(at + 1) : source;
        host = rest.startsWith(u'[') ? rest.section(u']', 0, 0).mid(1) : rest.section(QLatin1Char(':'), 0, 0);
    } else {
        return std::nullopt;
    }
    host = host.section(QLatin1Char('@'), -1);
    if (host.isEmpty())
        return std::nullopt;
    return host;
}

} // namespace rc::platform
