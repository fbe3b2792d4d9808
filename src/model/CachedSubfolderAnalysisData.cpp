#include "model/CachedSubfolderAnalysisData.h"

#include "core/JsonMembers.h"

namespace rc {
namespace {

using S = CachedSubfolderSummary;
constexpr auto kSummaryMembers = json::members<S>(json::required("path", &S::path),
                                                  json::required("totalFiles", &S::totalFiles),
                                                  json::required("filesAnalyzed", &S::filesAnalyzed),
                                                  json::required("isCompleted", &S::isCompleted));

using D = CachedSubfolderAnalysisData;
constexpr auto kMembers = json::members<D>(json::required("version", &D::version),
                                           json::required("folderId", &D::folderId),
                                           json::required("cachedAt", &D::cachedAt),
                                           json::required("summaries", &D::summaries));

} // namespace

QJsonValue CachedSubfolderSummary::toJson() const
{
    return json::toJson<kSummaryMembers>(*this);
}

json::Decoded<CachedSubfolderSummary> CachedSubfolderSummary::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kSummaryMembers>(value, path);
}

QJsonValue CachedSubfolderAnalysisData::toJson() const
{
    return json::toJson<kMembers>(*this);
}

json::Decoded<CachedSubfolderAnalysisData> CachedSubfolderAnalysisData::fromJson(const QJsonValue &value,
                                                                                 const QString &path)
{
    return json::fromJson<kMembers>(value, path);
}

} // namespace rc
