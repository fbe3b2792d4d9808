#include "platform/MountedVolumes.h"

#include "platform/DirectoryWalker.h"
#include "platform/PathContainment.h"
#include "platform/ProcMountWatcher.h"
#include "platform/VolumeInfo.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <sys/statvfs.h>

namespace rc::platform {
namespace {

bool isPseudoFileSystemType(const QString &type)
{
    static const QSet<QString> types{
        QStringLiteral("proc"),      QStringLiteral("sysfs"),      QStringLiteral("devtmpfs"),
        QStringLiteral("devpts"),    QStringLiteral("tmpfs"),      QStringLiteral("ramfs"),
        QStringLiteral("cgroup"),    QStringLiteral("cgroup2"),    QStringLiteral("securityfs"),
        QStringLiteral("debugfs"),   QStringLiteral("tracefs"),    QStringLiteral("pstore"),
        QStringLiteral("bpf"),       QStringLiteral("mqueue"),     QStringLiteral("hugetlbfs"),
        QStringLiteral("configfs"),  QStringLiteral("fusectl"),    QStringLiteral("autofs"),
        QStringLiteral("binfmt_misc"), QStringLiteral("efivarfs"), QStringLiteral("nsfs"),
        QStringLiteral("rpc_pipefs"), QStringLiteral("selinuxfs"), QStringLiteral("squashfs"),
        QStringLiteral("fuse.gvfsd-fuse"), QStringLiteral("fuse.portal"),
    };
    return types.contains(type);
}

bool hasHiddenComponent(const QString &path)
{
    const QStringList components = path.split(u'/', Qt::SkipEmptyParts);
    for (const QString &component : components)
        if (component.startsWith(u'.'))
            return true;
    return false;
}

// A mount that is part of the system rather than a drive of the user's.
bool isHiddenMount(const MountEntry &entry, const QString &presented)
{
    if (presented == u'/')
        return false; // the internal disk, whatever file system it has (overlay in containers)
    return isPseudoFileSystemType(entry.fileSystemType) || isPseudoFileSystemPath(presented)
           || isSameOrInside(presented, u"/boot") || hasHiddenComponent(presented);
}

// Folders directly in the volumes folder that are mounted volumes, by name.
// Links are left out: a link there names a place on another volume.
QStringList volumesInVolumesFolder(const QString &volumesFolder)
{
    QStringList roots;
    WalkOptions options;
    options.wantStat = false;
    listDirectory(volumesFolder, options, [&](const DirEntry &entry) {
        if (entry.isDirectory())
            roots.append(entry.path);
        return WalkAction::proceed;
    });
    roots.sort();
    roots.removeIf([](const QString &root) { return !volumeInfo().isVolumeMounted(root); });
    return roots;
}

} // namespace

bool isPseudoFileSystemPath(const QString &path)
{
    for (QStringView base : {u"/proc", u"/sys", u"/dev", u"/run"})
        if (isSameOrInside(path, base))
            return true;
    return false;
}

QStringList mountedVolumeRoots(const QList<MountEntry> &table)
{
    const QString volumesFolder = volumeInfo().volumesFolder();
    const MountPointPresenter presenter(volumesFolder);
    QStringList roots;
    QSet<QString> seen;
    auto add = [&](const QString &root) {
        if (!seen.contains(root)) {
            seen.insert(root);
            roots.append(root);
        }
    };
    for (const MountEntry &entry : table)
        if (entry.mountPoint == u'/')
            add(QStringLiteral("/"));
    for (const QString &root : volumesInVolumesFolder(volumesFolder))
        add(root);
    for (const MountEntry &entry : table) {
        const QString presented = QDir::cleanPath(presenter.present(entry.mountPoint));
        // The folder the drives mount in is no drive itself.
        if (!isHiddenMount(entry, presented) && presented != volumesFolder)
            add(presented);
    }
    return roots;
}

QStringList mountedVolumeRoots()
{
    return mountedVolumeRoots(parseMountInfo(ProcMountTableSource().readTable()));
}

std::optional<bool> volumeIsReadOnly(const QString &path)
{
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return (info.f_flag & ST_RDONLY) != 0;
}

std::optional<QString> volumesFolderComponent(const QString &path)
{
    const QString prefix = volumeInfo().volumesFolder() + u'/';
    if (!path.startsWith(prefix))
        return std::nullopt;
    const qsizetype end = path.indexOf(u'/', prefix.size());
    return end < 0 ? path.mid(prefix.size()) : path.mid(prefix.size(), end - prefix.size());
}

QSet<QString> volumeNamesOf(const QStringList &roots)
{
    QSet<QString> names;
    for (const QString &root : roots) {
        const std::optional<QString> name = volumesFolderComponent(root);
        // A mount inside another volume's folder says nothing of that volume.
        if (name && !name->isEmpty() && root.size() == volumeInfo().volumesFolder().size() + 1 + name->size())
            names.insert(name->toLower());
    }
    return names;
}

bool isPathVolumeMounted(const QString &path, const QSet<QString> &mountedNames)
{
    const std::optional<QString> name = volumesFolderComponent(path);
    if (!name || name->isEmpty())
        return true;
    return mountedNames.contains(name->toLower());
}

} // namespace rc::platform
