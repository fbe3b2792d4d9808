#include "relink/CandidateSearch.h"

#include "core/MediaExtensions.h"
#include "core/PathNormalizer.h"
#include "core/StandardizedPath.h"
#include "core/VolumePaths.h"
#include "model/FileSizeFormat.h"
#include "model/VolumeNames.h"
#include "platform/SymbolicLink.h"
#include "relink/RelinkOrdering.h"
#include "relink/RelinkVolumes.h"

#include <QFileInfo>

#include <cstdlib>

namespace rc {
namespace {

struct RawCandidate {
    QString path;
    std::optional<QString> volumeName;
    CandidateMatchingMode mode;
};

struct FileReading {
    qint64 size = -1; // -1: unknown
    std::optional<QDateTime> modified;
};

FileReading readFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    FileReading reading;
    reading.size = info.size();
    reading.modified = info.lastModified().toUTC();
    return reading;
}

// The display folder of a link target: its folder with the volume first and
// "/" appended; empty for no target.
QString formattedTargetFolder(const QString &target)
{
    if (target.isEmpty())
        return {};
    const QString path = standardizedPath(target);
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString folder = slash <= 0 ? QStringLiteral("/") : path.left(slash);
    return volumePrefixedDisplayPath(folder) + u'/';
}

QString lastComponent(const QString &path)
{
    const QString clean = standardizedPath(path);
    return clean.mid(clean.lastIndexOf(u'/') + 1);
}

class Gatherer
{
public:
    Gatherer(const QString &targetStandardized, const QSet<QString> &mountedRoots)
        : m_target(targetStandardized), m_mountedRoots(mountedRoots)
    {
    }

    void offer(const QString &path, const std::optional<QString> &volumeName, CandidateMatchingMode mode)
    {
        const QString std = standardizedPath(path);
        if (!m_target.isEmpty() && std == m_target)
            return;
        if (path.toLower().contains(QLatin1String(".fcpbundle/")))
            return;
        if (isTrashOrRecyclePath(path))
            return;
        if (!isOnMountedVolume(path, m_mountedRoots))
            return;
        if (m_seen.contains(std))
            return;
        m_seen.insert(std);
        m_raw.append(RawCandidate{path, volumeName, mode});
    }

    const QList<RawCandidate> &raw() const { return m_raw; }

private:
    QString m_target;
    const QSet<QString> &m_mountedRoots;
    QSet<QString> m_seen;
    QList<RawCandidate> m_raw;
};

// The name-index files that may stand for the lost file: a known size that
// differs from a known expected size rules a file out.
bool sizeMayMatch(const IndexedFile &file, qint64 expected)
{
    return !(expected >= 1 && file.sizeBytes >= 1 && file.sizeBytes != expected);
}

} // namespace

bool sizeWithinTolerance(qint64 actual, qint64 expected)
{
    if (expected < 1 || actual < 1)
        return true;
    return std::llabs(actual - expected) <= expected / 10;
}

bool datesWithinTolerance(const std::optional<QDateTime> &a, const std::optional<QDateTime> &b)
{
    if (!a || !b)
        return false;
    return std::llabs(a->msecsTo(*b)) <= 3000;
}

bool extensionFitsMediaKind(MediaKind kind, const QString &path)
{
    const QString extension = lowerCaseExtension(path);
    if (extension.isEmpty() || PathNormalizer::sidecarExtensions().contains(extension))
        return false;
    return mediaKindForExtension(extension) == kind;
}

QString brokenTargetText(const FCPMediaFile &file)
{
    if (file.isMissingReference)
        return file.url;
    return file.symlinkTarget.value_or(QString());
}

QString resolvedBrokenTarget(const FCPMediaFile &file)
{
    const QString target = brokenTargetText(file);
    if (target.isEmpty())
        return {};
    // A relative destination is read from the folder that holds the link, as
    // the file system reads it; the process's current folder means nothing here.
    return resolveSymlinkDestinationPath(target, file.url);
}

qint64 resolveDisplaySizeBytes(const FCPMediaFile &file, const QHash<QUuid, qint64> &expectedSizes,
                               const QHash<QString, FCPMissingReferenceParser::ExpectedSizeIndex> &libraryIndexes)
{
    if (file.sizeBytes > 0)
        return file.sizeBytes;
    if (const qint64 expected = expectedSizes.value(file.id, 0); expected > 0)
        return expected;
    if (const auto keys = FCPMissingReferenceParser::lookupKeys(file.url)) {
        const auto index = libraryIndexes.constFind(keys->libraryPath);
        if (index != libraryIndexes.cend()) {
            if (const auto expected = FCPMissingReferenceParser::expectedMetadata(*index, file.url);
                expected && expected->sizeBytes >= 1)
                return expected->sizeBytes;
        }
    }
    return 0;
}

std::optional<double> resolveDisplayDurationSeconds(
    const FCPMediaFile &file, const QHash<QString, FCPMissingReferenceParser::ExpectedSizeIndex> &libraryIndexes)
{
    if (file.missing().expectedDurationSeconds && *file.missing().expectedDurationSeconds > 0)
        return file.missing().expectedDurationSeconds;
    if (const auto keys = FCPMissingReferenceParser::lookupKeys(file.url)) {
        const auto index = libraryIndexes.constFind(keys->libraryPath);
        if (index != libraryIndexes.cend()) {
            const auto expected = FCPMissingReferenceParser::expectedMetadata(*index, file.url);
            if (expected && expected->durationSeconds && *expected->durationSeconds > 0)
                return expected->durationSeconds;
        }
    }
    return std::nullopt;
}

