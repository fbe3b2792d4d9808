#include "model/FCPMediaFile.h"

#include "core/JsonMembers.h"
#include "model/FileSizeFormat.h"

namespace rc {
namespace {

using F = FCPMediaFile;
constexpr auto kMembers = json::members<F>(
    json::required("id", &F::id),
    json::required("url", &F::url, json::asFileURL),
    json::required("name", &F::name),
    json::required("size", &F::size),
    json::required("sizeBytes", &F::sizeBytes),
    json::required("mediaType", &F::mediaType),
    json::required("isSymlink", &F::isSymlink),
    json::optional("symlinkTarget", &F::symlinkTarget),
    json::optional("modificationDate", &F::modificationDate),
    json::optional("creationDate", &F::creationDate),
    json::withDefault("isMissingReference", &F::isMissingReference, false),
    json::optional("missingReferenceMediaIdentifier", &F::missingReferenceMediaIdentifier),
    json::optional("missingReferenceExpectedRelativePath", &F::missingReferenceExpectedRelativePath),
    json::optional("missingReferenceEventDatabasePath", &F::missingReferenceEventDatabasePath),
    json::optional("missingReferenceMetadataID", &F::missingReferenceMetadataID),
    json::optional("missingReferenceLibraryPath", &F::missingReferenceLibraryPath),
    json::optional("expectedDurationSeconds", &F::expectedDurationSeconds),
    json::optional("expectedCodecHint", &F::expectedCodecHint),
    json::optional("expectedSampleRate", &F::expectedSampleRate),
    json::optional("expectedChannelCount", &F::expectedChannelCount));

} // namespace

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
    return json::toJson<kMembers>(*this);
}

json::Decoded<FCPMediaFile> FCPMediaFile::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kMembers>(value, path);
}

void FCPMediaFile::writeJson(json::StreamWriter &out) const
{
    json::writeJson<kMembers>(out, *this);
}

bool FCPMediaFile::readJson(json::PullReader &in, FCPMediaFile &out)
{
    return json::readJson<kMembers>(in, out);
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
