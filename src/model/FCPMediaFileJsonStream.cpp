#include "model/FCPMediaFile.h"

#include "core/JsonStreamCodec.h"

namespace rc {
namespace {

// Keys in the order QJsonObject sorts them (the order of the files).
namespace key {
enum : int {
    creationDate,
    expectedChannelCount,
    expectedCodecHint,
    expectedDurationSeconds,
    expectedSampleRate,
    id,
    isMissingReference,
    isSymlink,
    mediaType,
    missingReferenceEventDatabasePath,
    missingReferenceExpectedRelativePath,
    missingReferenceLibraryPath,
    missingReferenceMediaIdentifier,
    missingReferenceMetadataID,
    modificationDate,
    name,
    size,
    sizeBytes,
    symlinkTarget,
    url,
};
constexpr std::array<std::string_view, 20> names{
    "creationDate",
    "expectedChannelCount",
    "expectedCodecHint",
    "expectedDurationSeconds",
    "expectedSampleRate",
    "id",
    "isMissingReference",
    "isSymlink",
    "mediaType",
    "missingReferenceEventDatabasePath",
    "missingReferenceExpectedRelativePath",
    "missingReferenceLibraryPath",
    "missingReferenceMediaIdentifier",
    "missingReferenceMetadataID",
    "modificationDate",
    "name",
    "size",
    "sizeBytes",
    "symlinkTarget",
    "url",
};
} // namespace key

} // namespace

void FCPMediaFile::writeJson(json::StreamWriter &out) const
{
    json::StreamObject(out)
        .put("creationDate", creationDate)
        .put("expectedChannelCount", expectedChannelCount)
        .put("expectedCodecHint", expectedCodecHint)
        .put("expectedDurationSeconds", expectedDurationSeconds)
        .put("expectedSampleRate", expectedSampleRate)
        .put("id", id)
        .put("isMissingReference", isMissingReference)
        .put("isSymlink", isSymlink)
        .put("mediaType", mediaType)
        .put("missingReferenceEventDatabasePath", missingReferenceEventDatabasePath)
        .put("missingReferenceExpectedRelativePath", missingReferenceExpectedRelativePath)
        .put("missingReferenceLibraryPath", missingReferenceLibraryPath)
        .put("missingReferenceMediaIdentifier", missingReferenceMediaIdentifier)
        .put("missingReferenceMetadataID", missingReferenceMetadataID)
        .put("modificationDate", modificationDate)
        .put("name", name)
        .put("size", size)
        .put("sizeBytes", sizeBytes)
        .put("symlinkTarget", symlinkTarget)
        .put("url", json::FileURL{url})
        .end();
}

bool FCPMediaFile::readJson(json::PullReader &in, FCPMediaFile &f)
{
    json::MemberReader r(in, key::names);
    json::FileURL location;
    while (r.next()) {
        switch (r.index()) {
        case key::creationDate: r.optional(f.creationDate); break;
        case key::expectedChannelCount: r.optional(f.expectedChannelCount); break;
        case key::expectedCodecHint: r.optional(f.expectedCodecHint); break;
        case key::expectedDurationSeconds: r.optional(f.expectedDurationSeconds); break;
        case key::expectedSampleRate: r.optional(f.expectedSampleRate); break;
        case key::id: r.required(f.id); break;
        case key::isMissingReference: r.withDefault(f.isMissingReference, false); break;
        case key::isSymlink: r.required(f.isSymlink); break;
        case key::mediaType: r.required(f.mediaType); break;
        case key::missingReferenceEventDatabasePath: r.optional(f.missingReferenceEventDatabasePath); break;
        case key::missingReferenceExpectedRelativePath: r.optional(f.missingReferenceExpectedRelativePath); break;
        case key::missingReferenceLibraryPath: r.optional(f.missingReferenceLibraryPath); break;
        case key::missingReferenceMediaIdentifier: r.optional(f.missingReferenceMediaIdentifier); break;
        case key::missingReferenceMetadataID: r.optional(f.missingReferenceMetadataID); break;
        case key::modificationDate: r.optional(f.modificationDate); break;
        case key::name: r.required(f.name); break;
        case key::size: r.required(f.size); break;
        case key::sizeBytes: r.required(f.sizeBytes); break;
        case key::symlinkTarget: r.optional(f.symlinkTarget); break;
        case key::url: r.required(location); break;
        }
    }
    f.url = std::move(location.path);
    return r.finish(json::MemberReader::mask(key::id, key::url, key::name, key::size, key::sizeBytes, key::mediaType,
                                             key::isSymlink));
}

} // namespace rc
