#include "library/FCPMissingReferences.h"

#include "core/PathContainment.h"
#include "core/PathNormalizer.h"
#include "core/StandardizedPath.h"
#include "library/EventPathText.h"
#include "library/LibraryBundleLayout.h"
#include "model/FileSizeFormat.h"
#include "model/LinkIdentityKeys.h"

#include <QCollator>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace rc::FCPMissingReferenceParser {

namespace {

struct ParserCache {
    QMutex lock; // parserCacheLock: held only to read, or to write and trim
    QHash<QString, ParserCacheEntry> entries;
};

ParserCache &parserCache()
{
    static ParserCache cache;
    return cache;
}

MediaKind candidateKind(const QString &name)
{
    static const QSet<QString> video{QStringLiteral("mov"),  QStringLiteral("mp4"),    QStringLiteral("m4v"),
                                      QStringLiteral("mxf"),  QStringLiteral("avi"),    QStringLiteral("mkv"),
                                      QStringLiteral("webm"), QStringLiteral("prores"), QStringLiteral("r3d"),
                                      QStringLiteral("braw"), QStringLiteral("dv")};
    static const QSet<QString> audio{QStringLiteral("mp3"), QStringLiteral("wav"), QStringLiteral("aiff"),
                                      QStringLiteral("aif"), QStringLiteral("m4a"), QStringLiteral("aac"),
                                      QStringLiteral("flac"), QStringLiteral("ogg"), QStringLiteral("wma"),
                                      QStringLiteral("caf")};
    const QString extension = pathExtension(name).toLower();
    if (video.contains(extension))
        return MediaKind::video;
    if (audio.contains(extension))
        return MediaKind::audio;
    return MediaKind::image;
}

// Whether the path as the database wrote it names something under the event's
// "Original Media" folder. Blanks around it and leading slashes are forgiven
// (the editor's own paths carry them at times).
bool liesUnderOriginalMedia(const QString &relativePath)
{
    static const QRegularExpression leadingSlashes(QStringLiteral("^/+"));
    QString trimmed = relativePath.trimmed();
    trimmed.remove(leadingSlashes);
    return trimmed != bundle::kOriginalMedia && isSameOrInside(trimmed, bundle::kOriginalMedia);
}

// The record's place, checked once more as the path the file system will see.
bool staysInsideEvent(const QString &eventFolder, const QString &url)
{
    const QString folder = standardizedPath(eventFolder);
    const QString path = standardizedPath(url);
    return path != folder && isSameOrInside(path, folder);
}

FCPMediaFile candidateRecord(const ParsedMediaRep &rep, const QString &relativePath, const QString &eventFolder,
                             const QString &databasePath, const QString &bundlePath)
{
    FCPMediaFile file;
    file.id = QUuid::createUuid();
    file.url = eventFolder + u'/' + relativePath;
    file.name = lastPathComponent(relativePath);
    if (file.name.isEmpty() && rep.fileName)
        file.name = *rep.fileName;
    file.sizeBytes = rep.fileSizeBytes.value_or(-1);
    file.size = formatFileSize(file.sizeBytes, NoSizeText::unknownBelowOne);
    file.mediaType = candidateKind(file.name);
    file.isSymlink = true;
    file.isMissingReference = true;
    file.editMissing().missingReferenceMediaIdentifier = rep.mediaIdentifier;
    file.editMissing().missingReferenceExpectedRelativePath = relativePath;
    file.editMissing().missingReferenceEventDatabasePath = databasePath;
    file.editMissing().missingReferenceMetadataID = rep.metadataID;
    file.editMissing().missingReferenceLibraryPath = bundlePath;
    file.editMissing().expectedDurationSeconds = rep.durationSeconds;
    file.editMissing().expectedCodecHint = rep.codecHint;
    file.editMissing().expectedSampleRate = rep.sampleRate;
    if (rep.channelCount)
        file.editMissing().expectedChannelCount = *rep.channelCount;
    return file;
}

// lstat succeeds: any entry, a dangling link too.
bool entryExistsExactly(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// An entry at the path, or at the path with its last component in the other
// Unicode normalization form: a Mac writes names decomposed on disk while
// the database may hold them composed (or the other way round), and the
// file is then there under the other spelling of its name.
bool entryExists(const QString &path)
{
    if (entryExistsExactly(path))
        return true;
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString folder = path.left(slash + 1);
    const QString name = path.mid(slash + 1);
    for (const QString::NormalizationForm form : {QString::NormalizationForm_C, QString::NormalizationForm_D}) {
        const QString other = name.normalized(form);
        if (other != name && entryExistsExactly(folder + other))
            return true;
    }
    return false;
}

} // namespace

bool acceptsEventRelativePath(const QString &eventFolder, const QString &relativePath)
{
    // The path comes from a file anyone can edit: a ".." piece could send the
    // test on disk (and whoever acts on the record or the size later) out of
    // the event.
    const QStringList pieces = relativePath.split(u'/');
    if (std::any_of(pieces.cbegin(), pieces.cend(),
                    [](const QString &piece) { return piece.trimmed() == QLatin1String(".."); }))
        return false;
    return staysInsideEvent(eventFolder, eventFolder + u'/' + relativePath);
}

std::expected<QList<FCPMediaFile>, EventDatabaseError> parseEventDatabase(const QString &databasePath)
{
    const QString eventFolder = parentPath(databasePath);
    const QString bundlePath = parentPath(eventFolder);
    // A database anywhere else in the bundle is not an event's; its rows are
    // never read, so its state cannot fail the library either.
    if (pathExtension(bundlePath).toLower() != bundle::kBundleExtension)
        return QList<FCPMediaFile>();

    const auto reps = parseMediaReps(databasePath);
    if (!reps)
        return std::unexpected(reps.error());

    QList<FCPMediaFile> records;
    for (const ParsedMediaRep &rep : *reps) {
        QString relativePath;
        if (rep.projectRelativePath)
            relativePath = *rep.projectRelativePath;
        else if (rep.fileName)
            relativePath = bundle::kOriginalMedia.toString() + u'/' + *rep.fileName;
        else
            continue;
        if (!liesUnderOriginalMedia(relativePath) || !acceptsEventRelativePath(eventFolder, relativePath))
            continue;
        records.append(candidateRecord(rep, relativePath, eventFolder, databasePath, bundlePath));
    }
    return records;
}

QList<FCPMediaFile> filterMissing(const QList<FCPMediaFile> &candidates)
{
    QSet<QString> seen;
    QList<FCPMediaFile> missing;
    for (const FCPMediaFile &candidate : candidates) {
        const LinkIdentityKeys keys = LinkIdentityKeys::make(candidate, candidate.sizeBytes);
        const QString identity = keys.primaryKey.value_or(keys.fallbackKey);
        const QString place = candidate.missing().missingReferenceExpectedRelativePath.value_or(candidate.url);
        const QString duplicateKey = candidate.missing().missingReferenceMediaIdentifier.value_or(QStringLiteral("unknown"))
                                     + u'|' + identity + u'|' + resolveSymlinkDestinationPath(place).toLower();
        if (seen.contains(duplicateKey))
            continue;
        seen.insert(duplicateKey);
        if (!entryExists(candidate.url))
            missing.append(candidate);
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(missing.begin(), missing.end(), [&](const FCPMediaFile &a, const FCPMediaFile &b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return missing;
}

std::optional<QList<FCPMediaFile>> cachedParsedFiles(const QString &libraryPath, const QString &fingerprint)
{
    ParserCache &cache = parserCache();
    QMutexLocker locker(&cache.lock);
    const auto it = cache.entries.constFind(libraryPath);
    if (it == cache.entries.cend() || it->fingerprint != fingerprint)
        return std::nullopt;
    return it->files;
}

void storeParsedFiles(const QString &libraryPath, const QString &fingerprint, const QList<FCPMediaFile> &files)
{
    ParserCache &cache = parserCache();
    QMutexLocker locker(&cache.lock);
    cache.entries.insert(libraryPath, ParserCacheEntry{fingerprint, files});
    if (cache.entries.size() <= kParserCacheLimit)
        return;
    // Plain text order, not recency: the paths that sort first go, which may
    // be the one just stored.
    QStringList keys = cache.entries.keys();
    std::sort(keys.begin(), keys.end());
    for (qsizetype i = 0; i < keys.size() - kParserCacheLimit; ++i)
        cache.entries.remove(keys[i]);
}

void clearParsedFilesForTesting()
{
    ParserCache &cache = parserCache();
    QMutexLocker locker(&cache.lock);
    cache.entries.clear();
}

MissingReferences findMissingReferences(const QString &bundlePath)
{
    const QStringList databases = eventDatabaseURLs(bundlePath);
    if (databases.isEmpty())
        return {};
    const QString fingerprint = eventFingerprint(databases);

    MissingReferences found;
    std::optional<QList<FCPMediaFile>> candidates = cachedParsedFiles(bundlePath, fingerprint);
    if (!candidates) {
        // One damaged or locked database costs its own event only: the
        // others are read and answered, and the failure is listed beside
        // them, never hidden in a shorter list.
        QList<FCPMediaFile> parsed;
        for (const QString &database : databases) {
            auto records = parseEventDatabase(database);
            if (records)
                parsed.append(std::move(*records));
            else
                found.failedDatabases.append(records.error());
        }
        // Candidates without a database's would be served as the library's
        // whole knowledge until some database changes: keep only complete ones.
        if (found.failedDatabases.isEmpty())
            storeParsedFiles(bundlePath, fingerprint, parsed);
        candidates = std::move(parsed);
    }
    found.files = filterMissing(*candidates);
    return found;
}

} // namespace rc::FCPMissingReferenceParser
