#pragma once

#include "platform/MountTable.h"
#include "platform/VolumeInfo.h"

namespace rc::platform {

// Volumes as the mount table and the volumes folder show them.
//
// A path inside the volumes folder ("/Volumes/Media/x") belongs to the volume
// "<volumes folder>/Media", named after that folder, whether it is a mount
// (the folder /Volumes links to holds the mount points) or a plain folder (how
// tests make volumes). Any other path belongs to the mount that holds it,
// named by its label or, without one, by its mount folder; "/" is the
// internal disk.
class LinuxVolumeInfo final : public VolumeInfoProvider
{
public:
    explicit LinuxVolumeInfo(QString mountInfoPath = QStringLiteral("/proc/self/mountinfo"));

    std::optional<QString> volumeName(const QString &path) const override;
    std::optional<bool> volumeIsLocal(const QString &path) const override;
    QString volumesFolder() const override { return volumesFolderFromEnvironment(); }
    QString internalDiskName() const override;
    std::optional<QString> internalDiskLabel() const override;
    bool isVolumeMounted(const QString &root) const override;
    // From the mount that really holds the path (a folder in the volumes
    // folder that is no mount takes its disk's).
    std::optional<QString> formatDescription(const QString &path) const override;
    std::optional<QString> networkHost(const QString &path) const override;
    // "uuid:" and the UUID the disk's device has in the by-uuid folder;
    // "source:" and the mount source for a network share; else nothing.
    std::optional<QString> fileSystemIdentity(const QString &path) const override;

    // The UUID of a block device among the links of `byUuidFolder`
    // (/dev/disk/by-uuid), each named for a UUID and leading to its device.
    static std::optional<QString> uuidOfDevice(const QString &device,
                                               const QString &byUuidFolder = QStringLiteral("/dev/disk/by-uuid"));

    // "/Volumes", or the folder REELCASK_VOLUMES_DIR names, read at each call
    // so a test that sets the variable is seen by a provider made earlier.
    static QString volumesFolderFromEnvironment();

    // Whether a mount of this file-system type lives on another machine.
    static bool isNetworkFileSystem(const QString &type);

private:
    QList<MountEntry> mountTable() const;
    std::optional<MountEntry> mountOf(const QString &path) const;

    QString m_mountInfoPath;
};

} // namespace rc::platform
