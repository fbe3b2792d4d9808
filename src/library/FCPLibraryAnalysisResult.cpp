#include "library/FCPLibraryAnalysisResult.h"

#include "library/FCPLibraryLinks.h"
#include "model/FileSizeFormat.h"

#include <QUuid>

namespace rc::FCPLibraryAnalyzer {

FCPRenderStats SinglePassStats::eventRenderStats(const QString &eventName) const
{
    return FCPRenderStats{eventRenderFilesBytes.value(eventName, 0), eventTranscodedMediaBytes.value(eventName, 0),
                          eventProxyMediaBytes.value(eventName, 0), eventAnalysisFilesBytes.value(eventName, 0)};
}

FCPMediaFile makeOriginalRecord(const QString &path, const QString &name, qint64 sizeBytes, MediaKind kind,
                                const std::optional<QDateTime> &modified, const std::optional<QDateTime> &created)
{
    FCPMediaFile file;
    file.id = QUuid::createUuid();
    file.url = path;
    file.name = name;
    file.size = formatFileSize(sizeBytes, NoSizeText::zeroKBAtZero);
    file.sizeBytes = sizeBytes;
    file.mediaType = kind;
    file.isSymlink = false;
    file.modificationDate = modified;
    file.creationDate = created;
    return file;
}

FCPMediaFile makeLinkRecord(const QString &path, const QString &name, MediaKind kind,
                            const std::optional<QString> &target, std::optional<qint64> sizeBytes,
                            const std::optional<QDateTime> &modified, const std::optional<QDateTime> &created)
{
    FCPMediaFile file;
    file.id = QUuid::createUuid();
    file.url = path;
    file.name = name;
    file.size = sizeBytes ? formatFileSize(*sizeBytes, NoSizeText::zeroKBAtZero) : QStringLiteral("?");
    file.sizeBytes = sizeBytes.value_or(-1);
    file.mediaType = kind;
    file.isSymlink = true;
    file.symlinkTarget = target;
    file.modificationDate = modified;
    file.creationDate = created;
    return file;
}

FCPEvent makeEventRecord(const QString &eventPath, const QString &name, const FCPMediaInfo *summary,
                         const SinglePassStats &stats, const std::optional<QDateTime> &created,
                         const std::optional<QDateTime> &modified)
{
    FCPEvent event;
    event.id = QUuid::createUuid();
    event.name = name;
    event.url = eventPath;
    if (summary) {
        event.videoCount = summary->videoCount;
        event.audioCount = summary->audioCount;
        event.imageCount = summary->imageCount;
    }
    event.mediaCount = event.videoCount + event.audioCount + event.imageCount;
    event.originalMediaSize = formatFileSize(stats.eventOriginalMediaSizes.value(name, 0), NoSizeText::zeroKBAtZero);
    event.renderStats = stats.eventRenderStats(name);
    event.creationDate = created;
    event.modificationDate = modified;
    return event;
}

FCPLibraryInfo makeLibraryInfo(const QString &bundlePath, const QString &name, const QList<FCPEvent> &events,
                               const LibraryFigures &figures, const BundleWalkResult &walk)
{
    FCPLibraryInfo info;
    info.id = QUuid::createUuid();
    info.name = name;
    info.url = bundlePath;
    info.events = events;
    info.totalSize = formatFileSize(figures.totalSizeBytes, NoSizeText::zeroKBAtZero);
    info.totalSizeBytes = figures.totalSizeBytes;
    info.originalMediaSize = formatFileSize(figures.originalMediaSizeBytes, NoSizeText::zeroKBAtZero);
    info.renderStats = figures.renderStats;
    info.creationDate = figures.creationDate;
    info.modificationDate = figures.modificationDate;
    info.mediaInfo = walk.mediaInfo;
    info.projectCount = walk.stats.projectCount;
    info.cacheLocation = figures.cacheLocation;
    return info;
}

} // namespace rc::FCPLibraryAnalyzer
