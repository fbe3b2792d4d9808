#include "storage/MediaSourceReference.h"

namespace rc {

QJsonValue MediaSourceReference::toJson() const
{
    return json::ObjectWriter()
        .put("libraryPath", libraryPath)
        .put("libraryName", libraryName)
        .put("matchType", matchType)
        .put("fileName", fileName)
        .put("sizeBytes", sizeBytes)
        .put("mediaType", mediaType)
        .put("nleType", nleType);
}

json::Decoded<MediaSourceReference> MediaSourceReference::fromJson(const QJsonValue &value, const QString &path)
{
    json::ObjectReader r(value, path);
    MediaSourceReference ref;
    ref.libraryPath = r.required<QString>("libraryPath");
    ref.libraryName = r.required<QString>("libraryName");
    ref.matchType = r.required<MatchType>("matchType");
    ref.fileName = r.required<QString>("fileName");
    ref.sizeBytes = r.required<qint64>("sizeBytes");
    ref.mediaType = r.required<MediaKind>("mediaType");
    ref.nleType = r.withDefault<NLEType>("nleType", NLEType::finalCutPro);
    return r.finish(std::move(ref));
}

} // namespace rc
