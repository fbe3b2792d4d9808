// Choosing a library shows its media: from its page 3 snapshot when that was
// made from the same lists, else by preprocessing its record off the main
// thread; the work the first paint does not need waits 150 ms.
#include "pages/management/Page3LoadPipeline.h"

#include "core/Throttler.h"
#include "pages/management/Page3Assignment.h"
#include "pages/management/Page3DisplayList.h"
#include "pages/management/Page3EmbedQueue.h"
#include "pages/management/Page3Library.h"
#include "pages/management/Page3LinkHydration.h"
#include "pages/management/Page3LinkStates.h"
#include "pages/management/Page3Selection.h"

#include "bootstrap/FirstPaintGates.h"
#include "core/Clock.h"
#include "core/Localizable.h"
#include "core/Log.h"
#include "fileops/SymlinkSizeLoader.h"
#include "pages/management/Page3SnapshotBuilder.h"
#include "platform/WhenFinished.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/LibraryEventBus.h"
#include "storage/Page3SnapshotStorageManager.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace rc {
namespace {

QSet<QUuid> parsedIds(const std::optional<QSet<QString>> &texts)
{
    QSet<QUuid> ids;
    if (!texts)
        return ids;
    ids.reserve(texts->size());
    for (const QString &text : *texts) {
        const QUuid id = QUuid::fromString(text);
        if (!id.isNull())
            ids.insert(id);
    }
    return ids;
}

QList<FCPMediaFile> linksOf(const QList<FCPMediaFile> &files)
{
    QList<FCPMediaFile> links;
    for (const FCPMediaFile &file : files) {
        if (file.isSymlink)
            links.append(file);
    }
    return links;
}

QString lastComponent(const QString &path)
{
    const QString trimmed = path.endsWith(u'/') && path.size() > 1 ? path.chopped(1) : path;
    return trimmed.mid(trimmed.lastIndexOf(u'/') + 1);
}

} // namespace

Page3LoadPipeline::Page3LoadPipeline(Services services, Parts parts, QObject *parent)
    : QObject(parent),
      m_services(services),
      m_parts(parts),
      m_fileSizeStore(m_services.sizeLoader),
      m_storageUpdateThrottle(std::make_unique<Throttler>(
            kStorageUpdateThrottle, [this] { deliverStorageUpdates(); }, m_services.clock))
{
    connect(&m_services.eventBus, &LibraryEventBus::storageUpdated, this, [this](const StorageUpdateEvent &event) {
        if (event.source == StorageUpdateSource::page3Self)
            return;
        m_pendingStorageUpdates.keep(event);
        m_storageUpdateThrottle->trigger();
    });
}

Page3LoadPipeline::~Page3LoadPipeline() = default;

void Page3LoadPipeline::cancelLoad()
{
    cancelTask(m_loadStoredDataTask);
}

void Page3LoadPipeline::cancelDeferredWork()
{
    cancelTask(m_postFirstPaintHydrationTask);
}

void Page3LoadPipeline::setSelectedLibraryURL(std::optional<QString> url)
{
    if (!m_parts.library.setSelectedLibraryURL(url))
        return;
    m_parts.assignment.dropAssignmentsOfTheLibraryLeft();
    selectLibrary(std::move(url));
}

void Page3LoadPipeline::dropSelectionUnlessMonitored(const std::function<bool(const QString &)> &isMonitored)
{
    const std::optional<QString> selected = m_parts.library.selectedLibraryURL();
    if (selected && !isMonitored(*selected))
        setSelectedLibraryURL(std::nullopt);
}

void Page3LoadPipeline::deliverStorageUpdates()
{
    const QList<StorageUpdateEvent> events = m_pendingStorageUpdates.take();
    for (const StorageUpdateEvent &event : events)
        handleStorageUpdate(event);
}

