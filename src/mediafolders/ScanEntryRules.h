#pragma once

// The rules every scan of a media folder applies to the entries it lists:
// which folders it descends into, which files are media files and how a
// file's value is made, and the order of a scanned level. Safe on any thread;
// the sets are built once and read-only afterwards.

#include "model/MediaSubfolder.h"
#include "platform/DirectoryWalker.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <string_view>
#include <vector>

namespace rc {

// What a scan of one directory gives: its subfolders (each with its subtree)
// and its own media files, both in tree order.
struct ScanResult {
    QList<MediaSubfolder> subfolders;
    QList<MediaFile> files;
};

// Full paths of folders never scanned: the Mac's system folders and, on this
// platform, the kernel's pseudo file systems (/proc, /sys, /dev, /run), whose
// walk would read process tables or never end.
const QSet<QString> &excludedSystemPaths();
// Folder names left out wherever they are.
const QSet<QString> &excludedCacheFolderNames();       // the editor's render, proxy and analysis caches
const QSet<QString> &excludedTemplateFolderNames();
const QSet<QString> &excludedDevelopmentFolderNames();
// Lower-case extensions of folders left out (asset catalogs, symbol bundles...).
const QSet<QString> &excludedBundleExtensions();

// Whether a folder is descended into: not a system path, cache, template or
// developer folder, not a link, not a package other than an editor library,
// not a bundle of an excluded extension. `isSymlink` and `isPackage` as the
// listing reported them.
bool isScannableDirectory(const QString &path, const QString &name, bool isSymlink, bool isPackage);

// The scans' stat filter (WalkOptions::statFilter), the listing's cheap
// test before an entry is stat'ed: 0 for one that needs no stat; otherwise
// a mark that, for a media file, carries the kind its UTF-8 name gives, so
// the name is judged once.
quint8 scanStatMark(std::string_view utf8Name, platform::DirEntry::Type type);

// The path of a file below the scanned folder's root, with its leading "/":
// the root's text removed once from the front ("/A/clip.mov" for
// "/Volumes/Disk/Media/A/clip.mov" under "/Volumes/Disk/Media"). A path that
// is not below the root keeps its text.
QString relativePathBelow(const QString &path, const QString &root);

// The MediaFile of a listed file, or nothing for a file that is no media
// file or is a symbolic link. A size below 1 byte, or none known, gives 0
// bytes and the text "-". The entry's stat data must be filled for media
// files (the scans stat exactly those).
std::optional<MediaFile> makeMediaFile(const platform::DirEntry &entry, const QString &root);
// The same value made in place at the end of `files`; false, and nothing
// added, for an entry that makeMediaFile declines.
bool appendMediaFile(std::vector<MediaFile> &files, const platform::DirEntry &entry, const QString &root);

// The subfolder value of a listed folder with its scanned contents; its
// counts those of its own files plus those its subfolders hold (as every
// scanned subfolder is counted when made).
MediaSubfolder makeScannedSubfolder(const QString &path, const QString &name,
                                    const std::optional<QDateTime> &modified,
                                    const std::optional<QDateTime> &created, ScanResult contents);

std::optional<QDateTime> dateFromMs(const std::optional<qint64> &ms);

// Tree order: by name, localized and case-insensitive, stable.
void sortByName(QList<MediaSubfolder> &subfolders);
void sortByName(QList<MediaFile> &files);
void sortScanResult(ScanResult &result);
// The order sortByName gives items of these names (their indices).
std::vector<qsizetype> nameOrder(const QStringList &names);
// The records a scan collected for one level, as one list in tree order;
// `scratch` is left empty (its room kept for the next level).
QList<MediaSubfolder> takeInTreeOrder(std::vector<MediaSubfolder> &scratch);
QList<MediaFile> takeInTreeOrder(std::vector<MediaFile> &scratch);

} // namespace rc
