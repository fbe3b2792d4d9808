#include "model/VolumeNames.h"

#include "core/FastThreadLocal.h"
#include "core/PathComponents.h"
#include "core/Localizable.h"
#include "core/PathContainment.h"
#include "platform/VolumeInfo.h"

#include <QHash>
#include <QMutex>
#include <QStringList>

#include <array>

namespace rc {
namespace {

// The name of the volume folder that holds `path`: the piece after the
// volumes folder.
std::optional<QString> volumeFolderName(const QString &path, const QString &folder)
{
    const std::optional<QString> root = topFolderBelow(path, folder);
    if (!root)
        return std::nullopt;
    return root->mid(folder.size() + 1);
}


} // namespace

QString internalVolumeName()
{
    // A function-local static is initialised once even under concurrent first use.
    static const QString name = [] {
        const std::optional<QString> fromPlatform = platform::volumeInfo().volumeName(QStringLiteral("/"));
        return fromPlatform && !fromPlatform->isEmpty() ? *fromPlatform : QStringLiteral("Macintosh HD");
    }();
    return name;
}

QString internalDiskDisplayName()
{
    static const QString name = [] {
        const std::optional<QString> label = platform::volumeInfo().internalDiskLabel();
        return label && !label->isEmpty() ? *label : localized(QStringLiteral("internal_disk_computer_name"));
    }();
    return name;
}

QString displayedVolumeName(const QString &name)
{
    return name == internalVolumeName() ? internalDiskDisplayName() : name;
}

std::optional<QString> volumeNameFromComponents(const QString &path)
{
    const QStringList folder = platform::volumeInfo().volumesFolder().split(u'/', Qt::SkipEmptyParts);
    const QStringList pieces = path.split(u'/', Qt::SkipEmptyParts);
    if (pieces.size() <= folder.size())
        return std::nullopt;
    for (qsizetype i = 0; i < folder.size(); ++i)
        if (pieces.at(i) != folder.at(i))
            return std::nullopt;
    return pieces.at(folder.size());
}

std::optional<QString> resolveVolumeName(const std::optional<QString> &path)
{
    if (!path)
        return std::nullopt;
    if (auto name = volumeNameFromComponents(*path))
        return name;
    if (*path != QLatin1String("/")) {
        const QStringList pieces = path->split(u'/', Qt::SkipEmptyParts);
        const QStringList folder = platform::volumeInfo().volumesFolder().split(u'/', Qt::SkipEmptyParts);
        // No components at all, or the volumes folder itself: no volume to name.
        if (pieces.isEmpty() || pieces == folder)
            return std::nullopt;
    }
    std::optional<QString> name = platform::volumeInfo().volumeName(*path);
    if (name && name->isEmpty())
        return std::nullopt;
    return name;
}

bool isVolumeRootPath(const std::optional<QString> &path)
{
    if (!path)
        return false;
    const QString trimmed = withoutTrailingSlashes(*path);
    if (trimmed == QLatin1String("/"))
        return true;
    return topFolderBelow(trimmed, platform::volumeInfo().volumesFolder()) == trimmed;
}

std::optional<QString> volumeSymbolName(const std::optional<QString> &path, bool isNetwork)
{
    if (!isVolumeRootPath(path))
        return std::nullopt;
    if (isNetwork)
        return QStringLiteral("network");
    if (withoutTrailingSlashes(*path) == QLatin1String("/"))
        return QStringLiteral("internaldrive");
    return QStringLiteral("externaldrive");
}

QString volumeNameFromPath(const QString &path)
{
    return volumeNameFromPath(path, platform::volumeInfo().volumesFolder());
}

QString volumeNameFromPath(const QString &path, const QString &volumesFolder)
{
    return volumeFolderName(path, volumesFolder).value_or(internalVolumeName());
}

QString volumeMountPathFromPath(const QString &path)
{
    return topFolderBelow(path, platform::volumeInfo().volumesFolder()).value_or(QStringLiteral("/"));
}

bool isInternalDiskPath(const QString &path)
{
    return path.startsWith(u'/') && !isSameOrInside(path, platform::volumeInfo().volumesFolder());
}

QString volumePrefixedDisplayPath(const QString &path)
{
    return volumePrefixedDisplayPath(path, platform::volumeInfo().volumesFolder());
}

QString volumePrefixedDisplayPath(const QString &path, const QString &volumes)
{
    if (path != volumes && isSameOrInside(path, volumes))
        return path.mid(volumes.size() + 1);

    // Never cleared: the set of internal-disk paths a session shows is bounded
    // by what the lists hold, and the text never changes within a process.
    static QMutex lock;
    static QHash<QString, QString> cache;
    // The texts this thread was given last, in front of the shared cache: a
    // page's fill asks for the same few folders from every pool thread at
    // once, and they queued on the lock for each of their 50,000 links.
    struct Recent {
        QString path;
        QString display;
    };
    constexpr size_t kRecent = 64;
    thread_local std::array<Recent, kRecent> recent RC_FAST_THREAD_LOCAL;
    Recent &slot = recent[qHash(path) % kRecent];
    if (!slot.path.isNull() && slot.path == path)
        return slot.display;
    {
        QMutexLocker locker(&lock);
        const auto hit = cache.constFind(path);
        if (hit != cache.cend()) {
            slot = Recent{path, hit.value()};
            return hit.value();
        }
    }
    // Computed outside the lock: the first call may ask the platform for the
    // internal disk's name, and readers must not wait for that.
    // A path given relative still reads as a place on the disk, not glued
    // to its name ("Computer/x", never "Computerx").
    const QString disk = internalDiskDisplayName();
    const QString display = path == QLatin1String("/") ? disk
                            : path.startsWith(u'/')    ? disk + path
                                                       : disk + u'/' + path;
    QMutexLocker locker(&lock);
    const QString &kept = *cache.insert(path, display);
    slot = Recent{path, kept};
    return kept;
}

} // namespace rc
