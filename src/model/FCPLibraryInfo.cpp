#include "model/FCPLibraryInfo.h"

namespace rc {

using json::FileURL;
using json::ObjectReader;
using json::ObjectWriter;

QJsonValue FCPRenderStats::toJson() const
{
    return ObjectWriter()
        .put("renderFilesBytes", renderFilesBytes)
        .put("transcodedMediaBytes", transcodedMediaBytes)
        .put("proxyMediaBytes", proxyMediaBytes)
        .put("analysisFilesBytes", analysisFilesBytes);
}

json::Decoded<FCPRenderStats> FCPRenderStats::fromJson(const QJsonValue &value, const QString &path)
{
    ObjectReader r(value, path);
    FCPRenderStats s;
    s.renderFilesBytes = r.required<qint64>("renderFilesBytes");
    s.transcodedMediaBytes = r.required<qint64>("transcodedMediaBytes");
    s.proxyMediaBytes = r.required<qint64>("proxyMediaBytes");
    s.analysisFilesBytes = r.required<qint64>("analysisFilesBytes");
    return r.finish(std::move(s));
}

QJsonValue FCPCacheLocation::toJson() const
{
    if (kind == Kind::external)
        return ObjectWriter().put("type", QStringLiteral("external")).put("url", FileURL{url});
    return ObjectWriter().put("type", QStringLiteral("inLibrary"));
}

json::Decoded<FCPCacheLocation> FCPCacheLocation::fromJson(const QJsonValue &value, const QString &path)
{
    ObjectReader r(value, path);
    const QString type = r.required<QString>("type");
    if (!r.ok() || type != QLatin1String("external"))
        return r.finish(FCPCacheLocation::inLibrary());
    const QString folder = r.required<FileURL>("url").path;
    return r.finish(FCPCacheLocation::external(folder));
}

QJsonValue FCPMediaInfo::toJson() const
{
    return ObjectWriter()
        .put("videoCount", videoCount)
        .put("audioCount", audioCount)
        .put("imageCount", imageCount)
        .put("videoFormats", videoFormats)
        .put("audioFormats", audioFormats)
        .put("imageFormats", imageFormats);
}

json::Decoded<FCPMediaInfo> FCPMediaInfo::fromJson(const QJsonValue &value, const QString &path)
{
    using Formats = QHash<QString, qint64>;
    ObjectReader r(value, path);
    FCPMediaInfo m;
    m.videoCount = r.required<qint64>("videoCount");
    m.audioCount = r.required<qint64>("audioCount");
    m.imageCount = r.required<qint64>("imageCount");
    m.videoFormats = r.required<Formats>("videoFormats");
    m.audioFormats = r.required<Formats>("audioFormats");
    m.imageFormats = r.required<Formats>("imageFormats");
    return r.finish(std::move(m));
}

QJsonValue FCPEvent::toJson() const
{
    return ObjectWriter()
        .put("id", id)
        .put("name", name)
        .put("url", FileURL{url})
        .put("mediaCount", mediaCount)
        .put("videoCount", videoCount)
        .put("audioCount", audioCount)
        .put("imageCount", imageCount)
        .put("originalMediaSize", originalMediaSize)
        .put("renderStats", renderStats)
        .put("creationDate", creationDate)
        .put("modificationDate", modificationDate);
}

json::Decoded<FCPEvent> FCPEvent::fromJson(const QJsonValue &value, const QString &path)
{
    ObjectReader r(value, path);
    FCPEvent e;
    e.id = r.required<QUuid>("id");
    e.name = r.required<QString>("name");
    e.url = r.required<FileURL>("url").path;
    e.mediaCount = r.required<qint64>("mediaCount");
    // Written by older versions without the per-kind counts.
    e.videoCount = r.withDefault<qint64>("videoCount", 0);
    e.audioCount = r.withDefault<qint64>("audioCount", 0);
    e.imageCount = r.withDefault<qint64>("imageCount", 0);
    e.originalMediaSize = r.required<QString>("originalMediaSize");
    e.renderStats = r.required<FCPRenderStats>("renderStats");
    e.creationDate = r.optional<QDateTime>("creationDate");
    e.modificationDate = r.optional<QDateTime>("modificationDate");
    return r.finish(std::move(e));
}

QJsonValue FCPLibraryInfo::toJson() const
{
    return ObjectWriter()
        .put("id", id)
        .put("name", name)
        .put("url", FileURL{url})
        .put("events", events)
        .put("totalSize", totalSize)
        .put("totalSizeBytes", totalSizeBytes)
        .put("originalMediaSize", originalMediaSize)
        .put("renderStats", renderStats)
        .put("creationDate", creationDate)
        .put("modificationDate", modificationDate)
        .put("mediaInfo", mediaInfo)
        .put("projectCount", projectCount)
        .put("cacheLocation", cacheLocation);
}

json::Decoded<FCPLibraryInfo> FCPLibraryInfo::fromJson(const QJsonValue &value, const QString &path)
{
    ObjectReader r(value, path);
    FCPLibraryInfo l;
    l.id = r.required<QUuid>("id");
    l.name = r.required<QString>("name");
    l.url = r.required<FileURL>("url").path;
    l.events = r.required<QList<FCPEvent>>("events");
    l.totalSize = r.required<QString>("totalSize");
    l.totalSizeBytes = r.required<qint64>("totalSizeBytes");
    l.originalMediaSize = r.required<QString>("originalMediaSize");
    l.renderStats = r.required<FCPRenderStats>("renderStats");
    l.creationDate = r.optional<QDateTime>("creationDate");
    l.modificationDate = r.optional<QDateTime>("modificationDate");
    l.mediaInfo = r.required<FCPMediaInfo>("mediaInfo");
    l.projectCount = r.required<qint64>("projectCount");
    l.cacheLocation = r.required<FCPCacheLocation>("cacheLocation");
    return r.finish(std::move(l));
}

QJsonValue FCPBasicInfo::toJson() const
{
    return ObjectWriter()
        .put("totalSizeBytes", totalSizeBytes)
        .put("originalMediaSizeBytes", originalMediaSizeBytes)
        .put("eventCount", eventCount)
        .put("projectCount", projectCount)
        .put("modificationDate", modificationDate);
}

json::Decoded<FCPBasicInfo> FCPBasicInfo::fromJson(const QJsonValue &value, const QString &path)
{
    ObjectReader r(value, path);
    FCPBasicInfo b;
    b.totalSizeBytes = r.required<qint64>("totalSizeBytes");
    b.originalMediaSizeBytes = r.required<qint64>("originalMediaSizeBytes");
    b.eventCount = r.required<qint64>("eventCount");
    b.projectCount = r.required<qint64>("projectCount");
    b.modificationDate = r.optional<QDateTime>("modificationDate");
    return r.finish(std::move(b));
}

} // namespace rc
