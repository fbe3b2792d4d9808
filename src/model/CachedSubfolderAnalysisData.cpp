#include "model/CachedSubfolderAnalysisData.h"

namespace rc {

QJsonValue CachedSubfolderSummary::toJson() const
{
    return json::ObjectWriter()
        .put("path", path)
        .put("totalFiles", totalFiles)
        .put("filesAnalyzed", filesAnalyzed)
        .put("isCompleted", isCompleted);
}

json::Decoded<CachedSubfolderSummary> CachedSubfolderSummary::fromJson(const QJsonValue &value, const QString &path)
{
    json::ObjectReader r(value, path);
    CachedSubfolderSummary s;
    s.path = r.required<QString>("path");
    s.totalFiles = r.required<qint64>("totalFiles");
    s.filesAnalyzed = r.required<qint64>("filesAnalyzed");
    s.isCompleted = r.required<bool>("isCompleted");
    return r.finish(std::move(s));
}

QJsonValue CachedSubfolderAnalysisData::toJson() const
{
    return json::ObjectWriter()
        .put("version", version)
        .put("folderId", folderId)
        .put("cachedAt", cachedAt)
        .put("summaries", summaries);
}

json::Decoded<CachedSubfolderAnalysisData> CachedSubfolderAnalysisData::fromJson(const QJsonValue &value,
                                                                                 const QString &path)
{
    json::ObjectReader r(value, path);
    CachedSubfolderAnalysisData d;
    d.version = r.required<qint64>("version");
    d.folderId = r.required<QUuid>("folderId");
    d.cachedAt = r.required<QDateTime>("cachedAt");
    d.summaries = r.required<QList<CachedSubfolderSummary>>("summaries");
    return r.finish(std::move(d));
}

} // namespace rc
