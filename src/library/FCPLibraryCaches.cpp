#include "library/FCPLibraryCaches.h"

#include "core/Localizable.h"
#include "library/CacheFolders.h"
#include "library/FCPLibrarySettings.h"
#include "library/LibraryBundleLayout.h"

namespace rc {

QString cacheTypeRawValue(CacheType type)
{
    switch (type) {
    case CacheType::renderFiles: return bundle::kRenderFiles.toString();
    case CacheType::transcodedMedia: return bundle::kTranscodedMedia.toString();
    case CacheType::proxyMedia: return bundle::kProxyMedia.toString();
    case CacheType::analysisFiles: return bundle::kAnalysisFiles.toString();
    }
    return {};
}

std::optional<CacheType> cacheTypeFromRawValue(const QString &raw)
{
    for (CacheType type : {CacheType::renderFiles, CacheType::transcodedMedia, CacheType::proxyMedia,
                           CacheType::analysisFiles})
        if (raw == cacheTypeRawValue(type))
            return type;
    return std::nullopt;
}

QString cacheTypeLocalizedName(CacheType type)
{
    switch (type) {
    case CacheType::renderFiles: return localized(QStringLiteral("render_files"));
    case CacheType::transcodedMedia: return localized(QStringLiteral("optimized_media"));
    case CacheType::proxyMedia: return localized(QStringLiteral("proxy_media"));
    case CacheType::analysisFiles: return localized(QStringLiteral("analysis_files"));
    }
    return {};
}

QString cacheGroupRawValue(CacheGroup group)
{
    return group == CacheGroup::renderCache ? QStringLiteral("renderCache") : QStringLiteral("convertedMedia");
}

std::optional<CacheGroup> cacheGroupFromRawValue(const QString &raw)
{
    for (CacheGroup group : {CacheGroup::renderCache, CacheGroup::convertedMedia})
        if (raw == cacheGroupRawValue(group))
            return group;
    return std::nullopt;
}

QString cacheGroupLocalizedName(CacheGroup group)
{
    return localized(group == CacheGroup::renderCache ? QStringLiteral("render_cache")
                                                      : QStringLiteral("converted_media"));
}

QString cacheGroupRegenerationText(CacheGroup group)
{
    return localized(group == CacheGroup::renderCache ? QStringLiteral("auto_regenerates")
                                                      : QStringLiteral("manual_regeneration_required"));
}

QList<CacheType> cacheTypesOfGroup(CacheGroup group)
{
    if (group == CacheGroup::renderCache)
        return {CacheType::renderFiles, CacheType::analysisFiles};
    return {CacheType::transcodedMedia, CacheType::proxyMedia};
}

QString CacheDeletionError::description() const
{
    return message + QStringLiteral(": ") + path;
}

namespace FCPLibraryAnalyzer {

FCPRenderStats renderStats(const QString &libraryPath)
{
    const LibrarySettings settings = readLibrarySettings(libraryPath);
    const auto bytesOf = [&](CacheType type) { return cacheBytes(cacheFolders(type, libraryPath, settings)); };
    return FCPRenderStats{bytesOf(CacheType::renderFiles), bytesOf(CacheType::transcodedMedia),
                          bytesOf(CacheType::proxyMedia), bytesOf(CacheType::analysisFiles)};
}

} // namespace FCPLibraryAnalyzer
} // namespace rc
