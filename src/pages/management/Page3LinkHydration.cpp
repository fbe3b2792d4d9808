// The second look at the links, 150 ms after the first paint: from the
// disk, and written back when the disk contradicts the record.
#include "pages/management/Page3LinkHydration.h"

#include "pages/management/Page3Library.h"
#include "pages/management/Page3LinkStates.h"
#include "pages/management/Page3Selection.h"

#include "core/JsonCoding.h"
#include "core/PathNormalizer.h"
#include "fileops/LibrarySymlinkResolution.h"
#include "core/StandardizedPath.h"
#include "platform/EntryIdentity.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/LibraryEventBus.h"

#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace rc {
namespace {

// Targets read at once: bounds the load on a network drive.
constexpr int kCheckWidth = 8;

QSet<QString> uuidTexts(const QSet<QUuid> &ids)
{
    QSet<QString> texts;
    texts.reserve(ids.size());
    for (const QUuid &id : ids)
        texts.insert(json::uuidText(id));
    return texts;
}

} // namespace

Page3LinkHydration::Page3LinkHydration(Services services, const Page3Library &library, Page3LinkStates &links,
                                       Page3Selection &selection, QObject *parent)
    : QObject(parent), m_services(services), m_library(library), m_links(links), m_selection(selection)
{
}

QCoro::Task<> Page3LinkHydration::hydrateLinkStates(QList<FCPMediaFile> files,
                                                std::optional<QHash<QString, FileExistenceState>> existenceMap,
                                                QSet<QString> storedBroken, QSet<QString> storedUnmounted,
                                                QString libraryPath, qint64 signatureAtStart, CancellationToken task)
{
    QList<FCPMediaFile> links;
    for (const FCPMediaFile &file : std::as_const(files)) {
        if (file.isSymlink)
            links.append(file);
    }
    const bool noExistence = !existenceMap || existenceMap->isEmpty();
    if (links.isEmpty() && noExistence && storedBroken.isEmpty() && storedUnmounted.isEmpty()) {
        emit linkHydrationFinished(libraryPath);
        co_return;
    }
    QPointer<Page3LinkHydration> self(this);
    const QHash<QString, FileExistenceState> existence = existenceMap.value_or(QHash<QString, FileExistenceState>());
    // Named, not a temporary of the co_await expression: GCC 12 destroys
    // those twice.
    QFuture<Page3LinkHydrationResult> computing = QtConcurrent::run(
        &m_services.utilityPool, [links, files, existence] { return computeLinkHydration(links, files, existence); });
    const Page3LinkHydrationResult result = co_await computing;
    if (!self || task.isCancelled())
        co_return;
    applyLinkHydration(libraryPath, result, storedUnmounted, storedBroken, signatureAtStart);
    emit linkHydrationFinished(libraryPath);
}

