#include "library/FCPExpectedSizeIndex.h"

#include "core/StandardizedPath.h"
#include "core/UnicodeText.h"
#include "library/EventPathText.h"
#include "library/FCPMissingReferences.h"
#include "library/LibraryBundleLayout.h"

#include <QMutex>
#include <QStringList>

#include <algorithm>

namespace rc::FCPMissingReferenceParser {

namespace {

constexpr QChar kUnitSeparator(0x1F);

struct ExpectedSizeCache {
    QMutex lock; // expectedSizeCacheLock: held only to read, or to write and trim
    QHash<QString, ExpectedSizeCacheEntry> entries;
};

ExpectedSizeCache &expectedSizeCache()
{
    static ExpectedSizeCache cache;
    return cache;
}

// One key's three maps: a later representation overwrites what it has and
// leaves in place what it lacks.
void record(QHash<QString, qint64> &sizes, QHash<QString, QDateTime> &dates, QHash<QString, double> &durations,
            const QString &key, const ParsedMediaRep &rep)
{
    sizes.insert(key, *rep.fileSizeBytes);
    if (rep.modificationDate)
        dates.insert(key, *rep.modificationDate);
    if (rep.durationSeconds && *rep.durationSeconds > 0)
        durations.insert(key, *rep.durationSeconds);
}

std::optional<ExpectedMetadata> answer(const QHash<QString, qint64> &sizes, const QHash<QString, QDateTime> &dates,
                                       const QHash<QString, double> &durations, const QString &key)
{
    const qint64 size = sizes.value(key, 0);
    if (size < 1)
        return std::nullopt;
    ExpectedMetadata metadata;
    metadata.sizeBytes = size;
    if (const auto date = dates.constFind(key); date != dates.cend())
        metadata.modificationDate = *date;
    if (const auto duration = durations.constFind(key); duration != durations.cend())
        metadata.durationSeconds = *duration;
    return metadata;
}

} // namespace

bool ExpectedSizeIndex::holdsNoSizes() const
{
    return byEventAndPath.isEmpty() && byEventAndName.isEmpty() && byUniqueFileName.isEmpty();
}

// Keys are composed (NFC) as well as lower-cased: a name written decomposed
// on disk and composed in the database is one name.
QString eventAndPathKey(const QString &eventName, const QString &relativePath)
{
    return canonicalText(eventName.toLower() + kUnitSeparator + relativePath.toLower());
}

QString eventAndNameKey(const QString &eventName, const QString &fileName)
{
    return canonicalText(eventName.toLower() + kUnitSeparator + fileName.toLower());
}

QString uniqueNameKey(const QString &fileName)
{
    return canonicalText(fileName.toLower());
}

namespace {

// Builds the index from the databases; false when any of them could not be
// read in full (its representations are then left out).
bool buildIndex(const QStringList &databases, ExpectedSizeIndex &index)
{
    bool complete = true;
    QHash<QString, int> libraryNameCounts;
    QHash<QString, qint64> uniqueSizes;
    QHash<QString, QDateTime> uniqueDates;
    QHash<QString, double> uniqueDurations;

    for (const QString &database : databases) {
        const QString eventFolder = parentPath(database);
        const QString eventName = lastPathComponent(eventFolder);
        const auto reps = parseMediaReps(database);
        if (!reps) {
            complete = false;
            continue;
        }
        QHash<QString, int> nameCounts;
        for (const ParsedMediaRep &rep : *reps) {
            if (!rep.fileSizeBytes || *rep.fileSizeBytes < 1)
                continue;
            QString relativePath;
            if (rep.projectRelativePath && !rep.projectRelativePath->isEmpty())
                relativePath = *rep.projectRelativePath;
            else if (rep.fileName && !rep.fileName->isEmpty())
                relativePath = bundle::kOriginalMedia.toString() + u'/' + *rep.fileName;
            else
                continue;
            // A path the missing-reference reader refuses (a ".." piece, a
            // way out of the event) would lend its size to whatever file of
            // its last name the library holds elsewhere.
            if (!acceptsEventRelativePath(eventFolder, relativePath))
                continue;

            record(index.byEventAndPath, index.modDateByEventAndPath, index.durationByEventAndPath,
                   eventAndPathKey(eventName, relativePath), rep);

            QString name = lastPathComponent(relativePath);
            if (name.isEmpty())
                name = rep.fileName.value_or(QString());
            if (name.isEmpty())
                continue;
            const QString nameKey = uniqueNameKey(name);
            ++nameCounts[nameKey];
            ++libraryNameCounts[nameKey];
            record(index.byEventAndName, index.modDateByEventAndName, index.durationByEventAndName,
                   eventAndNameKey(eventName, name), rep);
            record(uniqueSizes, uniqueDates, uniqueDurations, uniqueNameKey(name), rep);
        }
        // A name twice in one event says nothing about which of the two a file is.
        for (auto it = nameCounts.cbegin(); it != nameCounts.cend(); ++it) {
            if (it.value() < 2)
                continue;
            const QString key = eventAndNameKey(eventName, it.key());
            index.byEventAndName.remove(key);
            index.modDateByEventAndName.remove(key);
            index.durationByEventAndName.remove(key);
        }
    }

    for (auto it = libraryNameCounts.cbegin(); it != libraryNameCounts.cend(); ++it) {
        const qint64 size = uniqueSizes.value(it.key(), 0);
        if (it.value() != 1 || size < 1)
            continue;
        index.byUniqueFileName.insert(it.key(), size);
        if (const auto date = uniqueDates.constFind(it.key()); date != uniqueDates.cend())
            index.modDateByUniqueFileName.insert(it.key(), *date);
        if (const auto duration = uniqueDurations.constFind(it.key()); duration != uniqueDurations.cend())
            index.durationByUniqueFileName.insert(it.key(), *duration);
    }
    return complete;
}

} // namespace

std::optional<ExpectedSizeIndex> cachedExpectedSizeIndex(const QString &libraryPath, const QString &fingerprint)
{
    ExpectedSizeCache &cache = expectedSizeCache();
    QMutexLocker locker(&cache.lock);
    const auto it = cache.entries.constFind(libraryPath);
    if (it == cache.entries.cend() || it->fingerprint != fingerprint)
        return std::nullopt;
    return it->index;
}

void storeExpectedSizeIndex(const QString &libraryPath, const QString &fingerprint, const ExpectedSizeIndex &index)
{
    ExpectedSizeCache &cache = expectedSizeCache();
    QMutexLocker locker(&cache.lock);
    cache.entries.insert(libraryPath, ExpectedSizeCacheEntry{fingerprint, index});
    if (cache.entries.size() <= kExpectedSizeCacheLimit)
        return;
    // Plain text order, not recency: the paths that sort first go, which may
    // be the one just stored.
    QStringList keys = cache.entries.keys();
    std::sort(keys.begin(), keys.end());
    for (qsizetype i = 0; i < keys.size() - kExpectedSizeCacheLimit; ++i)
        cache.entries.remove(keys[i]);
}

ExpectedSizeIndex expectedSizeIndex(const QString &bundlePath)
{
    const QStringList databases = eventDatabaseURLs(bundlePath);
    if (databases.isEmpty())
        return ExpectedSizeIndex::empty();
    const QString fingerprint = eventFingerprint(databases);
    if (std::optional<ExpectedSizeIndex> cached = cachedExpectedSizeIndex(bundlePath, fingerprint))
        return *cached;

    ExpectedSizeIndex index;
    // An index missing a locked database would be served as the library's
    // whole knowledge until some database changes: hand it out, keep it not.
    if (buildIndex(databases, index))
        storeExpectedSizeIndex(bundlePath, fingerprint, index);
    return index;
}

std::optional<LookupKeys> lookupKeys(const QString &filePath)
{
    QString current = standardizedPath(filePath);
    if (current.isEmpty() || current == QLatin1String("/"))
        return std::nullopt;
    QStringList below; // components from the event folder down, reversed
    for (int step = 0; step < kMaxLookupDepth; ++step) {
        if (current == QLatin1String("/"))
            return std::nullopt;
        const QString parent = parentPath(current);
        if (pathExtension(parent).toLower() == bundle::kBundleExtension) {
            std::reverse(below.begin(), below.end());
            return LookupKeys{parent, lastPathComponent(current), below.join(u'/')};
        }
        below.append(lastPathComponent(current));
        current = parent;
    }
    return std::nullopt;
}

std::optional<ExpectedMetadata> expectedMetadata(const ExpectedSizeIndex &index, const QString &filePath)
{
    const std::optional<LookupKeys> keys = lookupKeys(filePath);
    if (!keys)
        return std::nullopt;
    if (auto found = answer(index.byEventAndPath, index.modDateByEventAndPath, index.durationByEventAndPath,
                            eventAndPathKey(keys->eventName, keys->relativePath)))
        return found;
    // The name as the caller wrote it, not standardized.
    const QString name = lastPathComponent(filePath);
    if (name.isEmpty())
        return std::nullopt;
    if (auto found = answer(index.byEventAndName, index.modDateByEventAndName, index.durationByEventAndName,
                            eventAndNameKey(keys->eventName, name)))
        return found;
    return answer(index.byUniqueFileName, index.modDateByUniqueFileName, index.durationByUniqueFileName,
                  uniqueNameKey(name));
}

} // namespace rc::FCPMissingReferenceParser
