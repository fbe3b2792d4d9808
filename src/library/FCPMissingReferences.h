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

// The missing references of a library, sorted by name. An empty list means
// there are none; a database that could not be read in full is an error (and
// nothing is cached), so a locked or damaged database never passes for a
// library without missing media.
std::expected<QList<FCPMediaFile>, EventDatabaseError> findMissingReferences(const QString &bundlePath);

// The candidate records of one database: every representation whose relative
// path lies under "Original Media/" of its own event folder. A database that
// does not lie directly in an event folder of a bundle gives none.
std::expected<QList<FCPMediaFile>, EventDatabaseError> parseEventDatabase(const QString &databasePath);

// The candidates whose expected place holds no entry at all (a dangling link
// counts as present), without repeats, sorted by name.
QList<FCPMediaFile> filterMissing(const QList<FCPMediaFile> &candidates);

// The cache, keyed by the library path as the caller passed it; each call
// holds the cache's lock only while it reads or writes.
std::optional<QList<FCPMediaFile>> cachedParsedFiles(const QString &libraryPath, const QString &fingerprint);
void storeParsedFiles(const QString &libraryPath, const QString &fingerprint, const QList<FCPMediaFile> &files);

} // namespace rc::FCPMissingReferenceParser
