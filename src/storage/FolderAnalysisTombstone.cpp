#include "storage/FolderAnalysisTombstone.h"

namespace rc {

QJsonValue FolderAnalysisTombstone::toJson() const
{
    return json::ObjectWriter()
        .put("generation", generation)
        .put("recordedAt", recordedAt)
        .put("folderPath", folderPath)
        .put("paths", QList<QString>(paths));
}

json::Decoded<FolderAnalysisTombstone> FolderAnalysisTombstone::fromJson(const QJsonValue &value, const QString &path)
{
    json::ObjectReader r(value, path);
    FolderAnalysisTombstone t;
    t.generation = r.required<qint64>("generation");
    t.recordedAt = r.required<QDateTime>("recordedAt");
    t.folderPath = r.required<QString>("folderPath");
    t.paths = r.required<QList<QString>>("paths");
    return r.finish(std::move(t));
}

} // namespace rc
