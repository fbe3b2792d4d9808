#pragma once

// Naming and showing paths by the volume that holds them. A path under the
// volumes folder ("/Volumes" unless the platform names another) lives on the
// volume whose name is the next component; every other absolute path lies on
// the internal disk. Everything here works on the path text, except
// internalVolumeName and resolveVolumeName, which ask the platform. Unlike the
// volume keys of core/VolumePaths.h these keep no per-volume cache.

#include <QString>

#include <optional>

namespace rc {

// The internal disk's name in records and keys, asked of the platform once
// per process; "Macintosh HD" when the platform gives none.
QString internalVolumeName();

// The internal disk as the windows show it: its file-system label, else the
// name the desktop's file manager gives the computer ("Computer"). Only what
// is shown: records and keys keep internalVolumeName().
QString internalDiskDisplayName();
// A volume name as the windows show it: the internal disk's under its shown
// name, every other one as it is.
QString displayedVolumeName(const QString &name);

// The name of the volume that holds `path`: the component after the volumes
// folder when there is one (the volume need not be mounted); otherwise the
// platform's name for an existing path; nothing for the volumes folder itself,
// for a path that does not exist, and for no path.
std::optional<QString> resolveVolumeName(const std::optional<QString> &path);

// "/" or "<volumes folder>/NAME", with or without trailing slashes.
bool isVolumeRootPath(const std::optional<QString> &path);

// The symbol image name for a folder that is a volume root: "network",
// "internaldrive" or "externaldrive"; nothing for any other folder.
std::optional<QString> volumeSymbolName(const std::optional<QString> &path, bool isNetwork);

// The name part after "<volumes folder>/", or internalVolumeName() when the
// path is not under the volumes folder or the name part is empty.
QString volumeNameFromPath(const QString &path);
// The same against a volumes folder the caller asked the platform for once
// (asking reads the environment under a process-wide lock, which a loop over
// a library's files would wait on).
QString volumeNameFromPath(const QString &path, const QString &volumesFolder);

// "<volumes folder>/NAME" for a path on an external volume, "/" otherwise.
QString volumeMountPathFromPath(const QString &path);

// The path as the lists show it, volume name first: "Media/Shoot1/a.mov" for
// a path on the volume Media, "Computer/Users/me" (internalDiskDisplayName)
// for one on the internal disk. Safe from any thread; internal-disk results are cached for the
// process's life because list views call this while drawing.
QString volumePrefixedDisplayPath(const QString &path);
// The same against a volumes folder asked for once.
QString volumePrefixedDisplayPath(const QString &path, const QString &volumesFolder);
// Not the volumes folder nor below it: a path that the texts show after the
// internal disk's name.
bool isInternalDiskPath(const QString &path);

// The second piece of a path split at "/" with empty pieces dropped, when the
// pieces before it are exactly the volumes folder's ("/Volumes//Media/x" gives
// Media). Nothing for the volumes folder itself and for other paths. The rule
// by which destinations and resolveVolumeName read a volume name from a path.
std::optional<QString> volumeNameFromComponents(const QString &path);

} // namespace rc
