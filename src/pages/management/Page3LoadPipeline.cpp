// Choosing a library shows its media: from its page 3 snapshot when that was
// made from the same lists, else by preprocessing its record off the main
// thread; the work the first paint does not need waits 150 ms.
#include "pages/management/Page3ViewModel.h"

#include "appservices/AppPreferences.h"
#include "bootstrap/FirstPaintGates.h"
#include "core/Localizable.h"
#include "core/Log.h"
#include "fileops/SymlinkSizeLoader.h"
#include "pages/libraries/Page3SnapshotBuilder.h"
#include "platform/WhenFinished.h"
#include "storage/FCPLibraryStorageManager.h"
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

void Page3ViewModel::selectLibrary(std::optional<QString> libraryURL)
{
    if (m_library.setSelectedLibraryURL(libraryURL))
        m_assignment.dropAssignmentsOfTheLibraryLeft();
    cancelTask(m_loadStoredDataTask);
    cancelTask(m_postFirstPaintHydrationTask);
    m_lastFirstPaintMs.reset();
    // Results still on their way belong to the library left behind.
    ++m_loadGeneration;
    const quint64 selection = ++m_selectionGeneration;
    if (!libraryURL) {
        clearMediaLists();
        m_library.forgetCurrentLibraryPath();
        m_library.setStoredData(std::nullopt);
        m_library.setLoading(false);
        return;
    }
    m_library.setLoading(true);
    m_firstPaintGateToken =
        m_services.firstPaintGate.activate(page3LoadReason(*libraryURL), Page3FirstPaintGate::kLibraryLoadDuration);
    runSelection(*libraryURL, selection); // detached; the generation drops it when outrun
}

QCoro::Task<> Page3ViewModel::runSelection(QString libraryURL, quint64 selection)
{
    QPointer<Page3ViewModel> self(this);
    std::optional<StoredLibraryData> record = co_await m_services.libraryStore.libraryDataAsync(libraryURL);
    if (!self || selection != m_selectionGeneration || m_library.selectedLibraryURL() != libraryURL)
        co_return;
    m_library.setStoredData(record);
    m_selection.setSelectedFiles({});
    m_selection.forgetLastSelectedFile();
    if (!record) {
        clearMediaLists();
        m_library.forgetCurrentLibraryPath();
        m_library.setLoading(false);
        endFirstPaintGate(QStringLiteral("Page3 no stored data"));
        emit loadApplied(libraryURL);
        co_return;
    }
    loadStoredData(*record, false);
}

void Page3ViewModel::handleStorageUpdate(const StorageUpdateEvent &event)
{
    if (!m_library.storedData() || event.key != m_library.storedData()->info.url)
        return;
    if (m_lastProcessedMediaSignature && Page3Library::mediaSignature(event.data) == *m_lastProcessedMediaSignature)
        return;
    m_library.setStoredData(event.data);
    loadStoredData(event.data, false);
}

void Page3ViewModel::loadStoredData(const StoredLibraryData &record, bool skipSnapshot)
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

QCoro::Task<> Page3ViewModel::runLoad(StoredLibraryData record, QString libraryPath, bool skipSnapshot,
                                      CancellationToken task, quint64 generation, qint64 signature)
{
    QPointer<Page3ViewModel> self(this);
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
                    applySnapshot(*snapshot, links, record);
            } else {
                preprocessStoredData(record, generation);
            }
        }
    } else if (!task.isCancelled()) {
        preprocessStoredData(record, generation);
    }
    clearInFlightPreprocess(libraryPath);
}

void Page3ViewModel::preprocessStoredData(const StoredLibraryData &record, quint64 generation)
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

void Page3ViewModel::applySnapshot(const Page3PreprocessSnapshot &snapshot, const Page3LinkClassification &links,
                                   const StoredLibraryData &record)
{
    applyLoad(snapshot, links, record);
}

void Page3ViewModel::applyPreprocessResult(const Page3LoadedLists &loaded, const StoredLibraryData &record)
{
    applyLoad(loaded.lists, loaded.links, record);
    // The store skips it itself during a factory reset.
    m_services.page3Snapshots.saveSnapshot(record.info.url, loaded.lists);
}

void Page3ViewModel::applyLoad(const Page3PreprocessSnapshot &lists, const Page3LinkClassification &links,
                               const StoredLibraryData &record)
{
    const QString libraryPath = record.info.url;
    m_library.setLists(lists, libraryPath);
    applyLinkClassification(links);
    rebuildDisplayAfterLoad();
    m_library.setLoading(false);
    startPostFirstPaintHydration(m_library.flatFiles(), record, libraryPath);
    emit loadApplied(libraryPath);
}

