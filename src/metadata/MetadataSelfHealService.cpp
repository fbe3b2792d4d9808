#include "metadata/MetadataSelfHealService.h"

#include "core/StandardizedPath.h"
#include "metadata/SelfHealSweep.h"
#include "platform/VolumeInfo.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/GlobalFileMetadataCache.h"
#include "storage/MediaFolderRegistryView.h"

#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

namespace rc {

namespace {

QThreadPool &listingPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool; // lives for the process: listings may still run at exit
        p->setMaxThreadCount(sweepWidth());
        return p;
    }();
    return *pool;
}

// The record at `index` when it is still the one the target was made from,
// else the one with the target's id, else none.
qsizetype findRecord(const QList<FCPMediaFile> &files, const LibraryHealTarget &target,
                     const std::function<QString(const FCPMediaFile &)> &pathOf)
{
    const auto fits = [&](const FCPMediaFile &file) { return file.id == target.id && pathOf(file) == target.url; };
    if (target.index < files.size() && fits(files[target.index]))
        return target.index;
    for (qsizetype i = 0; i < files.size(); ++i)
        if (fits(files[i]))
            return i;
    return -1;
}

} // namespace

MetadataSelfHealService &MetadataSelfHealService::shared()
{
    static MetadataSelfHealService service(
        Stores{FCPLibraryStorageManager::shared(), GlobalFileMetadataCache::shared(), Clock::system()}, Options());
    return service;
}

MetadataSelfHealService::MetadataSelfHealService(Stores stores, Options options, QObject *parent)
    : QObject(parent),
      m_libraries(&stores.libraries),
      m_cache(&stores.cache),
      m_clock(stores.clock),
      m_volumesFolder(options.volumesFolder)
{
    setNeighbours(std::move(options.neighbours));
}

MetadataSelfHealService::~MetadataSelfHealService() = default;

void MetadataSelfHealService::setNeighbours(Neighbours neighbours)
{
    if (!neighbours.mediaFolders)
        neighbours.mediaFolders = [] {
            MediaFolderRegistryView *registry = mediaFolderRegistryView();
            return registry ? registry->folders() : QList<MediaFolder>();
        };
    if (!neighbours.applyHealedSizes)
        neighbours.applyHealedSizes = [](const QList<HealedSize> &) {};
    if (!neighbours.flushDuplicates)
        neighbours.flushDuplicates = [] {};
    if (!neighbours.isFirstPaintActive)
        neighbours.isFirstPaintActive = [] { return false; };
    m_neighbours = std::move(neighbours);
}

void MetadataSelfHealService::scheduleHeal(const QString &reason)
{
    Q_UNUSED(reason)
    if (m_running)
        return;
    m_running = true;
    runPass(std::nullopt, true); // detached; clears m_running at its end
}

void MetadataSelfHealService::scheduleHealAfterMount(const QString &volumeURL)
{
    if (m_running)
        return;
    m_running = true;
    runPass(standardizedPath(volumeURL), false);
}

SelfHealScope MetadataSelfHealService::scopeFor(const std::optional<QString> &pathFilter) const
{
    const QString volumes = m_volumesFolder.isEmpty() ? platform::volumeInfo().volumesFolder() : m_volumesFolder;
    return SelfHealScope{pathFilter, mountedVolumeRoots(volumes), volumes};
}

QCoro::Task<> MetadataSelfHealService::runPass(std::optional<QString> pathFilter, bool launch)
{
    QPointer<MetadataSelfHealService> self(this);
    if (launch) {
        QCoro::Task<bool> delay = m_clock.sleep(launchDelay);
        co_await delay;
        if (!self)
            co_return;
    }
    QCoro::Task<> folders = healMediaFolderFiles(scopeFor(pathFilter));
    co_await folders;
    if (!self)
        co_return;
    QCoro::Task<> libraries = healLibraryRecords(scopeFor(pathFilter));
    co_await libraries;
    if (!self)
        co_return;
    m_cache->flush();
    m_neighbours.flushDuplicates();
    m_running = false;
    emit passFinished();
}

QCoro::Task<> MetadataSelfHealService::healMediaFolderFiles(SelfHealScope scope)
{
    QPointer<MetadataSelfHealService> self(this);
    const QStringList targets = mediaFolderTargets(m_neighbours.mediaFolders(), scope);
    if (targets.isEmpty())
        co_return;
    QCoro::Task<QList<HealedSize>> healing = healFiles(targets);
    const QList<HealedSize> healed = co_await healing;
    if (self && !healed.isEmpty())
        m_neighbours.applyHealedSizes(healed);
}

QCoro::Task<> MetadataSelfHealService::healLibraryRecords(SelfHealScope scope)
{
    QPointer<MetadataSelfHealService> self(this);
    const FCPLibraryStorageManager::Records snapshot = m_libraries->allLibraryData();
    for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it) {
        QCoro::Task<> gate = waitForFirstPaint();
        co_await gate;
        if (!self)
            co_return;
        const QList<LibraryHealTarget> originals = originalFileTargets(it.value(), scope);
        const QList<LibraryHealTarget> links = symlinkTargets(it.value(), scope);
        if (originals.isEmpty() && links.isEmpty())
            continue;
        QStringList originalPaths, linkPaths;
        for (const LibraryHealTarget &t : originals)
            originalPaths.append(t.url);
        for (const LibraryHealTarget &t : links)
            linkPaths.append(t.url);
        QCoro::Task<QList<HealedSize>> healingOriginals = healFiles(originalPaths);
        const QList<HealedSize> healedOriginals = co_await healingOriginals;
        QCoro::Task<QList<HealedSize>> healingLinks = healFiles(linkPaths);
        const QList<HealedSize> healedLinks = co_await healingLinks;
        if (!self)
            co_return;
        writeBack(it.key(), originals, links, healedOriginals, healedLinks);
    }
}

