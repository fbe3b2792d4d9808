#pragma once

#include "analysis/FolderTreeRescan.h"

namespace rc {

// The folder analysis's rescans done by the scanning: its incremental scan
// (on a worker), its merges of a saved tree with what the scan found, and
// its record of a media file. A merge without pruning keeps the analysis's
// own merge by path, which reads no disk.
class ScanningTreeRescan final : public FolderTreeRescan
{
public:
    QCoro::Task<Changes> incrementalScanWithFallback(QString directory, QString root, QDateTime since) override;
    QList<MediaSubfolder> restoreSubfolderTree(const QList<MediaSubfolder> &saved,
                                               const QList<MediaSubfolder> &changed, bool prune) override;
    QList<MediaFile> mergeCachedFilesWithDisk(const QList<MediaFile> &saved, const QList<MediaFile> &changed,
                                              bool prune) override;
    platform::DirEntry readNewFile(const QString &path) const override;
    using FolderTreeRescan::makeMediaFile;
    std::optional<MediaFile> makeMediaFile(const platform::DirEntry &read, const QString &root) override;
};

} // namespace rc