Page3LinkHydrationResult Page3LinkHydration::computeLinkHydration(const QList<FCPMediaFile> &links,
                                                              const QList<FCPMediaFile> &files,
                                                              const QHash<QString, FileExistenceState> &existenceMap,
                                                              const LibrarySymlinkResolution::MountedRoots &mounted)
{
    // The record's marks are what some earlier look saw; the targets are
    // read again, so that a file moved away or back since shows as it is.
    const LinkResolutionResult states =
        LibrarySymlinkResolution::resolveLibrarySymlinks(links, std::nullopt, false, kCheckWidth, mounted)
            .resolution;
    Page3LinkHydrationResult result;
    result.unmounted = LibrarySymlinkResolution::unmountedLinkIds(states.stateById);
    result.broken = LibrarySymlinkResolution::brokenLinkIds(states.stateById);
    result.unreachable = result.unmounted;
    result.unreachable.unite(result.broken);
    result.missing.reserve(std::min<qsizetype>(files.size(), 64));
    if (!existenceMap.isEmpty()) {
        for (const FCPMediaFile &file : files) {
            // A relative target is looked up where it leads, not as its text.
            const QString key = file.isSymlink && file.symlinkTarget
                                    ? resolveSymlinkDestinationPath(*file.symlinkTarget, file.url)
                                    : file.url;
            auto it = existenceMap.constFind(key);
            if (it == existenceMap.constEnd())
                it = existenceMap.constFind(standardizedPath(key));
            if (it == existenceMap.constEnd() && file.isSymlink && file.symlinkTarget)
                it = existenceMap.constFind(*file.symlinkTarget); // stored as written
            if (it == existenceMap.constEnd())
                continue;
            // What the disk says now, where it was read: a link's target
            // above, a file the map calls missing here.
            // A target on a drive that is away is not known to be missing,
            // nor is what the map remembers of it corrected.
            std::optional<FileExistenceState> now;
            if (file.isSymlink) {
                switch (states.stateById.value(file.id, LinkResolutionState::ambiguous)) {
                case LinkResolutionState::healthy: now = FileExistenceState::healthy; break;
                case LinkResolutionState::missing: now = FileExistenceState::missing; break;
                case LinkResolutionState::unmounted: now = FileExistenceState::unmounted; break;
                default: break;
                }
            } else if (*it == FileExistenceState::missing) {
                now = platform::existsFollowingLinks(key) ? FileExistenceState::healthy : FileExistenceState::missing;
            }
            const FileExistenceState seen = now.value_or(*it);
            if (now && *now != *it && *now != FileExistenceState::unmounted
                && (*now == FileExistenceState::missing || *it == FileExistenceState::missing))
                result.existenceCorrections.insert(it.key(), *now);
            if (seen == FileExistenceState::missing) {
                result.missing.insert(file.id);
                result.unreachable.insert(file.id);
            }
        }
    }
    result.names = states.unmountedVolumeNames;
    result.validCount = states.validCount;
    result.summary = LibrarySymlinkResolution::tally(states.stateById);
    return result;
}

void Page3LinkHydration::applyLinkHydration(const QString &libraryPath, const Page3LinkHydrationResult &result,
                                        const QSet<QString> &storedUnmounted, const QSet<QString> &storedBroken,
                                        qint64 signatureAtStart)
{
    if (m_library.currentLibraryPath() != libraryPath)
        return;
    m_links.setMissingFileIds(result.missing);
    if (result.unreachable != m_links.unreachableSymlinkIds()) {
        m_selection.refreshMultiSelectionDragState(m_selection.selectedFiles(), result.unreachable);
        m_links.setUnreachableSymlinkIds(result.unreachable);
    }
    m_links.setUnmountedVolumeSymlinkIds(result.unmounted);
    const QSet<QString> unmounted = uuidTexts(result.unmounted);
    const QSet<QString> broken = uuidTexts(result.broken);
    if (unmounted == storedUnmounted && broken == storedBroken && result.existenceCorrections.isEmpty())
        return;
    std::optional<StoredLibraryData> held = m_services.libraryStore.libraryData(libraryPath);
    if (!held)
        return;
    // The marks were computed from the lists loaded then: a record whose
    // lists changed meanwhile (a relink, a new analysis) is not theirs.
    if (Page3Library::mediaSignature(*held) != signatureAtStart)
        return;
    StoredLibraryData record = *held;
    record.version = StoredLibraryData::kCurrentVersion;
    record.validSymlinkCount = result.validCount;
    record.resolutionSummary = result.summary;
    record.brokenSymlinkIds = broken;
    record.unmountedVolumeSymlinkIds = unmounted;
    QHash<QString, QString> names;
    for (auto it = result.names.constBegin(); it != result.names.constEnd(); ++it)
        names.insert(json::uuidText(it.key()), it.value());
    record.unmountedVolumeNames = names;
    if (!result.existenceCorrections.isEmpty()) {
        QHash<QString, FileExistenceState> map = record.fileExistenceMap.value_or(QHash<QString, FileExistenceState>());
        for (auto it = result.existenceCorrections.constBegin(); it != result.existenceCorrections.constEnd(); ++it)
            map.insert(it.key(), it.value());
        record.fileExistenceMap = map;
    }
    m_services.libraryStore.saveLibraryData(libraryPath, record);
    emit m_services.eventBus.storageUpdated(StorageUpdateEvent{libraryPath, record, StorageUpdateSource::page3Self});
}

} // namespace rc
