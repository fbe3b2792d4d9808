#include "model/Page3PreprocessSnapshot.h"

namespace rc {

QJsonValue Page3PreprocessSnapshot::toJson() const
{
    // The UUID-keyed maps go out as arrays alternating key and value.
    return json::ObjectWriter()
        .put("flatFiles", flatFiles)
        .put("groupedFiles", groupedFiles)
        .put("fileByID", fileByID)
        .put("eventPathMap", eventPathMap)
        .put("fileEventNameMap", fileEventNameMap)
        .put("fileVolumeNameMap", fileVolumeNameMap)
        .put("symlinkDisplayPathMap", symlinkDisplayPathMap)
        .put("originalLibraryNameMap", originalLibraryNameMap)
        .put("snapshotVersion", snapshotVersion)
        .put("createdAt", createdAt);
}

json::Decoded<Page3PreprocessSnapshot> Page3PreprocessSnapshot::fromJson(const QJsonValue &value,
                                                                         const QString &path)
{
    json::ObjectReader r(value, path);
    Page3PreprocessSnapshot s;
    s.flatFiles = r.required<QList<FCPMediaFile>>("flatFiles");
    s.groupedFiles = r.required<QList<EventGroup>>("groupedFiles");
    s.fileByID = r.required<QHash<QUuid, FCPMediaFile>>("fileByID");
    s.eventPathMap = r.required<QHash<QString, QString>>("eventPathMap");
    s.fileEventNameMap = r.required<QHash<QUuid, QString>>("fileEventNameMap");
    s.fileVolumeNameMap = r.required<QHash<QUuid, QString>>("fileVolumeNameMap");
    s.symlinkDisplayPathMap = r.required<QHash<QUuid, QString>>("symlinkDisplayPathMap");
    s.originalLibraryNameMap = r.required<QHash<QUuid, QString>>("originalLibraryNameMap");
    s.snapshotVersion = r.required<qint64>("snapshotVersion");
    s.createdAt = r.required<QDateTime>("createdAt");
    return r.finish(std::move(s));
}

} // namespace rc
