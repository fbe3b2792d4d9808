#include "model/Page3PreprocessSnapshot.h"

#include "core/JsonMembers.h"

namespace rc {
namespace {

// The UUID-keyed maps are arrays alternating key and value.
using S = Page3PreprocessSnapshot;
constexpr auto kMembers = json::members<S>(json::required("flatFiles", &S::flatFiles),
                                           json::required("groupedFiles", &S::groupedFiles),
                                           json::required("fileByID", &S::fileByID),
                                           json::required("eventPathMap", &S::eventPathMap),
                                           json::required("fileEventNameMap", &S::fileEventNameMap),
                                           json::required("fileVolumeNameMap", &S::fileVolumeNameMap),
                                           json::required("symlinkDisplayPathMap", &S::symlinkDisplayPathMap),
                                           json::required("originalLibraryNameMap", &S::originalLibraryNameMap),
                                           json::required("snapshotVersion", &S::snapshotVersion),
                                           json::required("createdAt", &S::createdAt));

} // namespace

QJsonValue Page3PreprocessSnapshot::toJson() const
{
    return json::toJson<kMembers>(*this);
}

json::Decoded<Page3PreprocessSnapshot> Page3PreprocessSnapshot::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kMembers>(value, path);
}

} // namespace rc
