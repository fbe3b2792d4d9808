#pragma once

// The editor's event databases ("CurrentVersion.fcpevent", one SQLite file per
// event folder of a library bundle): finding them, fingerprinting the set, and
// reading their media representations. The databases belong to the editor:
// they are opened read-only, queried once and closed within the call. No
// state; any thread may call, also concurrently.

#include "library/FCPArchivedValues.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <expected>
#include <optional>

namespace rc::FCPMissingReferenceParser {

// One row of type "FFMediaRep" with what the editor recorded about its media.
struct ParsedMediaRep {
    qint32 metadataID = 0;
    std::optional<QString> mediaIdentifier;      // "md5Seed"
    std::optional<QString> projectRelativePath;  // relative to the event folder
    std::optional<QString> fileName;
    std::optional<qint64> fileSizeBytes;
    std::optional<QDateTime> modificationDate;
    std::optional<double> durationSeconds;
    std::optional<QString> codecHint;
    std::optional<double> sampleRate;
    std::optional<int> channelCount;
};

// Why a database could not be read in full. A read that stops early is a
// failure, never a shorter answer: a caller that took it for the whole
// database would report media as present (or absent) that it never saw.
struct EventDatabaseError {
    enum class Kind {
        cannotOpen, // no such file, or not openable
        busy,       // locked by a writer beyond the busy timeout
        unreadable, // not an SQLite file, damaged, or without the tables read
    };
    Kind kind = Kind::unreadable;
    QString databasePath;
    QString message; // SQLite's own text

};

// How long a read waits for a writer's lock before it gives up as busy.
inline constexpr std::chrono::milliseconds kDefaultBusyTimeout{2000};
// Process-wide; tests shorten it so that a locked database fails quickly.
void setBusyTimeout(std::chrono::milliseconds timeout);
std::chrono::milliseconds busyTimeout();

// The paths of every "CurrentVersion.fcpevent" below the bundle (hidden
// entries skipped, package folders entered, nothing inside a folder with the
// extension "fcpproject"), in plain ascending path order. Empty when the
// bundle cannot be read.
QStringList eventDatabaseURLs(const QString &bundlePath);

// "<path>|<modification seconds since 1970>|<size>"; 0 for a number that
// cannot be read.
QString databaseSignature(const QString &databasePath);
// The signatures in list order, joined with ";".
QString eventFingerprint(const QStringList &databasePaths);

// Every media representation of one database, in the order SQLite returns
// them. Rows with a null type or blob, or a blob that does not decode to a
// dictionary, are skipped; a database that cannot be opened, is locked or is
// damaged (also part way through) is an error.
std::expected<QList<ParsedMediaRep>, EventDatabaseError> parseMediaReps(const QString &databasePath);

// The representation of one decoded row dictionary (the metadata table's
// key fallbacks).
ParsedMediaRep mediaRepFromDictionary(qint32 metadataID, const ArchivedDictionary &dictionary);

} // namespace rc::FCPMissingReferenceParser