RelinkEntry findAlternatives(const FCPMediaFile &file, const CandidateSearchInputs &inputs)
{
    const QString targetText = brokenTargetText(file);
    const QString targetStandardized = resolvedBrokenTarget(file);
    const qint64 expected = inputs.expectedSizes.value(file.id, file.sizeBytes);
    const QString strippedName = PathNormalizer::stripCopySuffix(file.name).toLower();

    Gatherer gatherer(targetStandardized, inputs.mountedRoots);

    // A. Places where a file of this name and size was seen before.
    const QString key = duplicationIdentityKey(file.name, expected >= 1 ? expected : 0);
    for (const FileLocation &location : inputs.knownLocations.value(key)) {
        if (location.isAvailable)
            gatherer.offer(location.absolutePath, location.volumeName, CandidateMatchingMode::exactName);
    }
    // B. Media-folder files of the same name, copy suffix aside.
    for (const IndexedFile &indexed : inputs.nameIndex.value(strippedName)) {
        if (!sizeMayMatch(indexed, expected))
            continue;
        const bool sameName = lastComponent(indexed.url).compare(file.name, Qt::CaseInsensitive) == 0;
        gatherer.offer(indexed.path, std::nullopt,
                       sameName ? CandidateMatchingMode::exactName : CandidateMatchingMode::normalizedName);
    }
    // C. Same size and kind, whatever the name.
    if (expected >= 1) {
        for (const IndexedFile &indexed : inputs.sizeTypeIndex.value(SizeTypeKey{expected, file.mediaType}))
            gatherer.offer(indexed.path, std::nullopt, CandidateMatchingMode::sizeTypeOnly);
    }
    // D. The name the link's own target carries.
    if (file.symlinkTarget) {
        const QString targetName = lastComponent(*file.symlinkTarget);
        if (!targetName.isEmpty() && targetName.compare(file.name, Qt::CaseInsensitive) != 0) {
            for (const IndexedFile &indexed : inputs.nameIndex.value(PathNormalizer::stripCopySuffix(targetName).toLower())) {
                if (sizeMayMatch(indexed, expected))
                    gatherer.offer(indexed.path, std::nullopt, CandidateMatchingMode::targetNameMatch);
            }
        }
    }

    QList<AlternativeCandidate> kept;
    for (const RawCandidate &raw : gatherer.raw()) {
        if (!QFileInfo::exists(raw.path) || platform::isSymbolicLink(raw.path))
            continue;
        if (!extensionFitsMediaKind(file.mediaType, raw.path))
            continue;
        const FileReading reading = readFile(raw.path);
        const qint64 actual = reading.size;
        if (expected >= 1 && actual >= 1 && !sizeWithinTolerance(actual, expected))
            continue;
        if (raw.mode == CandidateMatchingMode::sizeTypeOnly
            && !datesWithinTolerance(file.modificationDate, reading.modified))
            continue;
        AlternativeCandidate candidate;
        candidate.id = QUuid::createUuid();
        candidate.path = raw.path;
        candidate.volumeName = raw.volumeName ? *raw.volumeName : volumeNameFromPath(raw.path);
        candidate.sizeBytes = actual >= 1 ? actual : 0;
        candidate.sizeString = formatFileSize(actual, NoSizeText::emptyBelowOne);
        candidate.matchingMode = raw.mode;
        candidate.sizeMatchKind = expected >= 1 && actual == expected ? SizeMatchKind::exact : SizeMatchKind::estimated;
        candidate.isNetwork = cachedVolumeIsLocal(raw.path) == std::optional<bool>(false);
        candidate.isInternal = volumeRootPath(raw.path) == QStringLiteral("/");
        candidate.modificationDate = actual >= 0 ? reading.modified : std::nullopt;
        kept.append(candidate);
    }
    sortCandidates(kept);

    RelinkEntry entry;
    entry.id = file.id;
    entry.brokenFile = file;
    entry.brokenTargetPath = targetText;
    entry.alternatives = kept;
    entry.status = RelinkEntryStatus::of(kept.isEmpty() ? RelinkEntryStatus::Kind::noMatch
                                                        : RelinkEntryStatus::Kind::ready);
    entry.isOfflineDrive = inputs.unmountedIds.contains(file.id);
    entry.cachedFormattedPath = targetStandardized.isEmpty() ? QString() : formattedTargetFolder(targetStandardized);
    entry.displaySizeBytes = resolveDisplaySizeBytes(file, inputs.expectedSizes, inputs.libraryIndexes);
    entry.displayDurationSeconds = resolveDisplayDurationSeconds(file, inputs.libraryIndexes);
    return entry;
}

CandidateExecutability probeExecutability(const FCPMediaFile &file, const QString &candidatePath, qint64 expectedSize)
{
    if (!QFileInfo::exists(candidatePath))
        return CandidateExecutability::missing;
    if (platform::isSymbolicLink(candidatePath))
        return CandidateExecutability::isSymlink;
    if (!extensionFitsMediaKind(file.mediaType, candidatePath))
        return CandidateExecutability::incompatibleType;
    if (expectedSize <= 4096)
        return CandidateExecutability::executable;
    const FileReading reading = readFile(candidatePath);
    if (reading.size >= 0 && reading.size != expectedSize)
        return CandidateExecutability::sizeMismatch;
    return CandidateExecutability::executable;
}

} // namespace rc
