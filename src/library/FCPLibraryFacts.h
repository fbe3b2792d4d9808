#pragma once

// Facts about a library bundle that are needed more often than a full
// analysis runs. Stateless and synchronous; safe on any thread; never fail.

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringView>

#include <optional>

namespace rc::FCPLibraryAnalyzer {

// With an external media root, the library's originals live in this folder
// of that root.
inline constexpr QStringView kExternalOriginalMediaFolder = u"Final Cut Original Media";

// Names of the bundle's events: its direct, non-hidden subfolders (a link to
// one too, as the analysis lists it) that hold a "CurrentVersion.fcpevent"
// file. Empty when the bundle cannot be listed.
QSet<QString> eventFolderNames(const QString &libraryPath);

// Subfolders (not links) of events (not linked ones) that are none of the
// media and cache folders and do not have the extension "fcpevent" (exact
// case). 0 when the bundle or any event folder cannot be listed.
int projectCount(const QString &libraryPath);

// Bytes of original media: "Final Cut Original Media" of the external media
// root when the library has one, else the events' "Original Media" folders
// (the same bytes as the one-pass walk's).
qint64 originalMediaSize(const QString &libraryPath);

struct FileDates {
    std::optional<QDateTime> creationDate;     // absent when the file system keeps none
    std::optional<QDateTime> modificationDate; // of the content
};

// The dates of the file or folder at the path (a link is followed), in UTC;
// both absent when nothing can be read there.
FileDates fileDates(const QString &path);

} // namespace rc::FCPLibraryAnalyzer