void Page3LoadPipeline::selectLibrary(std::optional<QString> libraryURL)
{
    if (m_parts.library.setSelectedLibraryURL(libraryURL))
        m_parts.assignment.dropAssignmentsOfTheLibraryLeft();
    cancelTask(m_loadStoredDataTask);
    cancelTask(m_postFirstPaintHydrationTask);
    m_lastFirstPaintMs.reset();
    // Results still on their way belong to the library left behind.
    ++m_loadGeneration;
    const quint64 selection = ++m_selectionGeneration;
    if (!libraryURL) {
        clearMediaLists();
        m_parts.library.forgetCurrentLibraryPath();
        m_parts.library.setStoredData(std::nullopt);
        m_parts.library.setLoading(false);
        return;
    }
    m_parts.library.setLoading(true);
    m_firstPaintGateToken =
        m_services.firstPaintGate.activate(page3LoadReason(*libraryURL), Page3FirstPaintGate::kLibraryLoadDuration);
    runSelection(*libraryURL, selection); // detached; the generation drops it when outrun
}

QCoro::Task<> Page3LoadPipeline::runSelection(QString libraryURL, quint64 selection)
{
    QPointer<Page3LoadPipeline> self(this);
    std::optional<StoredLibraryData> record = co_await m_services.libraryStore.libraryDataAsync(libraryURL);
    if (!self || selection != m_selectionGeneration || m_parts.library.selectedLibraryURL() != libraryURL)
        co_return;
    m_parts.library.setStoredData(record);
    m_parts.selection.setSelectedFiles({});
    m_parts.selection.forgetLastSelectedFile();
    if (!record) {
        clearMediaLists();
        m_parts.library.forgetCurrentLibraryPath();
        m_parts.library.setLoading(false);
        endFirstPaintGate(QStringLiteral("Page3 no stored data"));
        emit loadApplied(libraryURL);
        co_return;
    }
    loadStoredData(*record, false);
}

void Page3LoadPipeline::handleStorageUpdate(const StorageUpdateEvent &event)
{
    if (!m_parts.library.storedData() || event.key != m_parts.library.storedData()->info.url)
        return;
    if (m_lastProcessedMediaSignature && Page3Library::mediaSignature(event.data) == *m_lastProcessedMediaSignature)
        return;
    m_parts.library.setStoredData(event.data);
    loadStoredData(event.data, false);
}

void Page3LoadPipeline::loadStoredData(const StoredLibraryData &record, bool skipSnapshot)
{
    const QString libraryPath = record.info.url;
    // A load of this library that is still reading covers this call; one
    // that was cancelled (the user chose another library meanwhile) no
    // longer does, or coming back to the library would never show it.
    if (m_inFlightPreprocessLibraryPath == libraryPath && m_loadStoredDataTask
        && !m_loadStoredDataTask->isCancelled())
        return;
    const qint64 signature = Page3Library::mediaSignature(record);
    m_lastProcessedMediaSignature = signature;
    cancelTask(m_postFirstPaintHydrationTask);
    m_services.sizeLoader.cancelLoading();
    m_inFlightPreprocessLibraryPath = libraryPath;
    CancellationToken task;
    replaceTask(m_loadStoredDataTask, task);
    const quint64 generation = ++m_loadGeneration;
    runLoad(record, libraryPath, skipSnapshot, task, generation, signature); // detached; its token is the task's
}

QCoro::Task<> Page3LoadPipeline::runLoad(StoredLibraryData record, QString libraryPath, bool skipSnapshot,
                                      CancellationToken task, quint64 generation, qint64 signature)
{
    QPointer<Page3LoadPipeline> self(this);
    if (!skipSnapshot) {
        std::optional<Page3PreprocessSnapshot> snapshot = co_await m_services.page3Snapshots.loadSnapshot(libraryPath);
        if (!self)
            co_return;
        if (!task.isCancelled()) {
            // A snapshot made from other lists (the record changed since, a
            // relink) would bring the old lists back: it is made again.
            if (snapshot && snapshot->mediaSignature == signature) {
                const QList<FCPMediaFile> files = snapshot->flatFiles;
                // Named, not a temporary of the co_await expression: GCC 12
                // destroys those twice.
                QFuture<Page3LinkClassification> classifying = QtConcurrent::run(&classifyLinks, files, record);
                const Page3LinkClassification links = co_await classifying;
                if (!self)
                    co_return;
                if (!task.isCancelled() && generation == m_loadGeneration)
                    applyLoad(*snapshot, links, record);
            } else {
                preprocessStoredData(record, generation);
            }
        }
    } else if (!task.isCancelled()) {
        preprocessStoredData(record, generation);
    }
    clearInFlightPreprocess(libraryPath);
}

