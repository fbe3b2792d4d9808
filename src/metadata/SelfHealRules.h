#pragma once

#include "model/MediaFolder.h"
#include "storage/StoredLibraryData.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace rc {

// Which file records the self-healing repairs. "/Volumes" below is the
// volumes folder (platform::volumeInfo().volumesFolder()).

// With a filter F, a path passes when it is F or lies below F ("F/..."):
// /Volumes/Media takes /Volumes/Media/a.mov, not /Volumes/Media2/a.mov.
bool passesPathFilter(const QString &path, const std::optional<QString> &filter);

// "/" and "/Volumes/<name>" for every entry of the volumes folder, hidden
// ones included; only "/" when the folder cannot be listed.
QSet<QString> mountedVolumeRoots(const QString &volumesFolder);

// A path outside the volumes folder always counts as mounted; one inside it
// only when it is one of the roots or lies below one.
bool isOnMountedVolume(const QString &path, const QSet<QString> &roots, const QString &volumesFolder);

struct SelfHealScope {
    std::optional<QString> pathFilter;
    QSet<QString> mountedRoots;
    QString volumesFolder;

    bool takes(const QString &path) const
    {
        return passesPathFilter(path, pathFilter) && isOnMountedVolume(path, mountedRoots, volumesFolder);
    }
};

// The files without a known size (0 or less) in the accessible, online
// folders' trees, depth first (a folder's files, then its subfolders), each
// path once (the first wins).
QStringList mediaFolderTargets(const QList<MediaFolder> &folders, const SelfHealScope &scope);

// One record of a library that is repaired, by its place in its list; `url`
// is the path looked for (a link record's target).
struct LibraryHealTarget {
    qsizetype index = 0;
    QUuid id;
    QString url;
};

// Original files that are not missing references, with no size, or a size
// and no date; link records that are not missing references, with no size
// and a target path (looked for at the target).
QList<LibraryHealTarget> originalFileTargets(const StoredLibraryData &record, const SelfHealScope &scope);
QList<LibraryHealTarget> symlinkTargets(const StoredLibraryData &record, const SelfHealScope &scope);

} // namespace rc
