#include "model/FCPLibraryInfo.h"

#include "core/JsonStreamCodec.h"

namespace rc {
namespace {

// Keys in the order QJsonObject sorts them (the order of the files).
namespace stats {
enum : int { analysisFilesBytes, proxyMediaBytes, renderFilesBytes, transcodedMediaBytes };
constexpr std::array<std::string_view, 4> names{"analysisFilesBytes", "proxyMediaBytes", "renderFilesBytes",
                                                "transcodedMediaBytes"};
} // namespace stats

namespace cache {
enum : int { type, url };
constexpr std::array<std::string_view, 2> names{"type", "url"};
} // namespace cache

namespace media {
enum : int { audioCount, audioFormats, imageCount, imageFormats, videoCount, videoFormats };
constexpr std::array<std::string_view, 6> names{"audioCount", "audioFormats", "imageCount",
                                                "imageFormats", "videoCount", "videoFormats"};
} // namespace media

namespace event {
enum : int {
    audioCount,
    creationDate,
    id,
    imageCount,
    mediaCount,
    modificationDate,
    name,
    originalMediaSize,
    renderStats,
    url,
    videoCount,
};
constexpr std::array<std::string_view, 11> names{
    "audioCount", "creationDate",      "id",          "imageCount", "mediaCount", "modificationDate",
    "name",       "originalMediaSize", "renderStats", "url",        "videoCount",
};
} // namespace event

namespace library {
enum : int {
    cacheLocation,
    creationDate,
    events,
    id,
    mediaInfo,
    modificationDate,
    name,
    originalMediaSize,
    projectCount,
    renderStats,
    totalSize,
    totalSizeBytes,
    url,
};
constexpr std::array<std::string_view, 13> names{
    "cacheLocation", "creationDate",      "events",       "id",          "mediaInfo",
    "modificationDate", "name",           "originalMediaSize", "projectCount", "renderStats",
    "totalSize",     "totalSizeBytes",    "url",
};
} // namespace library

} // namespace

void FCPRenderStats::writeJson(json::StreamWriter &out) const
{
    json::StreamObject(out)
        .put("analysisFilesBytes", analysisFilesBytes)
        .put("proxyMediaBytes", proxyMediaBytes)
        .put("renderFilesBytes", renderFilesBytes)
        .put("transcodedMediaBytes", transcodedMediaBytes)
        .end();
}

bool FCPRenderStats::readJson(json::PullReader &in, FCPRenderStats &s)
{
    json::MemberReader r(in, stats::names);
    while (r.next()) {
        switch (r.index()) {
        case stats::analysisFilesBytes: r.required(s.analysisFilesBytes); break;
        case stats::proxyMediaBytes: r.required(s.proxyMediaBytes); break;
        case stats::renderFilesBytes: r.required(s.renderFilesBytes); break;
        case stats::transcodedMediaBytes: r.required(s.transcodedMediaBytes); break;
        }
    }
    return r.finish(json::MemberReader::mask(stats::analysisFilesBytes, stats::proxyMediaBytes,
                                             stats::renderFilesBytes, stats::transcodedMediaBytes));
}

void FCPCacheLocation::writeJson(json::StreamWriter &out) const
{
    if (kind == Kind::external)
        json::StreamObject(out).put("type", QStringLiteral("external")).put("url", json::FileURL{url}).end();
    else
        json::StreamObject(out).put("type", QStringLiteral("inLibrary")).end();
}

bool FCPCacheLocation::readJson(json::PullReader &in, FCPCacheLocation &out)
{
    // The folder is looked at only for an external location: for any other
    // type a damaged "url" is no fault.
    json::MemberReader r(in, cache::names);
    QString type;
    json::FileURL folder;
    bool folderRead = false;
    while (r.next()) {
        switch (r.index()) {
        case cache::type: r.required(type); break;
        case cache::url: folderRead = r.attempt(folder); break;
        }
    }
    if (!r.finish(json::MemberReader::mask(cache::type)))
        return false;
    if (type != QLatin1StringView("external")) {
        out = inLibrary();
        return true;
    }
    if (!folderRead)
        return false;
    out = external(folder.path);
    return true;
}

void FCPMediaInfo::writeJson(json::StreamWriter &out) const
{
    json::StreamObject(out)
        .put("audioCount", audioCount)
        .put("audioFormats", audioFormats)
        .put("imageCount", imageCount)
        .put("imageFormats", imageFormats)
        .put("videoCount", videoCount)
        .put("videoFormats", videoFormats)
        .end();
}

bool FCPMediaInfo::readJson(json::PullReader &in, FCPMediaInfo &m)
{
    json::MemberReader r(in, media::names);
    while (r.next()) {
        switch (r.index()) {
        case media::audioCount: r.required(m.audioCount); break;
        case media::audioFormats: r.required(m.audioFormats); break;
        case media::imageCount: r.required(m.imageCount); break;
        case media::imageFormats: r.required(m.imageFormats); break;
        case media::videoCount: r.required(m.videoCount); break;
        case media::videoFormats: r.required(m.videoFormats); break;
        }
    }
    return r.finish(json::MemberReader::mask(media::audioCount, media::audioFormats, media::imageCount,
                                             media::imageFormats, media::videoCount, media::videoFormats));
}

void FCPEvent::writeJson(json::StreamWriter &out) const
{
    json::StreamObject(out)
        .put("audioCount", audioCount)
        .put("creationDate", creationDate)
        .put("id", id)
        .put("imageCount", imageCount)
        .put("mediaCount", mediaCount)
        .put("modificationDate", modificationDate)
        .put("name", name)
        .put("originalMediaSize", originalMediaSize)
        .put("renderStats", renderStats)
        .put("url", json::FileURL{url})
        .put("videoCount", videoCount)
        .end();
}

bool FCPEvent::readJson(json::PullReader &in, FCPEvent &e)
{
    json::MemberReader r(in, event::names);
    json::FileURL folder;
    while (r.next()) {
        switch (r.index()) {
        case event::audioCount: r.withDefault<qint64>(e.audioCount, 0); break;
        case event::creationDate: r.optional(e.creationDate); break;
        case event::id: r.required(e.id); break;
        case event::imageCount: r.withDefault<qint64>(e.imageCount, 0); break;
        case event::mediaCount: r.required(e.mediaCount); break;
        case event::modificationDate: r.optional(e.modificationDate); break;
        case event::name: r.required(e.name); break;
        case event::originalMediaSize: r.required(e.originalMediaSize); break;
        case event::renderStats: r.required(e.renderStats); break;
        case event::url: r.required(folder); break;
        case event::videoCount: r.withDefault<qint64>(e.videoCount, 0); break;
        }
    }
    e.url = std::move(folder.path);
    return r.finish(json::MemberReader::mask(event::id, event::name, event::url, event::mediaCount,
                                             event::originalMediaSize, event::renderStats));
}

void FCPLibraryInfo::writeJson(json::StreamWriter &out) const
{
    json::StreamObject(out)
        .put("cacheLocation", cacheLocation)
        .put("creationDate", creationDate)
        .put("events", events)
        .put("id", id)
        .put("mediaInfo", mediaInfo)
        .put("modificationDate", modificationDate)
        .put("name", name)
        .put("originalMediaSize", originalMediaSize)
        .put("projectCount", projectCount)
        .put("renderStats", renderStats)
        .put("totalSize", totalSize)
        .put("totalSizeBytes", totalSizeBytes)
        .put("url", json::FileURL{url})
        .end();
}

bool FCPLibraryInfo::readJson(json::PullReader &in, FCPLibraryInfo &l)
{
    json::MemberReader r(in, library::names);
    json::FileURL bundle;
    while (r.next()) {
        switch (r.index()) {
        case library::cacheLocation: r.required(l.cacheLocation); break;
        case library::creationDate: r.optional(l.creationDate); break;
        case library::events: r.required(l.events); break;
        case library::id: r.required(l.id); break;
        case library::mediaInfo: r.required(l.mediaInfo); break;
        case library::modificationDate: r.optional(l.modificationDate); break;
        case library::name: r.required(l.name); break;
        case library::originalMediaSize: r.required(l.originalMediaSize); break;
        case library::projectCount: r.required(l.projectCount); break;
        case library::renderStats: r.required(l.renderStats); break;
        case library::totalSize: r.required(l.totalSize); break;
        case library::totalSizeBytes: r.required(l.totalSizeBytes); break;
        case library::url: r.required(bundle); break;
        }
    }
    l.url = std::move(bundle.path);
    return r.finish(json::MemberReader::mask(library::cacheLocation, library::events, library::id, library::mediaInfo,
                                             library::name, library::originalMediaSize, library::projectCount,
                                             library::renderStats, library::totalSize, library::totalSizeBytes,
                                             library::url));
}

} // namespace rc