void Page3LoadPipeline::preprocessStoredData(const StoredLibraryData &record, quint64 generation)
{
    const QString unknown = localized(QStringLiteral("unknown_event"));
    QFuture<Page3LoadedLists> work = QtConcurrent::run([record, unknown] {
        Page3LoadedLists loaded;
        loaded.lists = makePage3PreprocessSnapshot(record.originalFiles.value_or(QList<FCPMediaFile>()),
                                                   record.symbolicLinkFiles.value_or(QList<FCPMediaFile>()),
                                                   record.info.events, record.info.name, unknown);
        loaded.links = classifyLinks(loaded.lists.flatFiles, record);
        return loaded;
    });
    platform::whenFinished(work, this, [this, record, generation](const Page3LoadedLists &loaded) {
        // A later load (another library, or a newer record of this one) has
        // its own result coming: this one must not replace its lists.
        if (generation != m_loadGeneration)
            return;
        applyPreprocessResult(loaded, record);
    });
}

void Page3LoadPipeline::applyPreprocessResult(const Page3LoadedLists &loaded, const StoredLibraryData &record)
{
    applyLoad(loaded.lists, loaded.links, record);
    // The store skips it itself during a factory reset.
    m_services.page3Snapshots.saveSnapshot(record.info.url, loaded.lists);
}

void Page3LoadPipeline::applyLoad(const Page3PreprocessSnapshot &lists, const Page3LinkClassification &links,
                               const StoredLibraryData &record)
{
    const QString libraryPath = record.info.url;
    m_parts.library.setLists(lists, libraryPath);
    applyLinkClassification(links);
    rebuildDisplayAfterLoad();
    m_parts.library.setLoading(false);
    startPostFirstPaintHydration(m_parts.library.flatFiles(), record, libraryPath);
    emit loadApplied(libraryPath);
}

Page3LinkClassification Page3LoadPipeline::classifyLinks(const QList<FCPMediaFile> &files,
                                                      const StoredLibraryData &record)
{
    Page3LinkClassification result;
    const QList<FCPMediaFile> links = linksOf(files);
    if (links.isEmpty())
        return result;
    result.hasLinks = true;
    const LinkResolutionResult states =
        LibrarySymlinkResolution::quickResolveLinkStates(links, parsedIds(record.brokenSymlinkIds));
    result.unmounted = LibrarySymlinkResolution::unmountedLinkIds(states.stateById);
    result.unreachable = result.unmounted;
    result.unreachable.unite(LibrarySymlinkResolution::brokenLinkIds(states.stateById));
    return result;
}

void Page3LoadPipeline::applyLinkClassification(const Page3LinkClassification &links)
{
    m_parts.links.setMissingFileIds({});
    m_parts.selection.refreshMultiSelectionDragState(m_parts.selection.selectedFiles(), links.unreachable);
    m_parts.links.setUnreachableSymlinkIds(links.unreachable);
    m_parts.links.setUnmountedVolumeSymlinkIds(links.unmounted);
}

void Page3LoadPipeline::rebuildDisplayAfterLoad()
{
    m_parts.selection.keepSelectionOfLoadedFiles();

    Page3DisplaySnapshot next = m_parts.displayList.displaySnapshotFor(m_parts.displayList.displaySnapshot());
    const qint64 startMs = m_services.clock.monotonicMs();
    m_parts.displayList.publishDisplaySnapshot(std::move(next));
    m_parts.displayList.refreshVisibleFileOrder();
    // The next turn of the event loop comes once the views have laid out the
    // new rows: the time until then is the first paint's.
    const QString name = m_parts.library.selectedLibraryURL() ? lastComponent(*m_parts.library.selectedLibraryURL())
                                                              : QStringLiteral("?");
    const qsizetype count = m_parts.library.flatFiles().size();
    QPointer<Page3LoadPipeline> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, name, count, startMs] {
            if (self)
                self->recordFirstPaint(name, count, startMs);
        },
        Qt::QueuedConnection);
}

