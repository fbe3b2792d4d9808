#pragma once

#include "platform/HeldFolder.h"

#include "fileops/FileJobResult.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace rc {

// Why a folder may not receive media: writing there would hand the files to
// the system (the root, /proc, /sys, /dev, /run), to the program's own
// folders (removed whole by a factory reset, overwritten by its stores), to a
// library bundle, or into the very folder being moved; or the folder's drive
// is away, and what stands at its name is a mount folder left behind.
enum class DestinationRefusalReason {
    fileSystemRoot,
    systemFolder,
    programFolder,
    insideLibraryBundle,
    insideSource,
    driveAway,
};

struct DestinationRefusal {
    DestinationRefusalReason reason = DestinationRefusalReason::systemFolder;
    QString folder; // the refused folder the destination is, or lies in

    // The alert's text (the catalog's, in the current language), and its key.
    QString message() const;
    QString messageKey() const;
    // The same refusal of a folder chosen as a media folder (whose page
    // offers to delete its unused files), and its key.
    QString mediaFolderMessage() const;
    QString mediaFolderMessageKey() const;
    // The refusal as the error of the job it stopped.
    FileJobError jobError() const;
};

// The folders refused, as this process sees them. Each is compared by
// identity (device and inode) along the destination's real path, so a link
// to one, a spelling with "..", the folder itself and any folder inside it
// are all refused; the file-system root is refused only as itself.
struct DestinationRules {
    QString fileSystemRoot = QStringLiteral("/");
    QStringList systemFolders;  // refused with everything inside
    QStringList programFolders; // refused with everything inside
    // Inside a system folder, but where the desktop mounts removable drives
    // (udisks2's "/run/media"): a folder on a volume mounted below it is a
    // drive, not the system's.
    QString removableMediaFolder;

    // "/proc", "/sys", "/dev", "/run"; the storage folder, the cache folder
    // and the folder of the preferences file (only as itself when it holds
    // the home folder, as "$XDG_CONFIG_HOME=$HOME" would).
    static DestinationRules forThisProcess();
    // Tests only: what forThisProcess() gives from now on (nothing: the
    // process's own again), for a test that needs /dev/shm as a second file
    // system.
    static void setForTesting(std::optional<DestinationRules> rules);
};

// The first rule that refuses `destination` (standardized or not, existing
// or not: a folder not made yet is judged by the nearest one that exists),
// with the folders being moved in `sources` (files or folders). Reads the
// disk: call it on a worker, never on the GUI thread.
std::optional<DestinationRefusal> refusedDestination(const QString &destination, const QStringList &sources = {},
                                                     const DestinationRules &rules = DestinationRules::forThisProcess());

// The destination as a run takes it: held open first (platform HeldFolder),
// then judged, so that what is judged is what the run writes into; a folder
// on a drive of the volumes folder that the mount table no longer has is
// refused (driveAway). No folder when it cannot be held (it is missing,
// say): each file's own step then tells why. Reads the disk: any thread but
// the GUI's.
struct JudgedDestination {
    std::optional<DestinationRefusal> refusal;
    std::shared_ptr<const platform::HeldFolder> folder;
};
JudgedDestination holdAndJudgeDestination(const QString &destination, const QStringList &sources);

} // namespace rc
