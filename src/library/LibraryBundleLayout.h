#pragma once

#include <QString>
#include <QStringView>

// The folder names of an editor library bundle. Comparisons against them are
// exact and case-sensitive: the editor writes them exactly so, and a user
// folder that only differs in case is not one of them.
namespace rc::bundle {

inline constexpr QStringView kBundleExtension = u"fcpbundle";
inline constexpr QStringView kEventDatabase = u"CurrentVersion.fcpevent";
inline constexpr QStringView kOriginalMedia = u"Original Media";
inline constexpr QStringView kRenderFiles = u"Render Files";
inline constexpr QStringView kTranscodedMedia = u"Transcoded Media";
inline constexpr QStringView kProxyMedia = u"Proxy Media";
inline constexpr QStringView kAnalysisFiles = u"Analysis Files";
inline constexpr QStringView kSettingsPlist = u"Settings.plist";

// An event's subfolders that hold media or caches; any other subfolder of an
// event is a project.
inline bool isEventMediaOrCacheFolder(QStringView name)
{
    return name == kOriginalMedia || name == kRenderFiles || name == kTranscodedMedia || name == kProxyMedia
           || name == kAnalysisFiles;
}

} // namespace rc::bundle
