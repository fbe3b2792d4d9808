#pragma once

#include "crossindex/NameSizeIndex.h"
#include "crossindex/SavedIndexForAdoption.h"
#include "storage/MediaSourceReference.h"
#include "storage/ReverseIndexView.h"
#include "storage/StoredLibraryData.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QSet>
#include <QString>

namespace rc {

// One key and the one reference a library's file puts under it. The
// reference is held as a list of one: every pair of the same file shares
// that one list, and so does every dictionary in which the key holds only
// this reference (most keys do: one path, one file), so a file's use costs
// one list however many dictionaries name it. A key that gets a second
// reference gets a list of its own.
struct ReferencePair {
    QString first;                       // the key
    QList<MediaSourceReference> shared;  // exactly one reference

    const MediaSourceReference &second() const { return shared.constFirst(); }
};

// The same for the name-size index, whose lists are filed by digest.
struct NameSizePair {
    NameSizeIndex::Digest digest = 0;
    QList<MediaSourceReference> shared; // exactly one reference
};

// What one library contributes to the index, computed from its record alone
// (and the volume-key cache), so it can be made off the main thread.
struct LibraryContribution {
    QString libraryPath;
    QList<ReferencePair> pathPairs;      // path key -> reference
    QList<ReferencePair> volumeKeyPairs; // volume key -> reference
    // name-size key -> reference, for every file of at least 1 byte (links
    // whether or not they have a target).
    QList<NameSizePair> nameSizePairs;
    // The record's two file lists only: what the index's validity hash reads.
    StoredLibraryData files;
};

// The reverse index's content. A plain value: the start-up build makes one
// off the main thread and the service swaps it in; afterwards only the
// service's serial path changes it, one library at a time.
//
// Beside the two dictionaries it keeps, per library, the keys that library
// added, so replacing or dropping one library touches only its own keys, and
// an index by name-size key, whose keys are exactly the name-size keys some
// indexed library has now (a key leaves with the last file that had it).
class ReverseIndexData
{
public:
    const MediaSourceReferenceIndex &primaryIndex() const { return m_primary; }
    const MediaSourceReferenceIndex &stableKeyIndex() const { return m_stable; }
    const NameSizeIndex &nameSizeIndex() const { return m_nameSize; }
    // The keys of the name-size index, as a set (made on each call).
    QSet<QString> libraryRefKeys() const { return m_nameSize.keys(); }
    // The file lists of every library whose references are held, keyed by path.
    const QHash<QString, StoredLibraryData> &indexedLibraries() const { return m_libraries; }
    qsizetype referenceCount() const;

    // Adds a library not held yet, or replaces the one held under its path.
    void replaceLibrary(const LibraryContribution &contribution);
    // Drops every reference of the library (exact path equality).
    void removeLibrary(const QString &libraryPath);
    // Adds a volume key the build could not take from the cache (the list
    // is one the primary index held under a path with that volume key, and
    // stays shared with it).
    void addStableKey(const QString &volumeKey, const QList<MediaSourceReference> &references);

    // The index of many libraries at once (the start-up build): the three
    // dictionaries are filled side by side.
    static ReverseIndexData fromContributions(const QList<LibraryContribution> &libraries);

    // A saved index taken over for the libraries it was saved for, given
    // their contributions without volume keys: the primary dictionary and
    // the name-size index are made from the contributions, as a build makes
    // them, and the stable-key dictionary is the saved one. Nothing when the
    // saved primary dictionary does not name exactly the keys the
    // contributions give (a file written by another version, a link's real
    // folder found or gone since): its stable keys then cannot be shown to
    // be those of these files.
    static std::optional<ReverseIndexData> adopt(const SavedIndexForAdoption::Keys &savedPrimaryKeys,
                                                 MediaSourceReferenceIndex savedStable,
                                                 const QList<LibraryContribution> &libraries);

private:
    // The keys each library added, so that replacing or dropping it touches
    // only those (the texts are shared with the dictionaries' keys).
    struct OwnKeys {
        QStringList primary;
        QStringList stable;
        QList<NameSizeIndex::Digest> nameSize;
    };
    static OwnKeys ownKeysOf(const LibraryContribution &contribution);
    // Drops the library's own keys and, when given, adds its new ones.
    void replaceLibraryKeys(const QString &libraryPath, const LibraryContribution *added);
    // Each pair's reference under its key: a key not held yet takes the
    // pair's shared list.
    static void append(MediaSourceReferenceIndex &index, const QList<ReferencePair> &pairs);
    static void appendNameSizes(NameSizeIndex &index, const QList<NameSizePair> &pairs);
    static void dropLibrary(MediaSourceReferenceIndex &index, const QStringList &keys, const QString &libraryPath);

    MediaSourceReferenceIndex m_primary;
    MediaSourceReferenceIndex m_stable;
    NameSizeIndex m_nameSize;
    QHash<QString, OwnKeys> m_ownKeys;
    QHash<QString, StoredLibraryData> m_libraries;
};

} // namespace rc
