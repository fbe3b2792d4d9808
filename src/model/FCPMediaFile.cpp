#include "model/FCPMediaFile.h"

#include "model/FileSizeFormat.h"

namespace rc {

FCPMediaFile FCPMediaFile::withUpdatedSize(qint64 bytes, const std::optional<QDateTime> &modified) const
{
    FCPMediaFile copy = *this;
    copy.sizeBytes = bytes;
    copy.size = formatFileSize(bytes);
    if (modified)
        copy.modificationDate = modified;
    return copy;
}

FCPMediaFile FCPMediaFile::withSymlinkTarget(const std::optional<QString> &target) const
{
    FCPMediaFile copy = *this;
    copy.isSymlink = true;
    copy.symlinkTarget = target;
    return copy;
}

QJsonValue FCPMediaFile::toJson() const
{
    return json::ObjectWriter()
        .put("id", id)
        .put("url", json::FileURL{url})
        .put("name", name)
        .put("size", size)
        .put("sizeBytes", sizeBytes)
        .put("mediaType", mediaType)
        .put("isSymlink", isSymlink)
        .put("symlinkTarget", symlinkTarget)
        .put("modificationDate", modificationDate)
        .put("creationDate", creationDate)
        .put("isMissingReference", isMissingReference)
        .put("missingReferenceMediaIdentifier", missingReferenceMediaIdentifier)
        .put("missingReferenceExpectedRelativePath", missingReferenceExpectedRelativePath)
        .put("missingReferenceEventDatabasePath", missingReferenceEventDatabasePath)
        .put("missingReferenceMetadataID", missingReferenceMetadataID)
        .put("missingReferenceLibraryPath", missingReferenceLibraryPath)
        .put("expectedDurationSeconds", expectedDurationSeconds)
        .put("expectedCodecHint", expectedCodecHint)
        .put("expectedSampleRate", expectedSampleRate)
        .put("expectedChannelCount", expectedChannelCount);
}

json::Decoded<FCPMediaFile> FCPMediaFile::fromJson(const QJsonValue &value, const QString &path)
{
    json::ObjectReader r(value, path);
    FCPMediaFile f;
    f.id = r.required<QUuid>("id");
    f.url = r.required<json::FileURL>("url").path;
    f.name = r.required<QString>("name");
    f.size = r.required<QString>("size");
    f.sizeBytes = r.required<qint64>("sizeBytes");
    f.mediaType = r.required<MediaKind>("mediaType");
    f.isSymlink = r.required<bool>("isSymlink");
    f.symlinkTarget = r.optional<QString>("symlinkTarget");
    f.modificationDate = r.optional<QDateTime>("modificationDate");
    f.creationDate = r.optional<QDateTime>("creationDate");
    f.isMissingReference = r.withDefault<bool>("isMissingReference", false);
    f.missingReferenceMediaIdentifier = r.optional<QString>("missingReferenceMediaIdentifier");
    f.missingReferenceExpectedRelativePath = r.optional<QString>("missingReferenceExpectedRelativePath");
    f.missingReferenceEventDatabasePath = r.optional<QString>("missingReferenceEventDatabasePath");
    f.missingReferenceMetadataID = r.optional<qint64>("missingReferenceMetadataID");
    f.missingReferenceLibraryPath = r.optional<QString>("missingReferenceLibraryPath");
    f.expectedDurationSeconds = r.optional<double>("expectedDurationSeconds");
    f.expectedCodecHint = r.optional<QString>("expectedCodecHint");
    f.expectedSampleRate = r.optional<double>("expectedSampleRate");
    f.expectedChannelCount = r.optional<qint64>("expectedChannelCount");
    return r.finish(std::move(f));
}

std::optional<bool> compareOptionalDates(const std::optional<QDateTime> &a, const std::optional<QDateTime> &b,
                                         bool ascending)
{
    // A missing date sorts as the distant past: before every real date, and
    // equal to another missing one.
    if (!a && !b)
        return std::nullopt;
    if (!a || !b) {
        const bool aFirst = !a; // a is the earlier one
        return ascending ? aFirst : !aFirst;
    }
    if (*a == *b)
        return std::nullopt;
    return ascending ? *a < *b : *a > *b;
}

} // namespace rc
