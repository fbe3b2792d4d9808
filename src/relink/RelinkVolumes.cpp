#include "relink/RelinkVolumes.h"

#include "platform/DirectoryWalker.h"
#include "platform/VolumeInfo.h"

#include <QDir>

namespace rc {
namespace {

// The name after the volumes folder, up to the next "/" (the rest when
// there is none); nothing for a path outside it.
std::optional<QString> volumeComponent(const QString &path, const QString &prefix)
{
    if (!path.startsWith(prefix))
        return std::nullopt;
    const qsizetype end = path.indexOf(u'/', prefix.size());
    return end < 0 ? path.mid(prefix.size()) : path.mid(prefix.size(), end - prefix.size());
}

} // namespace

QString volumesPrefix()
{
    return platform::volumeInfo().volumesFolder() + u'/';
}

QSet<QString> mountedVolumeNames()
{
    const QString folder = platform::volumeInfo().volumesFolder();
    QSet<QString> names;
    platform::WalkOptions options;
    options.skipHidden = false;
    options.wantStat = false;
    options.maxDepth = 1;
    platform::listDirectory(folder, options, [&](const platform::DirEntry &entry) {
        if (platform::volumeInfo().isVolumeMounted(folder + u'/' + entry.name))
            names.insert(entry.name.toLower());
        return platform::WalkAction::skipChildren;
    });
    return names;
}

bool isPathVolumeMounted(const QString &path, const QSet<QString> &mountedNames)
{
    const std::optional<QString> name = volumeComponent(path, volumesPrefix());
    if (!name || name->isEmpty())
        return true;
    return mountedNames.contains(name->toLower());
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
    const QString prefix = volumesPrefix();
    const std::optional<QString> name = volumeComponent(path, prefix);
    if (!name)
        return true;
    return roots.contains((prefix + *name).toLower());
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
