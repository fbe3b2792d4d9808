#include "model/FCPMediaFile.h"

#include "core/FastThreadLocal.h"
#include "core/JsonMembers.h"
#include "model/FileSizeFormat.h"
#include "model/SharedSizeText.h"
#include "platform/SharedText.h"

namespace rc {
namespace {

// The JSON forms describe the record with its missing reference's details
// among its members, as the stores have always held it.
struct Flat {
    QUuid id;
    QString url;
    QString name;
    QString size;
    qint64 sizeBytes = -1;
    MediaKind mediaType = MediaKind::video;
    bool isSymlink = false;
    std::optional<QString> symlinkTarget;
    std::optional<QDateTime> modificationDate;
    std::optional<QDateTime> creationDate;
    bool isMissingReference = false;
    std::optional<QString> missingReferenceMediaIdentifier;
    std::optional<QString> missingReferenceExpectedRelativePath;
    std::optional<QString> missingReferenceEventDatabasePath;
    std::optional<qint64> missingReferenceMetadataID;
    std::optional<QString> missingReferenceLibraryPath;
    std::optional<double> expectedDurationSeconds;
    std::optional<QString> expectedCodecHint;
    std::optional<double> expectedSampleRate;
    std::optional<qint64> expectedChannelCount;
};

using F = Flat;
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


Flat flatOf(const FCPMediaFile &file)
{
    const FCPMissingReferenceDetails &m = file.missing();
    return Flat{file.id, file.url, file.name, file.size, file.sizeBytes, file.mediaType, file.isSymlink,
                file.symlinkTarget, file.modificationDate, file.creationDate, file.isMissingReference,
                m.missingReferenceMediaIdentifier, m.missingReferenceExpectedRelativePath,
                m.missingReferenceEventDatabasePath, m.missingReferenceMetadataID, m.missingReferenceLibraryPath,
                m.expectedDurationSeconds, m.expectedCodecHint, m.expectedSampleRate, m.expectedChannelCount};
}

void takeDetails(Flat &&flat, FCPMediaFile &out);

void takeFlat(Flat &&flat, FCPMediaFile &out)
{
    out.id = flat.id;
    out.url = std::move(flat.url);
    out.name = std::move(flat.name);
    out.size = std::move(flat.size);
    out.sizeBytes = flat.sizeBytes;
    out.mediaType = flat.mediaType;
    out.isSymlink = flat.isSymlink;
    out.symlinkTarget = std::move(flat.symlinkTarget);
    out.modificationDate = std::move(flat.modificationDate);
    out.creationDate = std::move(flat.creationDate);
    out.isMissingReference = flat.isMissingReference;
    takeDetails(std::move(flat), out);
}

// Details are kept only when the text has one of them.
void takeDetails(Flat &&flat, FCPMediaFile &out)
{
    if (flat.missingReferenceMediaIdentifier || flat.missingReferenceExpectedRelativePath
        || flat.missingReferenceEventDatabasePath || flat.missingReferenceMetadataID
        || flat.missingReferenceLibraryPath || flat.expectedDurationSeconds || flat.expectedCodecHint
        || flat.expectedSampleRate || flat.expectedChannelCount) {
        FCPMissingReferenceDetails &m = out.editMissing();
        m.missingReferenceMediaIdentifier = std::move(flat.missingReferenceMediaIdentifier);
        m.missingReferenceExpectedRelativePath = std::move(flat.missingReferenceExpectedRelativePath);
        m.missingReferenceEventDatabasePath = std::move(flat.missingReferenceEventDatabasePath);
        m.missingReferenceMetadataID = flat.missingReferenceMetadataID;
        m.missingReferenceLibraryPath = std::move(flat.missingReferenceLibraryPath);
        m.expectedDurationSeconds = flat.expectedDurationSeconds;
        m.expectedCodecHint = std::move(flat.expectedCodecHint);
        m.expectedSampleRate = flat.expectedSampleRate;
        m.expectedChannelCount = flat.expectedChannelCount;
    }
}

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

const FCPMissingReferenceDetails &FCPMediaFile::missing() const
{
    static const FCPMissingReferenceDetails none;
    return m_missing ? *m_missing : none;
}

FCPMissingReferenceDetails &FCPMediaFile::editMissing()
{
    if (!m_missing)
        m_missing = new FCPMissingReferenceDetails;
    return *m_missing; // a copy of its own when shared
}

QJsonValue FCPMediaFile::toJson() const
{
    return json::toJson<kMembers>(flatOf(*this));
}

json::Decoded<FCPMediaFile> FCPMediaFile::fromJson(const QJsonValue &value, const QString &path)
{
    json::Decoded<Flat> flat = json::fromJson<kMembers>(value, path);
    if (!flat)
        return std::unexpected(flat.error());
    FCPMediaFile file;
    takeFlat(std::move(*flat), file);
    return file;
}

void FCPMediaFile::writeJson(json::StreamWriter &out) const
{
    json::writeJson<kMembers>(out, flatOf(*this));
}

bool FCPMediaFile::readJson(json::PullReader &in, FCPMediaFile &out)
{
    // The texts are read into buffers the thread keeps from record to
    // record, then the record takes packed copies: its name the end of its
    // path, its size text one the thread saw last, its path and link
    // target places in a shared buffer. A library's files were four
    // allocations and a free each, on threads decoding side by side.
    thread_local Flat scratch RC_FAST_THREAD_LOCAL;
    clearKeepingTextBuffers(scratch, &Flat::url, &Flat::name, &Flat::size);
    if (!json::readJson<kMembers>(in, scratch))
        return false;
    out.id = scratch.id;
    out.url = packedText(scratch.url);
    out.name = endOfPathOrPacked(out.url, scratch.name, true);
    out.size = sharedSizeText(scratch.size);
    out.sizeBytes = scratch.sizeBytes;
    out.mediaType = scratch.mediaType;
    out.isSymlink = scratch.isSymlink;
    if (scratch.symlinkTarget)
        out.symlinkTarget = packedText(*scratch.symlinkTarget);
    out.modificationDate = scratch.modificationDate;
    out.creationDate = scratch.creationDate;
    out.isMissingReference = scratch.isMissingReference;
    takeDetails(std::move(scratch), out);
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
