#pragma once

#include "core/LRUCache.h"
#include "crossindex/FileDuplicationView.h"
#include "model/CompactDuplicationRecord.h"
#include "model/FileDuplicationInfo.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace rc {

// A place a file was seen, with its identity (FileDuplicationTracker's
// batch record).
struct IdentifiedLocation {
    FileIdentity identity;
    FileLocation location;
    // The identity's key (FileDuplicationTracker::identityKey), when the
    // caller made it off the main thread; empty: made while recording.
    QString key;
};

// A place to forget: the file of this name and size at that path.
struct LocationRemoval {
    QString name;
    qint64 sizeBytes = 0;
    QString absolutePath;
};

// The duplicate tracker's records in memory: every identity's record,
// packed, with a second level of unpacked ones, the keys changed and deleted
// since the last write, and what the file's load must still take out.
//
// `mutex` guards every field; it is always taken before the second level's
// own lock (inside LRUCache), never the other way round, and never held
// across a file access. A `...Locked` function is called with it held; the
// lookups take it themselves, for the whole call. A record found only in the
// second level or under its older key is copied back into the map under the
// current key (without marking it changed: it reaches the file with the next
// write that a change causes).
struct DuplicationRecords {
    static constexpr qint64 kLruCost = 1024;
    static constexpr qint64 kLruMaxEntries = 5000;
    static constexpr qint64 kLruMaxBytes = 52428800;

    // What a write takes: the changed keys (cleared) and the map as it is.
    struct TakenChanges {
        QSet<QString> dirty;
        QSet<QString> deleted;
        QHash<QString, CompactDuplicationRecord> map;
        bool any() const { return !dirty.isEmpty() || !deleted.isEmpty(); }
    };
    // An identity's key and the legacy key of its name as it is.
    struct LookupKeys {
        QString key;
        QString legacy;
    };
    static LookupKeys lookupKeys(const QString &name, qint64 sizeBytes);

    // ---- lookups (any thread) ----
    QList<FileLocation> locationsForKey(const QString &name, qint64 sizeBytes) const;
    // The locations of each identity, in order, under one hold of the lock:
    // threads looking up many identities side by side then wait for each
    // other once per list rather than once per identity.
    QList<QList<FileLocation>> locationsForIdentities(const QList<FileIdentity> &identities) const;
    QHash<QString, QList<FileLocation>> locationsForFiles(const QList<FileIdentityEntry> &files) const;

    // ---- the changed keys (any thread) ----
    TakenChanges takeChanges();
    // A write that failed: its keys are marked again.
    void restoreChanges(const TakenChanges &taken);

    // ---- with `mutex` held ----
    std::optional<QList<FileLocation>> findLocationsLocked(const LookupKeys &keys) const;
    // Whether the records were cleared since `generation`.
    bool clearedSinceLocked(quint64 generation) const { return clearGeneration != generation; }
    void recordLocationLocked(const QString &key, const FileIdentity &identity, const FileLocation &location,
                              const QDateTime &now);
    // A record that lost locations: kept with the rest, or deleted when none
    // is left.
    void afterRemovalLocked(const QString &key, FileDuplicationInfo record);
    // The removals asked for before the file was read, applied to what it held.
    void applyRemovalsBeforeLoadLocked();

    mutable QMutex mutex;
    // Packed (0.3 of the unpacked size: 425 MB for a million records seen
    // twice), since every record seen twice stays. Lookups copy records back.
    mutable QHash<QString, CompactDuplicationRecord> map;
    mutable LRUCache<QString, FileDuplicationInfo> secondLevel{kLruMaxEntries, kLruMaxBytes};
    QSet<QString> dirtyKeys;
    QSet<QString> deletedKeys;
    bool didPurgeInBundleThisSession = false;
    // Until the file has been read, removals are also kept to be applied to
    // what it holds (a location removed at start-up must not come back).
    bool hasLoaded = false;
    QList<LocationRemoval> locationRemovalsBeforeLoad;
    QStringList folderRemovalsBeforeLoad;
    // Bumped by the file's deletion: an operation called before it stops
    // there instead of bringing records back after it.
    quint64 clearGeneration = 0;
};

} // namespace rc
