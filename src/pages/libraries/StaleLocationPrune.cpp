#include "pages/libraries/StaleLocationPrune.h"

#include "core/ParallelMap.h"
#include "core/PathContainment.h"
#include "platform/EntryIdentity.h"
#include "platform/MountedVolumes.h"
#include "platform/VolumeInfo.h"
#include "usage/FileDuplicationTracker.h"

#include <QDir>
#include <QFileInfo>

namespace rc::StaleLocationPrune {
namespace {

// The nearest folder of the path that exists now, so that the volume holding
// a vanished file can be asked for its name.
QString nearestExistingFolder(const QString &path)
{
    QString folder = QDir::cleanPath(path);
    while (!folder.isEmpty() && folder != u'/') {
        if (QFileInfo::exists(folder))
            return folder;
        const qsizetype slash = folder.lastIndexOf(u'/');
        folder = slash <= 0 ? QStringLiteral("/") : folder.left(slash);
    }
    return QStringLiteral("/");
}

} // namespace

QSet<QString> listMountedVolumeRoots()
{
    QSet<QString> roots{QStringLiteral("/")};
    const QString volumesFolder = platform::volumeInfo().volumesFolder();
    for (const QString &root : platform::mountedVolumeRoots()) {
        if (platform::topFolderBelow(root, volumesFolder) == root)
            roots.insert(root);
    }
    return roots;
}

bool liesOnMountedVolume(const FileLocation &location, const QSet<QString> &roots)
{
    const QString &path = location.absolutePath;
    if (!path.startsWith(u'/'))
        return false;
    const QString volumesFolder = platform::volumeInfo().volumesFolder();
    if (isSameOrInside(path, volumesFolder)) {
        const std::optional<QString> root = platform::topFolderBelow(path, volumesFolder);
        return root && roots.contains(*root);
    }
    if (location.volumeName.isEmpty())
        return true;
    const std::optional<QString> holder = platform::volumeInfo().volumeName(nearestExistingFolder(path));
    return holder && *holder == location.volumeName;
}

QList<LocationEntry> collectLocationsOnMountedVolumes(const QSet<FileIdentity> &identities,
                                                      const QSet<QString> &roots,
                                                      const FileDuplicationTracker &tracker,
                                                      const CancellationToken &token)
{
    // Tens of thousands of identities after a bulk add, each a look-up in
    // the tracker and a volume test: chunks run side by side, joined in the
    // identities' order.
    const QList<FileIdentity> ordered(identities.cbegin(), identities.cend());
    constexpr qsizetype kChunk = 1024;
    const qsizetype chunks = (ordered.size() + kChunk - 1) / kChunk;
    std::vector<QList<LocationEntry>> found(static_cast<size_t>(chunks));
    parallelFor(chunks, [&](qsizetype chunk) {
        if (token.isCancelled())
            return;
        // One look-up per chunk: the tracker takes its lock once for all.
        const QList<FileIdentity> part = ordered.mid(chunk * kChunk, kChunk);
        const QList<QList<FileLocation>> locations = tracker.locationsForIdentities(part);
        for (qsizetype i = 0; i < part.size(); ++i) {
            for (const FileLocation &location : locations.at(i)) {
                if (liesOnMountedVolume(location, roots))
                    found[size_t(chunk)].append(LocationEntry{part.at(i), location});
            }
        }
    });
    QList<LocationEntry> entries;
    for (const QList<LocationEntry> &chunk : found)
        entries.append(chunk);
    return entries;
}

QList<LocationEntry> filterMissingLocations(const QList<LocationEntry> &entries, const CancellationToken &token)
{
    // One existence check per location, tens of thousands after a bulk add:
    // chunks run side by side, in the entries' order when joined.
    constexpr qsizetype kChunk = 512;
    const qsizetype chunks = (entries.size() + kChunk - 1) / kChunk;
    std::vector<QList<LocationEntry>> found(static_cast<size_t>(chunks));
    parallelFor(chunks, [&](qsizetype chunk) {
        const qsizetype end = std::min(entries.size(), (chunk + 1) * kChunk);
        for (qsizetype i = chunk * kChunk; i < end; ++i) {
            if (token.isCancelled())
                return;
            // A path that cannot be read is not a file gone: its location
            // stays known.
            if (platform::isSurelyAbsent(entries.at(i).location.absolutePath))
                found[size_t(chunk)].append(entries.at(i));
        }
    });
    QList<LocationEntry> missing;
    for (const QList<LocationEntry> &chunk : found)
        missing.append(chunk);
    return missing;
}

} // namespace rc::StaleLocationPrune