Page3LinkClassification Page3ViewModel::classifyLinks(const QList<FCPMediaFile> &files,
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

void Page3ViewModel::applyLinkClassification(const Page3LinkClassification &links)
{
    m_linkStates.setMissingFileIds({});
    m_selection.refreshMultiSelectionDragState(m_selection.selectedFiles(), links.unreachable);
    m_linkStates.setUnreachableSymlinkIds(links.unreachable);
    m_linkStates.setUnmountedVolumeSymlinkIds(links.unmounted);
}

void Page3ViewModel::rebuildDisplayAfterLoad()
{
    m_selection.keepSelectionOfLoadedFiles();

    Page3DisplaySnapshot next = m_displayList.displaySnapshotFor(m_displayList.displaySnapshot());
    const qint64 startMs = m_services.clock.monotonicMs();
    m_displayList.publishDisplaySnapshot(std::move(next));
    m_displayList.refreshVisibleFileOrder();
    // The next turn of the event loop comes once the views have laid out the
    // new rows: the time until then is the first paint's.
    const QString name = m_library.selectedLibraryURL() ? lastComponent(*m_library.selectedLibraryURL()) : QStringLiteral("?");
    const qsizetype count = m_library.flatFiles().size();
    QPointer<Page3ViewModel> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, name, count, startMs] {
            if (self)
                self->recordFirstPaint(name, count, startMs);
        },
        Qt::QueuedConnection);
}

void Page3ViewModel::recordFirstPaint(const QString &libraryName, qsizetype fileCount, qint64 startMs)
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
    QPointer<Page3ViewModel> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                self->endFirstPaintGate(QStringLiteral("Page3 first paint measured"));
        },
        Qt::QueuedConnection);
}

void Page3ViewModel::startPostFirstPaintHydration(const QList<FCPMediaFile> &files, const StoredLibraryData &record,
                                                  const QString &libraryPath)
{
    CancellationToken task;
    replaceTask(m_postFirstPaintHydrationTask, task);
    runPostFirstPaintHydration(files, record.fileExistenceMap, record.brokenSymlinkIds.value_or(QSet<QString>()),
                               record.unmountedVolumeSymlinkIds.value_or(QSet<QString>()), libraryPath,
                               Page3Library::mediaSignature(record), task); // detached; its token is the field's
}

QCoro::Task<> Page3ViewModel::runPostFirstPaintHydration(QList<FCPMediaFile> files,
                                                         std::optional<QHash<QString, FileExistenceState>> existence,
                                                         QSet<QString> broken, QSet<QString> unmounted,
                                                         QString libraryPath, qint64 signature, CancellationToken task)
{
    QPointer<Page3ViewModel> self(this);
    Clock &clock = m_services.clock;
    co_await clock.sleep(kPostFirstPaintDelay, task);
    if (!self || task.isCancelled())
        co_return;
    refreshSizesAfterFirstPaint(libraryPath, files);
    co_await m_linkHydration.hydrateLinkStates(std::move(files), std::move(existence), std::move(broken), std::move(unmounted),
                               libraryPath, signature, task);
}

void Page3ViewModel::refreshSizesAfterFirstPaint(const QString &libraryPath, const QList<FCPMediaFile> &files)
{
    if (m_library.currentLibraryPath() != libraryPath)
        return;
    m_embedQueue.refreshLibraryEmbedState();
    m_fileSizeStore.updateFiles(files);
}

void Page3ViewModel::clearInFlightPreprocess(const QString &libraryPath)
{
    QPointer<Page3ViewModel> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, libraryPath] {
            if (self && self->m_inFlightPreprocessLibraryPath == libraryPath)
                self->m_inFlightPreprocessLibraryPath.reset();
        },
        Qt::QueuedConnection);
}

void Page3ViewModel::endFirstPaintGate(const QString &reason)
{
    FirstPaintGate &gate = m_services.firstPaintGate;
    if (!m_firstPaintGateToken || *m_firstPaintGateToken == gate.token())
        gate.closeEarly(gate.token(), reason);
    m_firstPaintGateToken.reset();
}

void Page3ViewModel::clearMediaLists()
{
    m_library.clearLists();
    m_displayList.clearRows();
    m_selection.clearFileSelection();
    m_linkStates.setUnreachableSymlinkIds({});
    m_linkStates.setUnmountedVolumeSymlinkIds({});
    m_linkStates.setMissingFileIds({});
}

void Page3ViewModel::cancelBackgroundTasks()
{
    cancelTask(m_loadStoredDataTask);
    cancelTask(m_conflictScanTask);
    cancelTask(m_reanalyzeTask);
    // A waiting save is written now rather than dropped: the folder added
    // just before leaving the page would otherwise be lost at the next start.
    m_destinationFolders.flushDestinationsSave();
}

} // namespace rc
