#include "fileops/LinkingLibraries.h"

#include "core/ParallelMap.h"
#include "core/PathComponents.h"
#include "core/PathNormalizer.h"
#include "fileops/SameFileIndex.h"
#include "platform/EntryIdentity.h"
#include "platform/SymbolicLink.h"

#include <QThread>
#include <QThreadPool>

namespace rc {
namespace {

struct Found {
    QList<qsizetype> reached;  // positions reached by a link read on disk
    QList<qsizetype> recorded; // positions reached by a stored destination only
    QSet<QUuid> links;         // the links that reach one
};

Found scanLibrary(const StoredLibraryData &record, const SameFileIndex &files, const QSet<QString> &ignoredLinks)
{
    Found found;
    SameFileIndex::FolderIdentities folders;
    for (const FCPMediaFile &link : record.symbolicLinkFiles.value_or(QList<FCPMediaFile>())) {
        if (ignoredLinks.contains(link.url))
            continue;
        if (const auto destination = platform::symbolicLinkDestination(link.url)) {
            const QList<qsizetype> reached = files.positionsOf(resolveSymlinkDestinationPath(*destination, link.url));
            if (!reached.isEmpty())
                found.links.insert(link.id);
            found.reached += reached;
            continue;
        }
        // Its folder is there and holds no link at that place: the library
        // no longer links from it.
        if (folders.of(parentFolderPath(link.url)))
            continue;
        const QList<qsizetype> recorded = files.positionsOfLinkTarget(link, folders);
        if (!recorded.isEmpty())
            found.links.insert(link.id);
        found.recorded += recorded;
    }
    return found;
}

} // namespace

LinkingLibraries LinkingLibraries::find(const FCPLibraryStorageManager::Records &records, const QStringList &files,
                                        const QSet<QString> &ignoredLinks)
{
    LinkingLibraries out;
    out.byFile.resize(files.size());
    out.judgedByRecord.resize(files.size(), false);
    if (files.isEmpty() || records.isEmpty())
        return out;
    const SameFileIndex index(files);
    const QStringList libraries = records.keys();
    // One library per pool thread, half the cores at most: the main thread
    // keeps one to draw on.
    QThreadPool scanners;
    scanners.setMaxThreadCount(std::max(1, QThread::idealThreadCount() / 2));
    const QList<Found> found = parallelMapped(
        libraries, [&](const QString &key) { return scanLibrary(*records.constFind(key), index, ignoredLinks); },
        &scanners);
    for (qsizetype l = 0; l < libraries.size(); ++l) {
        if (!found[l].links.isEmpty())
            out.linkIdsByLibrary.insert(libraries[l], found[l].links);
        for (const qsizetype at : found[l].reached)
            out.byFile[at].insert(libraries[l]);
        for (const qsizetype at : found[l].recorded) {
            out.byFile[at].insert(libraries[l]);
            out.judgedByRecord[at] = true;
        }
    }
    return out;
}

} // namespace rc
