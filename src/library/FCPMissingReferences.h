#pragma once

// Missing references: media that a library's event databases expect under an
// event's "Original Media" folder and that no longer exists there. The
// candidates of a library are cached per library while its event databases
// keep their fingerprint; the test on disk runs on every call.

#include "library/FCPEventDatabase.h"
#include "model/FCPMediaFile.h"

#include <QList>
#include <QString>

#include <expected>
#include <optional>

namespace rc::FCPMissingReferenceParser {

struct ParserCacheEntry {
    QString fingerprint;
    QList<FCPMediaFile> files; // candidates, before the test on disk
};

// At most this many libraries stay cached.
inline constexpr qsizetype kParserCacheLimit = 24;

struct MissingReferences {
    // The missing references found in the databases that could be read,
    // sorted by name.
    QList<FCPMediaFile> files;
    // The databases that could not be read in full (damaged, locked): what
    // their events miss is unknown, so `files` is then not the whole answer.
    QList<EventDatabaseError> failedDatabases;

    bool isComplete() const { return failedDatabases.isEmpty(); }
};

// The missing references of a library. Every event database is read; one
// that fails costs its own event only and is listed in `failedDatabases`
// (nothing is cached then, so the next call reads it again), so a locked or
// damaged database never passes for an event without missing media.
MissingReferences findMissingReferences(const QString &bundlePath);

// The candidate records of one database: every representation whose relative
// path lies under "Original Media/" of its own event folder. A database that
// does not lie directly in an event folder of a bundle gives none.
std::expected<QList<FCPMediaFile>, EventDatabaseError> parseEventDatabase(const QString &databasePath);

// Whether a path read from an event database may be taken as a place in its
// event folder: no ".." piece (blanks around a piece forgiven), and the
// folder joined with it stays inside the folder. The candidates and the
// expected-size index refuse the same paths.
bool acceptsEventRelativePath(const QString &eventFolder, const QString &relativePath);

// The candidates whose expected place holds no entry at all (a dangling link
// counts as present; a name in the other Unicode normalization form counts
// as the same name), without repeats, sorted by name.
QList<FCPMediaFile> filterMissing(const QList<FCPMediaFile> &candidates);

// The cache, keyed by the library path as the caller passed it; each call
// holds the cache's lock only while it reads or writes.
std::optional<QList<FCPMediaFile>> cachedParsedFiles(const QString &libraryPath, const QString &fingerprint);
void storeParsedFiles(const QString &libraryPath, const QString &fingerprint, const QList<FCPMediaFile> &files);
// Tests only: the cache lives as long as the process; each test starts
// without what the ones before it left.
void clearParsedFilesForTesting();

} // namespace rc::FCPMissingReferenceParser