void MetadataSelfHealService::writeBack(const QString &libraryKey, const QList<LibraryHealTarget> &originals,
                                        const QList<LibraryHealTarget> &links, const QList<HealedSize> &healedOriginals,
                                        const QList<HealedSize> &healedLinks)
{
    QHash<QString, HealedSize> byPath;
    for (const HealedSize &h : healedOriginals)
        byPath.insert(h.url, h);
    for (const HealedSize &h : healedLinks)
        byPath.insert(h.url, h);
    if (byPath.isEmpty())
        return;
    // The record as it stands now: the pass waited between its snapshot and
    // here, and the library may have been saved (or removed) meanwhile.
    std::optional<StoredLibraryData> current = m_libraries->libraryData(libraryKey);
    if (!current)
        return;
    bool replaced = false;
    if (current->originalFiles) {
        QList<FCPMediaFile> &files = *current->originalFiles;
        for (const LibraryHealTarget &target : originals) {
            const auto healed = byPath.constFind(target.url);
            const qsizetype at = findRecord(files, target, [](const FCPMediaFile &f) { return f.url; });
            if (healed == byPath.cend() || at < 0)
                continue;
            files[at] = files[at].withUpdatedSize(healed->sizeBytes, healed->modDate);
            replaced = true;
        }
    }
    if (current->symbolicLinkFiles) {
        QList<FCPMediaFile> &files = *current->symbolicLinkFiles;
        for (const LibraryHealTarget &target : links) {
            const auto healed = byPath.constFind(target.url);
            const qsizetype at =
                findRecord(files, target, [](const FCPMediaFile &f) { return f.symlinkTarget.value_or(QString()); });
            if (healed == byPath.cend() || at < 0)
                continue;
            // A link record keeps its own date; only the target's size is taken.
            files[at] = files[at].withUpdatedSize(healed->sizeBytes);
            replaced = true;
        }
    }
    if (!replaced)
        return;
    current->version = StoredLibraryData::kCurrentVersion;
    if (!current->originalFiles)
        current->originalFiles = QList<FCPMediaFile>();
    if (!current->symbolicLinkFiles)
        current->symbolicLinkFiles = QList<FCPMediaFile>();
    m_libraries->saveLibraryData(libraryKey, *current);

    m_cache->beginBatchProcessing();
    for (const QList<HealedSize> *list : {&healedOriginals, &healedLinks}) {
        for (const HealedSize &h : *list) {
            // A record that already describes the file as listed keeps its
            // metadata; a size-only record would throw it away.
            const auto existing = GlobalFileMetadataCache::lookupRecord(standardizedPath(h.url));
            if (existing && existing->metadata && existing->matchesFile(h.sizeBytes, h.modDate))
                continue;
            m_cache->storeMetadata(h.url, h.sizeBytes, h.modDate, std::nullopt);
        }
    }
    m_cache->endBatchProcessing();
}

QCoro::Task<QList<HealedSize>> MetadataSelfHealService::healFiles(QStringList paths)
{
    QList<HealedSize> result;
    if (paths.isEmpty())
        co_return result;
    QPointer<MetadataSelfHealService> self(this);
    QStringList pending = paths;
    int unproductive = 0;
    for (;;) {
        QCoro::Task<> gate = waitForFirstPaint();
        co_await gate;
        QCoro::Task<QList<HealedSize>> sweeping = healSweep(pending);
        const QList<HealedSize> healed = co_await sweeping;
        if (!self)
            co_return result;
        if (healed.isEmpty()) {
            QCoro::Task<bool> pause = m_clock.sleep(unproductiveSweepPause);
            co_await pause;
            if (!self || ++unproductive >= maxUnproductiveSweeps)
                co_return result;
            continue;
        }
        result.append(healed);
        QSet<QString> repaired;
        for (const HealedSize &h : healed)
            repaired.insert(standardizedPath(h.url));
        pending.removeIf([&](const QString &path) { return repaired.contains(standardizedPath(path)); });
        unproductive = 0;
        if (pending.isEmpty())
            co_return result;
    }
}

QCoro::Task<QList<HealedSize>> MetadataSelfHealService::healSweep(QStringList paths)
{
    const QList<std::pair<QString, QStringList>> groups = groupByParentFolder(paths);
    QList<QFuture<DirStat>> listings;
    listings.reserve(groups.size());
    for (const auto &[folder, wanted] : groups)
        listings.append(QtConcurrent::run(&listingPool(), [folder, wanted] { return healDirectory(folder, wanted); }));
    QList<HealedSize> healed;
    for (QFuture<DirStat> &listing : listings) {
        const DirStat stat = co_await listing;
        healed.append(stat.healed);
    }
    co_return healed;
}

QCoro::Task<> MetadataSelfHealService::waitForFirstPaint()
{
    QPointer<MetadataSelfHealService> self(this);
    for (int polls = 0; self && polls < maxFirstPaintPolls && m_neighbours.isFirstPaintActive(); ++polls) {
        QCoro::Task<bool> pause = m_clock.sleep(firstPaintPoll);
        co_await pause;
    }
}

} // namespace rc
