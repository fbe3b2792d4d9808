#pragma once

#include "core/LatestPerKey.h"
#include "core/TaskSlot.h"
#include "model/FCPMediaFile.h"
#include "model/Page3PreprocessSnapshot.h"
#include "pages/management/Page3FileSizeStore.h"
#include "pages/management/Page3Types.h"
#include "storage/FileExistenceState.h"
#include "storage/StorageUpdateEvent.h"
#include "storage/StoredLibraryData.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace rc {

class Clock;
class FCPLibraryStorageManager;
class FirstPaintGate;
class LibraryEventBus;
class Page3Assignment;
class Page3DisplayList;
class Page3EmbedQueue;
class Page3Library;
class Page3LinkHydration;
class Page3LinkStates;
class Page3Selection;
class Page3SnapshotStorageManager;
class SymlinkSizeLoader;
class Throttler;

// Choosing a library shows its media: its record is read, then its lists
// come from its page 3 snapshot when that was made from the same lists, else
// from preprocessing the record off the main thread; the rows are shown and
// the first paint measured; the work the first paint does not need (the
// embed queue, the link sizes, the link re-check) waits 150 ms. A record
// another part saved for the shown library loads again. Results of an
// outrun load are dropped by the load generation. GUI thread.
class Page3LoadPipeline : public QObject
{
    Q_OBJECT
public:
    struct Services {
        Clock &clock;
        LibraryEventBus &eventBus;
        FCPLibraryStorageManager &libraryStore;
        Page3SnapshotStorageManager &page3Snapshots;
        SymlinkSizeLoader &sizeLoader;
        FirstPaintGate &firstPaintGate;
    };
    struct Parts {
        Page3Library &library;
        Page3LinkStates &links;
        Page3DisplayList &displayList;
        Page3Selection &selection;
        Page3Assignment &assignment;
        Page3LinkHydration &linkHydration;
        Page3EmbedQueue &embedQueue;
    };

    static constexpr std::chrono::milliseconds kStorageUpdateThrottle{500};
    static constexpr std::chrono::milliseconds kPostFirstPaintDelay{150};
    static constexpr double kSlowFirstPaintMs = 200;

    Page3LoadPipeline(Services services, Parts parts, QObject *parent = nullptr);
    ~Page3LoadPipeline() override;

    // Selects the library when it is another one; selectLibrary loads it
    // again either way.
    void setSelectedLibraryURL(std::optional<QString> url);
    // After the monitored folders changed: the selected library stays while
    // `isMonitored` still counts it among them; else none is selected.
    void dropSelectionUnlessMonitored(const std::function<bool(const QString &)> &isMonitored);
    void selectLibrary(std::optional<QString> libraryURL);
    void handleStorageUpdate(const StorageUpdateEvent &event);
    void loadStoredData(const StoredLibraryData &record, bool skipSnapshot);
    // The running load, and the work after its first paint, stop.
    void cancelLoad();
    void cancelDeferredWork();

    const std::optional<QString> &inFlightPreprocessLibraryPath() const { return m_inFlightPreprocessLibraryPath; }
    const std::optional<qint64> &lastProcessedMediaSignature() const { return m_lastProcessedMediaSignature; }
    const std::optional<qint64> &firstPaintGateToken() const { return m_firstPaintGateToken; }
    // The last first paint's milliseconds, as the slow-paint line measures
    // them; none from a selection until its first paint.
    const std::optional<qint64> &lastFirstPaintMs() const { return m_lastFirstPaintMs; }
    Page3FileSizeStore &fileSizeStore() { return m_fileSizeStore; }

    // The first classification of the links, from the record's broken ids
    // and the mount table; off the main thread.
    static Page3LinkClassification classifyLinks(const QList<FCPMediaFile> &files, const StoredLibraryData &record);

signals:
    // A marker for tests and views: the load of the library is shown (or
    // the library has no record).
    void loadApplied(const QString &libraryPath);

private:
    void deliverStorageUpdates();
    QCoro::Task<> runSelection(QString libraryURL, quint64 generation);
    QCoro::Task<> runLoad(StoredLibraryData record, QString libraryPath, bool skipSnapshot, CancellationToken task,
                          quint64 generation, qint64 signature);
    // Starts the preprocessing on the pool and returns; its result is
    // applied only while `generation` is still the latest load's.
    void preprocessStoredData(const StoredLibraryData &record, quint64 generation);
    void applyPreprocessResult(const Page3LoadedLists &loaded, const StoredLibraryData &record);
    void applyLoad(const Page3PreprocessSnapshot &lists, const Page3LinkClassification &links,
                   const StoredLibraryData &record);
    void applyLinkClassification(const Page3LinkClassification &links);
    void rebuildDisplayAfterLoad();
    void recordFirstPaint(const QString &libraryName, qsizetype fileCount, qint64 startMs);
    void startPostFirstPaintHydration(const QList<FCPMediaFile> &files, const StoredLibraryData &record,
                                      const QString &libraryPath);
    QCoro::Task<> runPostFirstPaintHydration(QList<FCPMediaFile> files,
                                             std::optional<QHash<QString, FileExistenceState>> existence,
                                             QSet<QString> broken, QSet<QString> unmounted, QString libraryPath,
                                             qint64 signature, CancellationToken task);
    void refreshSizesAfterFirstPaint(const QString &libraryPath, const QList<FCPMediaFile> &files);
    void clearInFlightPreprocess(const QString &libraryPath);
    void endFirstPaintGate(const QString &reason);
    void clearMediaLists();

    Services m_services;
    Parts m_parts;
    std::optional<QString> m_inFlightPreprocessLibraryPath;
    std::optional<qint64> m_lastProcessedMediaSignature;
    std::optional<qint64> m_firstPaintGateToken;
    std::optional<qint64> m_lastFirstPaintMs;
    // Counts the loads: a preprocessing result of an older load is dropped.
    quint64 m_loadGeneration = 0;
    quint64 m_selectionGeneration = 0;
    TaskSlot m_loadStoredDataTask;
    TaskSlot m_postFirstPaintHydrationTask;
    Page3FileSizeStore m_fileSizeStore;
    // Storage updates of one throttle window: a burst about several
    // libraries keeps the selected one's.
    LatestPerKey<StorageUpdateEvent> m_pendingStorageUpdates;
    std::unique_ptr<Throttler> m_storageUpdateThrottle;
};

} // namespace rc
