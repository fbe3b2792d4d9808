#include "library/FCPLibraryAnalyzer.h"

#include "core/UnicodeText.h"
#include "library/CacheFolders.h"
#include "library/FCPLibraryFacts.h"
#include "library/FCPLibrarySettings.h"
#include "library/FolderSize.h"
#include "library/LibraryBundleLayout.h"
#include "platform/DirectoryWalker.h"

#include <QFileInfo>

#include <algorithm>

namespace rc::FCPLibraryAnalyzer {
namespace {

struct TopLevelEntry {
    QString path;
    QString name;
};

// The bundle's direct, non-hidden entries; nothing when it cannot be listed.
std::optional<QList<TopLevelEntry>> listTopLevel(const QString &bundlePath)
{
    QList<TopLevelEntry> entries;
    platform::WalkOptions options;
    options.wantStat = false;
    const bool listed = platform::listDirectory(bundlePath, options, [&entries](const platform::DirEntry &entry) {
        entries.append(TopLevelEntry{entry.path, entry.name});
        return platform::WalkAction::proceed;
    });
    if (!listed)
        return std::nullopt;
    return entries;
}

// An event of the top-level listing: a folder (a link to one counts) that
// holds the event database.
bool isEventFolder(const QString &path)
{
    return QFileInfo(path).isDir() && QFileInfo::exists(path + u'/' + bundle::kEventDatabase.toString());
}

QList<FCPEvent> buildEvents(const QList<TopLevelEntry> &entries, const BundleWalkResult &walk)
{
    QList<FCPEvent> events;
    for (const TopLevelEntry &entry : entries) {
        if (!isEventFolder(entry.path))
            continue;
        const auto summary = walk.eventMediaInfo.constFind(entry.name);
        const FCPMediaInfo *found = summary == walk.eventMediaInfo.constEnd() ? nullptr : &summary.value();
        const FileDates dates = fileDates(entry.path);
        events.append(makeEventRecord(entry.path, entry.name, found, walk.stats, dates.creationDate,
                                      dates.modificationDate));
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const FCPEvent &a, const FCPEvent &b) { return canonicallyLess(a.name, b.name); });
    return events;
}

// The library-wide figures: the walk's, with what the external roots hold in
// place of the bundle's own copies. Events keep the walk's figures.
LibraryFigures libraryFigures(const QString &bundlePath, const BundleWalkResult &walk)
{
    const SinglePassStats &stats = walk.stats;
    LibraryFigures figures;
    figures.totalSizeBytes = stats.totalSizeBytes;
    figures.originalMediaSizeBytes = stats.originalMediaSizeBytes;
    figures.renderStats = FCPRenderStats{stats.renderFilesSizeBytes, stats.transcodedMediaSizeBytes,
                                         stats.proxyMediaSizeBytes, stats.analysisFilesSizeBytes};

    // The external roots are measured by the folders the cache statistics
    // and the cache deletion use, so the three agree.
    const LibrarySettings settings = readLibrarySettings(bundlePath);
    const auto bytesOf = [&](CacheType type) { return cacheBytes(cacheFolders(type, bundlePath, settings)); };
    if (settings.cacheRoot) {
        figures.cacheLocation = FCPCacheLocation::external(*settings.cacheRoot);
        figures.renderStats.renderFilesBytes = bytesOf(CacheType::renderFiles);
        figures.renderStats.analysisFilesBytes = bytesOf(CacheType::analysisFiles);
    }
    if (settings.mediaRoot) {
        figures.renderStats.transcodedMediaBytes = bytesOf(CacheType::transcodedMedia);
        figures.renderStats.proxyMediaBytes = bytesOf(CacheType::proxyMedia);
        figures.originalMediaSizeBytes = folderSize(*settings.mediaRoot + u'/' + kExternalOriginalMediaFolder.toString());
    }
    const FileDates dates = fileDates(bundlePath);
    figures.creationDate = dates.creationDate;
    figures.modificationDate = dates.modificationDate;
    return figures;
}

} // namespace

std::optional<FCPLibraryAnalysisResult> analyze(const QString &bundlePath, bool resolveSymlinkSizes)
{
    QString base = bundlePath;
    while (base.size() > 1 && base.endsWith(u'/'))
        base.chop(1);
    const QString fileName = base.mid(base.lastIndexOf(u'/') + 1);
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot <= 0 || QStringView(fileName).mid(dot + 1) != bundle::kBundleExtension)
        return std::nullopt;

    // Listed before the walk: a bundle whose top level cannot be read gives
    // no result, so the deep walk would only be thrown away.
    const std::optional<QList<TopLevelEntry>> topLevel = listTopLevel(base);
    if (!topLevel)
        return std::nullopt;

    const BundleWalkResult walk = walkBundle(base, resolveSymlinkSizes);
    const LibraryFigures figures = libraryFigures(base, walk);
    const QList<FCPEvent> events = buildEvents(*topLevel, walk);

    FCPLibraryAnalysisResult result;
    result.info = makeLibraryInfo(bundlePath, fileName.left(dot), events, figures, walk);
    result.originalFiles = walk.originalFiles;
    result.symbolicLinkFiles = walk.symbolicLinkFiles;
    result.reclassifiedStaleIdentities = walk.reclassifiedStaleIdentities;
    result.originalMediaSizeBytes = figures.originalMediaSizeBytes;
    return result;
}

} // namespace rc::FCPLibraryAnalyzer
