#include "storage/StoredFolderAnalysis.h"

#include "core/JsonMembers.h"
#include "storage/VolumeKeyedRecords.h"

namespace rc {
namespace {

// Any version is read.
using A = StoredFolderAnalysis;
constexpr auto kMembers = json::members<A>(json::required("version", &A::version),
                                           json::optional("volumeName", &A::volumeName),
                                           json::optional("relativePath", &A::relativePath),
                                           json::required("folderPath", &A::folderPath),
                                           json::required("folderModificationDate", &A::folderModificationDate),
                                           json::required("storedAt", &A::storedAt),
                                           json::required("analysisResult", &A::analysisResult),
                                           json::optional("librarySnapshotID", &A::librarySnapshotID));

} // namespace

void StoredFolderAnalysis::describeFolder(const QString &folderURL, const QDateTime &modificationDate)
{
    const VolumeFields fields = volumeFieldsOf(folderURL);
    volumeName = fields.volumeName;
    relativePath = fields.relativePath;
    folderPath = folderURL;
    folderModificationDate = modificationDate;
}

QJsonValue StoredFolderAnalysis::toJson() const
{
    return json::toJson<kMembers>(*this);
}

json::Decoded<StoredFolderAnalysis> StoredFolderAnalysis::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kMembers>(value, path);
}

void StoredFolderAnalysis::writeJson(json::StreamWriter &out) const
{
    json::writeJson<kMembers>(out, *this);
}

bool StoredFolderAnalysis::readJson(json::PullReader &in, StoredFolderAnalysis &out)
{
    return json::readJson<kMembers>(in, out);
}

} // namespace rc
