#pragma once

#include "core/Clock.h"
#include "crossindex/FileDuplicationView.h"
#include "model/CompactDuplicationRecord.h"
#include "model/FileDuplicationInfo.h"
#include "storage/AwaitableFileWriter.h"
#include "usage/DuplicationRecords.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <memory>

#include <qcoro/qcorotask.h>

namespace rc {

class Debouncer;
class DuplicationUpdates;

// Every place a file of each identity (name without the copy suffix, and
// size) has been seen, kept in memory with a second-level cache and in
// "file_duplication_cache.json".
//
// Threads: the record and removal operations are called on the main thread
// and land on the update thread of DuplicationUpdates; saves run on the main
// thread, lookups on any thread. The records and their lock are
// DuplicationRecords.
//
// Writes: changes mark their keys and schedule one write 500 ms after the
// last of them, through one serial writer, which puts the records straight
// into the file off the main thread. A write that fails puts its keys back, so the next write
// (the next change, a flush, the termination) carries them. The termination
// flush writes whatever changed, an emptied map too: records deleted since
// the last write never come back at the next start.
//
// A batch that leaves too many records trims those seen in one place only
// (DuplicationUpdates).
class FileDuplicationTracker final : public QObject, public FileDuplicationView
{
    Q_OBJECT
public:
    static constexpr const char *kStorageFileName = "file_duplication_cache.json";
    static constexpr std::chrono::milliseconds kSaveDelay{500};

    using IdentifiedLocation = rc::IdentifiedLocation;
    using LocationRemoval = rc::LocationRemoval;
    // The key an identity's record is held under.
    static QString identityKey(const FileIdentity &identity);

    static FileDuplicationTracker &shared();

    // Reads no file; registers the termination flush and installs itself as
    // the index's view of the tracker while it lives.
    explicit FileDuplicationTracker(Clock &clock = Clock::system(), QObject *parent = nullptr);
    ~FileDuplicationTracker() override;
    Q_DISABLE_COPY_MOVE(FileDuplicationTracker)

    // ---- the store ---------------------------------------------------------------------------
    // Reads the file off the main thread. What was recorded or removed
    // before it finished is laid over what it read, so nothing recorded
    // during the start-up is lost.
    QCoro::Task<> loadAsync();
    void scheduleSave();
    void flushNow();
    // True when the file was written.
    QCoro::Task<bool> saveToDisk();
    void flushOnTerminate();
    void prepareForFactoryReset();
    void deleteStorageFile();

    // ---- records and removals (called on the main thread; DuplicationUpdates) ----------------
    void recordLocation(const FileIdentity &identity, const FileLocation &location);
    QCoro::Task<> recordLocations(const QList<IdentifiedLocation> &pairs);
    QCoro::Task<> removeIdentities(const QList<FileIdentity> &identities);
    QCoro::Task<> removeLocations(const QList<LocationRemoval> &items);
    // Every location at the folder's path or below "<path>/". The number of
    // locations removed.
    QCoro::Task<qsizetype> removeLocationsUnderFolder(const QString &folderPath);
    QCoro::Task<qsizetype> purgeInBundleLocations();
    void purgeInBundleLocationsIfNeeded();

    // ---- lookups (any thread; DuplicationRecords) ------------------------------------------
    QList<FileLocation> locationsForKey(const QString &name, qint64 sizeBytes) const
    {
        return m_records.locationsForKey(name, sizeBytes);
    }
    QList<QList<FileLocation>> locationsForIdentities(const QList<FileIdentity> &identities) const
    {
        return m_records.locationsForIdentities(identities);
    }
    QHash<QString, QList<FileLocation>> locationsForFiles(const QList<FileIdentityEntry> &files) const override
    {
        return m_records.locationsForFiles(files);
    }

    // ---- inspection -------------------------------------------------------------------------
    // Every record unpacked (tests; a large map costs its full size).
    QHash<QString, FileDuplicationInfo> duplications() const;
    qsizetype recordCount() const;
    QSet<QString> dirtyKeys() const;
    QSet<QString> deletedKeys() const;
    bool factoryResetInProgress() const { return m_factoryResetInProgress; }
    bool hasPendingSave() const;
    bool secondLevelContains(const QString &key) const { return m_records.secondLevel.contains(key); }
    QString storagePath() const { return m_writer.path(); }
    // Waits until every operation and write asked for so far has ended
    // (tests, shutdown).
    void waitForPendingWrites();
    // Blocks until every record and removal called so far has landed.
    void waitForUpdates();

private:
    using TakenChanges = DuplicationRecords::TakenChanges;
    SerialFileWriter::StreamEncoder encoderFor(QHash<QString, CompactDuplicationRecord> map) const;

    Clock &m_clock;
    DuplicationRecords m_records;
    bool m_factoryResetInProgress = false;
    QPointer<QObject> m_terminateObserver;
    AwaitableFileWriter m_writer;
    std::unique_ptr<Debouncer> m_saveDebouncer;
    // After the records: its operations on their way use them.
    std::unique_ptr<DuplicationUpdates> m_updates;
};

} // namespace rc
