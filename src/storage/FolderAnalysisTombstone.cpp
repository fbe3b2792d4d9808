#include "storage/FolderAnalysisTombstone.h"

#include "core/JsonMembers.h"

namespace rc {
namespace {

using T = FolderAnalysisTombstone;
constexpr auto kMembers = json::members<T>(json::required("generation", &T::generation),
                                           json::required("recordedAt", &T::recordedAt),
                                           json::required("folderPath", &T::folderPath),
                                           json::required("paths", &T::paths));

} // namespace

QJsonValue FolderAnalysisTombstone::toJson() const
{
    return json::toJson<kMembers>(*this);
}

json::Decoded<FolderAnalysisTombstone> FolderAnalysisTombstone::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kMembers>(value, path);
}

} // namespace rc
