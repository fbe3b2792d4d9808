#pragma once

// The kernel's mount table (/proc/self/mountinfo) as records, how a mount
// point is shown to the rest of the system, and what changed between two
// readings of the table.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace rc::platform {

struct MountEntry {
    int mountId = -1;
    QString mountPoint;     // unescaped, in the kernel's (canonical) form
    QString fileSystemType; // "ext4", "nfs4", "fuse.sshfs", ...
    QString source;         // "/dev/sdb1", "server:/export", ...

    bool operator==(const MountEntry &) const = default;
};

// Parses mountinfo text; a line that does not have the kernel's shape is
// skipped, so a torn or odd line never costs the rest of the table.
QList<MountEntry> parseMountInfo(const QByteArray &text);

// The kernel writes blanks, tabs, newlines and backslashes in paths as
// three-digit octal escapes ("\040"); this undoes them.
QString unescapeMountField(QByteArrayView field);

// The mount (the last one, when mounts are stacked) whose mount point holds
// `canonicalPath`.
std::optional<MountEntry> mountHolding(const QList<MountEntry> &table, const QString &canonicalPath);

// Drives mount in the folder that the volumes folder links to (/Volumes ->
// /media/joe); the rest of the system knows them as "/Volumes/NAME". This
// maps the kernel's form to that lexical one and leaves other paths alone.
class MountPointPresenter
{
public:
    // Learns where the volumes folder really is from the file system now.
    explicit MountPointPresenter(const QString &volumesFolder);
    MountPointPresenter(const QString &volumesFolder, const QString &canonicalVolumesFolder);

    QString present(const QString &mountPoint) const;

private:
    QString m_volumesFolder;
    QString m_canonical;
};

struct MountTableDiff {
    QList<MountEntry> mounted;   // in the order of the newer table
    QList<MountEntry> unmounted; // in the order of the older table
};

// A mount is known by its id and mount point: a volume unmounted and mounted
// again between two readings comes back with a new id and so shows up as
// both an unmount and a mount; a moved mount as an unmount and a mount too.
MountTableDiff diffMountTables(const QList<MountEntry> &before, const QList<MountEntry> &after);

} // namespace rc::platform
