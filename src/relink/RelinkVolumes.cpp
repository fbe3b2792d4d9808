#include "relink/RelinkVolumes.h"

#include "core/StandardizedPath.h"
#include "platform/MountedVolumes.h"
#include "platform/VolumeInfo.h"

#include <QDir>

namespace rc {

QString volumesPrefix()
{
    return platform::volumeInfo().volumesFolder() + u'/';
}

QString relativeFolderPath(const QString &path)
{
    const QString standardized = standardizedPath(path);
    const qsizetype slash = standardized.lastIndexOf(u'/');
    const QString folder = slash <= 0 ? QString() : standardized.left(slash);
    const QString volumes = volumesPrefix();
    if (folder.startsWith(volumes)) {
        const qsizetype end = folder.indexOf(u'/', volumes.size());
        if (end < 0)
            return {};
        const QString rest = folder.mid(end + 1);
        return rest.isEmpty() ? QString() : rest + u'/';
    }
    const QString rest = folder.startsWith(u'/') ? folder.mid(1) : folder;
    return rest.isEmpty() ? QString() : rest + u'/';
}

QSet<QString> mountedVolumeNames()
{
    const QString folder = platform::volumeInfo().volumesFolder();
    const QString prefix = folder + u'/';
    // The mount table's drives, presented under the volumes folder ...
    QSet<QString> names = platform::volumeNamesOf(platform::mountedVolumeRoots());
    // ... and the folders in it that stand for a mounted volume. The volumes
    // folder itself may be a link to where the desktop mounts drives, so it
    // is listed through the link.
    const QStringList entries = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &entry : entries) {
        if (platform::volumeInfo().isVolumeMounted(prefix + entry))
            names.insert(entry.toLower());
    }
    return names;
}

QSet<QString> mountedVolumeRootPaths()
{
    const QString prefix = volumesPrefix();
    QSet<QString> roots{QStringLiteral("/")};
    for (const QString &name : mountedVolumeNames())
        roots.insert((prefix + name).toLower());
    return roots;
}

bool isOnMountedVolume(const QString &path, const QSet<QString> &roots)
{
    const std::optional<QString> name = platform::volumesFolderComponent(path);
    if (!name)
        return true;
    return roots.contains((volumesPrefix() + *name).toLower());
}

bool isTrashOrRecyclePath(const QString &path)
{
    const QString home = QDir::homePath();
    return path.contains(QLatin1String("/#recycle")) || path.startsWith(home + QLatin1String("/.Trash/"))
           || path == home + QLatin1String("/.Trash") || path.contains(QLatin1String("/.Trashes/"))
           // The freedesktop trash of this platform, beside the Mac's names.
           || path.startsWith(home + QLatin1String("/.local/share/Trash/"));
}

QString trimmedSearchText(const QString &searchText)
{
    qsizetype begin = 0;
    qsizetype end = searchText.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && blank(searchText[begin]))
        ++begin;
    while (end > begin && blank(searchText[end - 1]))
        --end;
    return searchText.mid(begin, end - begin);
}

bool matchesSearch(const QString &name, const QString &trimmedSearch)
{
    return trimmedSearch.isEmpty() || name.contains(trimmedSearch, Qt::CaseInsensitive);
}

} // namespace rc
