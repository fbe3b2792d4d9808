#include "model/FCPLibraryInfo.h"

#include "core/JsonTagged.h"

namespace rc {
namespace {

using Stats = FCPRenderStats;
constexpr auto kRenderStatsMembers =
    json::members<Stats>(json::required("renderFilesBytes", &Stats::renderFilesBytes),
                         json::required("transcodedMediaBytes", &Stats::transcodedMediaBytes),
                         json::required("proxyMediaBytes", &Stats::proxyMediaBytes),
                         json::required("analysisFilesBytes", &Stats::analysisFilesBytes));

// The folder is looked at only for an external location: for any other type
// a damaged "url" is no fault.
constexpr auto kCacheLocationForm = json::tagged<FCPCacheLocation>(
    "type", "inLibrary",
    json::variant("external", "url", &FCPCacheLocation::externalFolder, &FCPCacheLocation::external, json::asFileURL));

using Media = FCPMediaInfo;
constexpr auto kMediaInfoMembers = json::members<Media>(json::required("videoCount", &Media::videoCount),
                                                        json::required("audioCount", &Media::audioCount),
                                                        json::required("imageCount", &Media::imageCount),
                                                        json::required("videoFormats", &Media::videoFormats),
                                                        json::required("audioFormats", &Media::audioFormats),
                                                        json::required("imageFormats", &Media::imageFormats));

// The per-kind counts are missing from records written by older versions.
using Event = FCPEvent;
constexpr auto kEventMembers = json::members<Event>(json::required("id", &Event::id),
                                                    json::required("name", &Event::name),
                                                    json::required("url", &Event::url, json::asFileURL),
                                                    json::required("mediaCount", &Event::mediaCount),
                                                    json::withDefault("videoCount", &Event::videoCount, 0),
                                                    json::withDefault("audioCount", &Event::audioCount, 0),
                                                    json::withDefault("imageCount", &Event::imageCount, 0),
                                                    json::required("originalMediaSize", &Event::originalMediaSize),
                                                    json::required("renderStats", &Event::renderStats),
                                                    json::optional("creationDate", &Event::creationDate),
                                                    json::optional("modificationDate", &Event::modificationDate));

using Library = FCPLibraryInfo;
constexpr auto kLibraryMembers =
    json::members<Library>(json::required("id", &Library::id),
                           json::required("name", &Library::name),
                           json::required("url", &Library::url, json::asFileURL),
                           json::required("events", &Library::events),
                           json::required("totalSize", &Library::totalSize),
                           json::required("totalSizeBytes", &Library::totalSizeBytes),
                           json::required("originalMediaSize", &Library::originalMediaSize),
                           json::required("renderStats", &Library::renderStats),
                           json::optional("creationDate", &Library::creationDate),
                           json::optional("modificationDate", &Library::modificationDate),
                           json::required("mediaInfo", &Library::mediaInfo),
                           json::required("projectCount", &Library::projectCount),
                           json::required("cacheLocation", &Library::cacheLocation));

using Basic = FCPBasicInfo;
constexpr auto kBasicInfoMembers =
    json::members<Basic>(json::required("totalSizeBytes", &Basic::totalSizeBytes),
                         json::required("originalMediaSizeBytes", &Basic::originalMediaSizeBytes),
                         json::required("eventCount", &Basic::eventCount),
                         json::required("projectCount", &Basic::projectCount),
                         json::optional("modificationDate", &Basic::modificationDate));

} // namespace

QJsonValue FCPRenderStats::toJson() const
{
    return json::toJson<kRenderStatsMembers>(*this);
}

json::Decoded<FCPRenderStats> FCPRenderStats::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kRenderStatsMembers>(value, path);
}

void FCPRenderStats::writeJson(json::StreamWriter &out) const
{
    json::writeJson<kRenderStatsMembers>(out, *this);
}

bool FCPRenderStats::readJson(json::PullReader &in, FCPRenderStats &out)
{
    return json::readJson<kRenderStatsMembers>(in, out);
}

QJsonValue FCPCacheLocation::toJson() const
{
    return json::toJson<kCacheLocationForm>(*this);
}

json::Decoded<FCPCacheLocation> FCPCacheLocation::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kCacheLocationForm>(value, path);
}

void FCPCacheLocation::writeJson(json::StreamWriter &out) const
{
    json::writeJson<kCacheLocationForm>(out, *this);
}

bool FCPCacheLocation::readJson(json::PullReader &in, FCPCacheLocation &out)
{
    return json::readJson<kCacheLocationForm>(in, out);
}

QJsonValue FCPMediaInfo::toJson() const
{
    return json::toJson<kMediaInfoMembers>(*this);
}

json::Decoded<FCPMediaInfo> FCPMediaInfo::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kMediaInfoMembers>(value, path);
}

void FCPMediaInfo::writeJson(json::StreamWriter &out) const
{
    json::writeJson<kMediaInfoMembers>(out, *this);
}

bool FCPMediaInfo::readJson(json::PullReader &in, FCPMediaInfo &out)
{
    return json::readJson<kMediaInfoMembers>(in, out);
}

QJsonValue FCPEvent::toJson() const
{
    return json::toJson<kEventMembers>(*this);
}

json::Decoded<FCPEvent> FCPEvent::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kEventMembers>(value, path);
}

void FCPEvent::writeJson(json::StreamWriter &out) const
{
    json::writeJson<kEventMembers>(out, *this);
}

bool FCPEvent::readJson(json::PullReader &in, FCPEvent &out)
{
    return json::readJson<kEventMembers>(in, out);
}

QJsonValue FCPLibraryInfo::toJson() const
{
    return json::toJson<kLibraryMembers>(*this);
}

json::Decoded<FCPLibraryInfo> FCPLibraryInfo::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kLibraryMembers>(value, path);
}

void FCPLibraryInfo::writeJson(json::StreamWriter &out) const
{
    json::writeJson<kLibraryMembers>(out, *this);
}

bool FCPLibraryInfo::readJson(json::PullReader &in, FCPLibraryInfo &out)
{
    return json::readJson<kLibraryMembers>(in, out);
}

QJsonValue FCPBasicInfo::toJson() const
{
    return json::toJson<kBasicInfoMembers>(*this);
}

json::Decoded<FCPBasicInfo> FCPBasicInfo::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kBasicInfoMembers>(value, path);
}

} // namespace rc
