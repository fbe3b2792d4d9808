#pragma once

#include "platform/MountTable.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace rc::platform {

// The volumes a user would call drives: "/" (the internal disk), the volumes
// in the volumes folder that are mounted, and the other mounts of storage
// (disks, network shares) as the mount table lists them, presented the way
// the rest of the system names them and each listed once, in that order.
//
// Hidden from the list, as system volumes are on a Mac: the kernel's pseudo
// file systems and everything mounted below /proc, /sys, /dev and /run (a
// walk there would read process tables or never end), /boot, read-only
// package images, and mount points with a hidden component.
QStringList mountedVolumeRoots(const QList<MountEntry> &table);
// The same for the process's real mount table.
QStringList mountedVolumeRoots();

// The volume a path names in the volumes folder: the piece after
// "<volumes folder>/" up to the next "/" (the whole rest when there is none;
// empty for "<volumes folder>/" itself); nothing for a path outside it.
std::optional<QString> volumesFolderComponent(const QString &path);
// The lower-cased names of the roots (exactly as given) that lie directly
// in the volumes folder.
QSet<QString> volumeNamesOf(const QStringList &roots);
// True outside the volumes folder and for an empty volume name; otherwise
// whether the volume's lower-cased name is in `mountedNames`.
bool isPathVolumeMounted(const QString &path, const QSet<QString> &mountedNames);

// Whether `path` is one of /proc, /sys, /dev, /run or below one of them.
bool isPseudoFileSystemPath(const QString &path);

// Whether the file system holding `path` is mounted read-only; nothing when
// the path cannot be queried (gone, unreadable).
std::optional<bool> volumeIsReadOnly(const QString &path);

} // namespace rc::platform
