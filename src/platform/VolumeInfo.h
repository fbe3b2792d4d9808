#pragma once

#include <QString>

#include <optional>

namespace rc::platform {

// The mount that holds a path: its root (the highest folder on the way up
// still on its device) and that device.
struct MountPlace {
    QString root;
    quint64 device = 0;
    bool operator==(const MountPlace &) const = default;
};

// What the file system says about the volume that holds a path. The real
// provider reads the mount table (statfs/QStorageInfo); tests install a fake.
class VolumeInfoProvider
{
public:
    virtual ~VolumeInfoProvider() = default;

    // The volume's name for a path that exists: its label, or the mount
    // folder's name when it has none; the internal disk's name for the volume
    // of "/". Nothing when the path does not exist or cannot be queried.
    virtual std::optional<QString> volumeName(const QString &path) const = 0;

    // Whether the volume holding an existing path is local (network file
    // systems are not). Nothing when the path cannot be queried.
    virtual std::optional<bool> volumeIsLocal(const QString &path) const = 0;

    // "/Volumes", or the folder named by REELCASK_VOLUMES_DIR. No trailing slash.
    virtual QString volumesFolder() const = 0;

    // The name the internal disk (the volume of "/") goes by in records and
    // volume keys: its label, or the Mac's "Macintosh HD" without one, so
    // that keys stay those written before and on a Mac.
    virtual QString internalDiskName() const = 0;
    // The internal disk's file-system label; nothing when it has none. What
    // the windows show it as (model/VolumeNames.h).
    virtual std::optional<QString> internalDiskLabel() const { return std::nullopt; }

    // Whether the volume whose root is `root` (a folder directly under the
    // volumes folder) is there now. The default asks whether anything exists
    // at the root; the real provider also refuses a leftover mount point.
    virtual bool isVolumeMounted(const QString &root) const;
    // The format of the file system holding an existing path, in the words a
    // Mac uses for it ("ExFAT", "MS-DOS (FAT32)", "NTFS", "APFS", ...; see
    // fileSystemFormatDescription). Nothing when it cannot be queried.
    virtual std::optional<QString> formatDescription(const QString &path) const;
    // The host that serves the network file system holding an existing path,
    // as its mount source names it ("nas1" for "nas1:/export" or
    // "//nas1/share"); nothing for local volumes and when there is none.
    virtual std::optional<QString> networkHost(const QString &path) const;
    // What tells the file system holding an existing path from another one
    // of the same name: its UUID (or serial number) for a disk, its source
    // for a network share. Nothing when the platform gives none.
    virtual std::optional<QString> fileSystemIdentity(const QString &path) const;
    // The mount holding the path, or the nearest folder above it that
    // exists; nothing when none can be read.
    virtual std::optional<MountPlace> mountPlaceOf(const QString &path) const;
};

// A Linux file-system type ("vfat", "exfat", "ntfs3", "nfs4", "cifs", ...) in
// the format words a Mac shows for it; an unknown type is returned as it is.
QString fileSystemFormatDescription(const QString &fileSystemType);
// The host part of a network mount's source ("server:/export",
// "//server/share", "user@server:/path"); nothing for local sources.
std::optional<QString> hostOfMountSource(const QString &source);

// The provider the process uses: the real one unless a test installed another.
VolumeInfoProvider &volumeInfo();
// Installs `provider` (not owned) for the whole process; nullptr restores the real one.
void setVolumeInfoForTesting(VolumeInfoProvider *provider);

} // namespace rc::platform
