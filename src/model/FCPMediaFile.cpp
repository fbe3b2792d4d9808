#include "model/FCPMediaFile.h"

#include <array>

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

namespace {

// Size texts repeat ("1.2 GB" for many files of a shoot): each decoding
// thread keeps the last text seen in each of a few slots, and a record
// whose text equals one takes that one's storage instead of its own (a
// text of its own is an allocation of 32-48 bytes a file, for as long as
// the record is held).
const QString &sharedSizeText(const QString &text)
{
    constexpr size_t kSlots = 64;
    thread_local std::array<QString, kSlots> seen;
    QString &slot = seen[qHash(text) % kSlots];
    if (slot != text)
        slot = text;
    return slot;
}

} // namespace

bool FCPMediaFile::readJson(json::PullReader &in, FCPMediaFile &out)
{
    if (!json::readJson<kMembers>(in, out))
        return false;
    out.size = sharedSizeText(out.size);
    return true;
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
