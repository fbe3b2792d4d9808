#pragma once

#include "model/FCPLibraryInfo.h"
#include "model/FCPMediaFile.h"
#include "model/FileIdentity.h"
#include "model/MediaKind.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace rc {

// What one analysis of a library bundle produces. A plain in-memory value:
// no JSON form, no equality; every analysis mints new ids, so callers match
// records across analyses by path and name.
struct FCPLibraryAnalysisResult {
    FCPLibraryInfo info;
    QList<FCPMediaFile> originalFiles;     // stored in the bundle, by name
    QList<FCPMediaFile> symbolicLinkFiles; // links to media, by name
    std::optional<qint64> validSymlinkCount; // left absent by the analysis
    // Name and former size of each original that turned out to be a link.
    QList<FileIdentity> reclassifiedStaleIdentities;
    // The byte count behind info.originalMediaSize (the external media root's
    // "Final Cut Original Media" when there is one), so that no later step has
    // to read the size text back.
    qint64 originalMediaSizeBytes = 0;
};

namespace FCPLibraryAnalyzer {

// Running totals of one bundle walk; the event tables are keyed by the event
// folder's name, and a missing entry counts 0.
struct SinglePassStats {
    qint64 totalSizeBytes = 0;
    qint64 originalMediaSizeBytes = 0;
    qint64 projectCount = 0;
    qint64 renderFilesSizeBytes = 0;
    qint64 transcodedMediaSizeBytes = 0;
    qint64 proxyMediaSizeBytes = 0;
    qint64 analysisFilesSizeBytes = 0;
    QHash<QString, qint64> eventOriginalMediaSizes;
    QHash<QString, qint64> eventRenderFilesBytes;
    QHash<QString, qint64> eventTranscodedMediaBytes;
    QHash<QString, qint64> eventProxyMediaBytes;
    QHash<QString, qint64> eventAnalysisFilesBytes;

    // The render statistics of one event as the walk found them.
    FCPRenderStats eventRenderStats(const QString &eventName) const;
};

struct BundleWalkResult {
    QList<FCPMediaFile> originalFiles;
    QList<FCPMediaFile> symbolicLinkFiles;
    FCPMediaInfo mediaInfo;                    // every counted media file
    QHash<QString, FCPMediaInfo> eventMediaInfo; // keyed by top-level entry name
    SinglePassStats stats;
    QList<FileIdentity> reclassifiedStaleIdentities;
};

// A media file stored in the bundle: fresh id, size text of the byte count.
FCPMediaFile makeOriginalRecord(const QString &path, const QString &name, qint64 sizeBytes, MediaKind kind,
                                const std::optional<QDateTime> &modified, const std::optional<QDateTime> &created);

// A symbolic link to media. `target` is the destination exactly as stored in
// the link. Without a measured size the record reads "?" and -1, and dates
// are only those the caller read from the destination.
FCPMediaFile makeLinkRecord(const QString &path, const QString &name, MediaKind kind,
                            const std::optional<QString> &target, std::optional<qint64> sizeBytes = std::nullopt,
                            const std::optional<QDateTime> &modified = std::nullopt,
                            const std::optional<QDateTime> &created = std::nullopt);

// One event of the bundle's top level. `summary` is the walk's entry for the
// event's name (nullptr: none, all counts 0); the dates are the folder's.
FCPEvent makeEventRecord(const QString &eventPath, const QString &name, const FCPMediaInfo *summary,
                         const SinglePassStats &stats, const std::optional<QDateTime> &created,
                         const std::optional<QDateTime> &modified);

// The library-wide figures, after the external roots have replaced what the
// walk measured inside the bundle.
struct LibraryFigures {
    qint64 totalSizeBytes = 0;
    qint64 originalMediaSizeBytes = 0;
    FCPRenderStats renderStats;
    std::optional<QDateTime> creationDate;
    std::optional<QDateTime> modificationDate;
    FCPCacheLocation cacheLocation;
};

FCPLibraryInfo makeLibraryInfo(const QString &bundlePath, const QString &name, const QList<FCPEvent> &events,
                               const LibraryFigures &figures, const BundleWalkResult &walk);

} // namespace FCPLibraryAnalyzer
} // namespace rc
