#pragma once

#include "mediafolders/FolderStructurePieces.h"
#include "model/CachedMediaFolderStructure.h"
#include "storage/SerialFileWriter.h"

#include <QDateTime>
#include <QPromise>
#include <QHash>
#include <QList>
#include <QObject>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace rc {

class StructurePiecesAhead;

// The tree each registered media folder's last scan produced, one
// CachedMediaFolderStructure per folder in "folder_structures/<ID>.json" (a
// large one with its pieces in "<ID>.pieces/", so that a save rewrites only
// the pieces that changed: FolderStructurePieces.h), listed in
// "folder_structure_index.json", with every structure read or
// saved kept in memory. The legacy single file
// "media_folder_structure_storage.json" is converted once into this layout
// (and read directly when the folder is missing); nothing writes it.
//
// Main thread: every operation is called there and the memory cache changes
// only there. Writes and removals go to one serial background queue, so jobs
// on the same file take effect in the order they were asked for (a later
// index never loses to an earlier one, a removal is never undone by an
// earlier write). The background load reads on the shared pool; the
// synchronous loads read on the calling thread.
class MediaFolderStructureStorageManager : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kLegacyStorageFileName = "media_folder_structure_storage.json";
    static constexpr const char *kStructuresDirName = "folder_structures";
    static constexpr const char *kIndexFileName = "folder_structure_index.json";

    static MediaFolderStructureStorageManager &shared();

    explicit MediaFolderStructureStorageManager(QObject *parent = nullptr);
    ~MediaFolderStructureStorageManager() override;
    Q_DISABLE_COPY_MOVE(MediaFolderStructureStorageManager)

    // Made on demand (unless the factory reset has begun); a failure to make
    // it is ignored and the path given all the same.
    QString structuresDirectory() const;
    QString structureFilePath(const QUuid &folderId) const;
    QString indexFilePath() const;
    QString legacyFilePath() const;

    // Converts the legacy file if there is one, then reads the listed
    // folders (none: those of the index) concurrently and caches them. A
    // structure saved or deleted while the load ran is left as it is then.
    // Each file is read once: a folder held already (read, saved or deleted
    // since the store began) is not read again, and one another load is
    // reading is waited for.
    QCoro::Task<> loadAllInBackground(std::optional<QList<QUuid>> folderIds = std::nullopt);
    // Caches the structure and writes its file and the index in the
    // background. Nothing at all once the factory reset has begun.
    // `ahead`: the pieces written while the folder's walk ran, finished in
    // the write and taken where they fit (StructurePiecesAhead.h).
    void save(const QUuid &folderId, const CachedMediaFolderStructure &structure,
              std::shared_ptr<StructurePiecesAhead> ahead = nullptr);
    // The pieces written ahead of a save that does not come: once they are
    // finished, those files they wrote that no record of the folder names
    // go, after the jobs asked for so far.
    void discardPiecesAhead(const QUuid &folderId, std::shared_ptr<StructurePiecesAhead> ahead);
    // From memory, else from the folder's own file (then cached); loads
    // everything synchronously first when nothing was loaded yet.
    std::optional<CachedMediaFolderStructure> loadStructure(const QUuid &folderId);
    void deleteStructure(const QUuid &folderId);
    // Empties the cache for good (it counts as loaded) and removes the
    // directory, the index and the legacy file in the background.
    void deleteAll();
    // Waits, on any thread, until the removals and writes asked for so far
    // have ended (the cache deletion reports only then).
    void waitForFileJobs() { m_fileJobs.waitForIdle(); }
    // Finishes once the removals and writes asked for so far have ended.
    QFuture<void> fileJobsDone();
    // From memory only, after a synchronous load when nothing was loaded yet.
    std::optional<QDateTime> lastScanDate(const QUuid &folderId);

    void writeStructureFile(const QUuid &folderId, const CachedMediaFolderStructure &structure,
                            std::shared_ptr<StructurePiecesAhead> ahead = nullptr);
    void saveIndex();
    // Reads every structure file (without the directory, the legacy file)
    // into the cache, on this thread; the first unreadable file ends the pass.
    void loadSynchronously();
    QCoro::Task<> migrateLegacyStorage();
    void loadLegacySynchronously();

    const QHash<QUuid, CachedMediaFolderStructure> &memoryStorage() const { return m_memoryStorage; }
    bool hasLoadedFromDisk() const { return m_hasLoadedFromDisk; }
    bool factoryResetInProgress() const { return m_factoryResetInProgress; }
    // The factory reset's three steps on this store, in order: no more
    // writes, an empty cache, not loaded.
    void prepareForFactoryReset();

    // Waits until every file job asked for so far has ended (tests, shutdown).
    void waitForPendingWrites();

private:
    // Whether `folderId` was saved or deleted (or the cache emptied) since
    // `stamp` was taken: then a load that started before leaves it alone.
    bool changedSince(const QUuid &folderId, quint64 stamp) const;
    void noteChange(const QUuid &folderId);
    void noteChangeOfAll();

    QHash<QUuid, CachedMediaFolderStructure> m_memoryStorage;
    // The folders a background load is reading, with the promise of its end.
    class LoadClaim;
    QHash<QUuid, std::shared_ptr<QPromise<void>>> m_loadsUnderWay;
    bool m_hasLoadedFromDisk = false;
    bool m_factoryResetInProgress = false;
    quint64 m_changeCounter = 0;
    QHash<QUuid, quint64> m_lastChange;
    quint64 m_lastChangeOfAll = 0;
    // Per folder, what its record on disk names of its pieces, so that a
    // save encodes only the pieces that changed. Touched only by the file
    // jobs (one after another); a load tells it through a job of its own.
    using StoredPiecesByFolder = QHash<QUuid, structurefiles::StoredPieces>;
    std::shared_ptr<StoredPiecesByFolder> m_storedPieces = std::make_shared<StoredPiecesByFolder>();
    void noteStoredPieces(const QUuid &folderId, structurefiles::StoredPieces pieces);
    SerialFileWriter m_fileJobs;
};

} // namespace rc
