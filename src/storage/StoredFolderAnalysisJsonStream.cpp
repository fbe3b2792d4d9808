#include "storage/StoredFolderAnalysis.h"

#include "core/JsonStreamCodec.h"

namespace rc {
namespace {

// Keys in the order QJsonObject sorts them (the order of the file).
namespace key {
enum : int {
    analysisResult,
    folderModificationDate,
    folderPath,
    librarySnapshotID,
    relativePath,
    storedAt,
    version,
    volumeName,
};
constexpr std::array<std::string_view, 8> names{
    "analysisResult", "folderModificationDate", "folderPath", "librarySnapshotID",
    "relativePath",   "storedAt",               "version",    "volumeName",
};
} // namespace key

} // namespace

void StoredFolderAnalysis::writeJson(json::StreamWriter &out) const
{
    json::StreamObject(out)
        .put("analysisResult", analysisResult)
        .put("folderModificationDate", folderModificationDate)
        .put("folderPath", folderPath)
        .put("librarySnapshotID", librarySnapshotID)
        .put("relativePath", relativePath)
        .put("storedAt", storedAt)
        .put("version", version)
        .put("volumeName", volumeName)
        .end();
}

bool StoredFolderAnalysis::readJson(json::PullReader &in, StoredFolderAnalysis &record)
{
    json::MemberReader r(in, key::names);
    while (r.next()) {
        switch (r.index()) {
        case key::analysisResult: r.required(record.analysisResult); break;
        case key::folderModificationDate: r.required(record.folderModificationDate); break;
        case key::folderPath: r.required(record.folderPath); break;
        case key::librarySnapshotID: r.optional(record.librarySnapshotID); break;
        case key::relativePath: r.optional(record.relativePath); break;
        case key::storedAt: r.required(record.storedAt); break;
        case key::version: r.required(record.version); break;
        case key::volumeName: r.optional(record.volumeName); break;
        }
    }
    return r.finish(json::MemberReader::mask(key::analysisResult, key::folderModificationDate, key::folderPath,
                                             key::storedAt, key::version));
}

} // namespace rc
