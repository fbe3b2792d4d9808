#pragma once

// What the editor recorded about each file of a library (size, modification
// date, duration), keyed by event and path, by event and name, and by a name
// that occurs once in the library. Built from the event databases and cached
// per library while their fingerprint holds. Any thread may call.

#include "library/FCPEventDatabase.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

namespace rc::FCPMissingReferenceParser {

struct ExpectedSizeIndex {
    QHash<QString, qint64> byEventAndPath;
    QHash<QString, qint64> byEventAndName;
    QHash<QString, qint64> byUniqueFileName;
    QHash<QString, QDateTime> modDateByEventAndPath;
    QHash<QString, QDateTime> modDateByEventAndName;
    QHash<QString, QDateTime> modDateByUniqueFileName;
    QHash<QString, double> durationByEventAndPath;
    QHash<QString, double> durationByEventAndName;
    QHash<QString, double> durationByUniqueFileName;

    static ExpectedSizeIndex empty() { return {}; }
    // No size known at all (the three size maps are empty).
    bool holdsNoSizes() const;
};

struct ExpectedMetadata {
    qint64 sizeBytes = 0; // at least 1
    std::optional<QDateTime> modificationDate;
    std::optional<double> durationSeconds;
};

struct ExpectedSizeCacheEntry {
    QString fingerprint;
    ExpectedSizeIndex index;
};

struct LookupKeys {
    QString libraryPath;  // the bundle
    QString eventName;    // the folder directly inside the bundle
    QString relativePath; // from the event folder down, "/"-separated
};

inline constexpr qsizetype kExpectedSizeCacheLimit = 24;
// A file more levels than this below its bundle has no keys.
inline constexpr int kMaxLookupDepth = 64;

// The keys: event name, U+001F, path or name; all lower-cased and composed
// (NFC), so that a decomposed and a composed spelling of a name meet.
QString eventAndPathKey(const QString &eventName, const QString &relativePath);
QString eventAndNameKey(const QString &eventName, const QString &fileName);
QString uniqueNameKey(const QString &fileName);

// The index of a library. Paths that acceptsEventRelativePath refuses are
// left out. A database that cannot be read in full adds
// nothing, and the index built without it is returned but not cached, so the
// next call tries that database again.
ExpectedSizeIndex expectedSizeIndex(const QString &bundlePath);

// Nothing when the path lies in no bundle or too deep below one.
std::optional<LookupKeys> lookupKeys(const QString &filePath);

// The expected values of a file of the index's own library: by event and
// path, then event and name, then unique name.
std::optional<ExpectedMetadata> expectedMetadata(const ExpectedSizeIndex &index, const QString &filePath);

std::optional<ExpectedSizeIndex> cachedExpectedSizeIndex(const QString &libraryPath, const QString &fingerprint);
void storeExpectedSizeIndex(const QString &libraryPath, const QString &fingerprint, const ExpectedSizeIndex &index);

} // namespace rc::FCPMissingReferenceParser
