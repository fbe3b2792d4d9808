#pragma once

#include <QByteArray>
#include <QString>

namespace rc::test {

// A library's "Settings.plist" whose bookmarks (in the editor's own format)
// point at cache and media folders outside the bundle. An empty `cacheParent`
// or `mediaRoot` leaves that bookmark out.
QByteArray externalRootsSettingsPlist(const QString &cacheParent, const QString &cacheFolderName,
                                      const QString &mediaRoot);

// The external folders of a library "Lib" below a test's root, none of them
// made yet.
struct ExternalLibraryRoots {
    explicit ExternalLibraryRoots(const QString &root);

    QString caches;    // what the cache bookmark points at
    QString cacheRoot; // caches + "/Lib.fcpcache", the library's own cache folder
    QString media;     // what the media bookmark points at

    QByteArray settingsPlist() const;
};

} // namespace rc::test