void Page3LoadPipeline::recordFirstPaint(const QString &libraryName, qsizetype fileCount, qint64 startMs)
{
    const qint64 elapsed = m_services.clock.monotonicMs() - startMs;
    m_lastFirstPaintMs = elapsed;
    if (double(elapsed) > kSlowFirstPaintMs) {
        logLine(QStringLiteral("⚠️ [Page3-FirstPaint] %1ms — main-thread work above the 100 ms guideline "
                               "(library=%2, files=%3)")
                    .arg(elapsed)
                    .arg(libraryName)
                    .arg(fileCount));
    }
    QPointer<Page3LoadPipeline> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                self->endFirstPaintGate(QStringLiteral("Page3 first paint measured"));
        },
        Qt::QueuedConnection);
}

void Page3LoadPipeline::startPostFirstPaintHydration(const QList<FCPMediaFile> &files, const StoredLibraryData &record,
                                                  const QString &libraryPath)
{
    CancellationToken task;
    replaceTask(m_postFirstPaintHydrationTask, task);
    runPostFirstPaintHydration(files, record.fileExistenceMap, record.brokenSymlinkIds.value_or(QSet<QString>()),
                               record.unmountedVolumeSymlinkIds.value_or(QSet<QString>()), libraryPath,
                               Page3Library::mediaSignature(record), task); // detached; its token is the field's
}

QCoro::Task<> Page3LoadPipeline::runPostFirstPaintHydration(QList<FCPMediaFile> files,
                                                         std::optional<QHash<QString, FileExistenceState>> existence,
                                                         QSet<QString> broken, QSet<QString> unmounted,
                                                         QString libraryPath, qint64 signature, CancellationToken task)
{
    QPointer<Page3LoadPipeline> self(this);
    Clock &clock = m_services.clock;
    co_await clock.sleep(kPostFirstPaintDelay, task);
    if (!self || task.isCancelled())
        co_return;
    refreshSizesAfterFirstPaint(libraryPath, files);
    co_await m_parts.linkHydration.hydrateLinkStates(std::move(files), std::move(existence), std::move(broken),
                                                     std::move(unmounted), libraryPath, signature, task);
}

void Page3LoadPipeline::refreshSizesAfterFirstPaint(const QString &libraryPath, const QList<FCPMediaFile> &files)
{
    if (m_parts.library.currentLibraryPath() != libraryPath)
        return;
    m_parts.embedQueue.refreshLibraryEmbedState();
    m_fileSizeStore.updateFiles(files);
}

void Page3LoadPipeline::clearInFlightPreprocess(const QString &libraryPath)
{
    QPointer<Page3LoadPipeline> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, libraryPath] {
            if (self && self->m_inFlightPreprocessLibraryPath == libraryPath)
                self->m_inFlightPreprocessLibraryPath.reset();
        },
        Qt::QueuedConnection);
}

void Page3LoadPipeline::endFirstPaintGate(const QString &reason)
{
    FirstPaintGate &gate = m_services.firstPaintGate;
    if (!m_firstPaintGateToken || *m_firstPaintGateToken == gate.token())
        gate.closeEarly(gate.token(), reason);
    m_firstPaintGateToken.reset();
}

void Page3LoadPipeline::clearMediaLists()
{
    m_parts.library.clearLists();
    m_parts.displayList.clearRows();
    m_parts.selection.clearFileSelection();
    m_parts.links.setUnreachableSymlinkIds({});
    m_parts.links.setUnmountedVolumeSymlinkIds({});
    m_parts.links.setMissingFileIds({});
}

} // namespace rc
