#include "support/ExternalLibraryRoots.h"

#include "support/MacBookmarkWriter.h"
#include "support/SettingsPlistWriter.h"

namespace rc::test {

QByteArray externalRootsSettingsPlist(const QString &cacheParent, const QString &cacheFolderName,
                                      const QString &mediaRoot)
{
    SettingsPlistContents contents;
    if (!cacheParent.isEmpty()) {
        contents.cacheLocation = macBookmarkBlob(cacheParent);
        contents.cacheFolderName = cacheFolderName;
    }
    if (!mediaRoot.isEmpty())
        contents.mediaLocation = macBookmarkBlob(mediaRoot);
    return settingsPlistBytes(contents);
}

ExternalLibraryRoots::ExternalLibraryRoots(const QString &root)
    : caches(root + QStringLiteral("/caches")),
      cacheRoot(caches + QStringLiteral("/Lib.fcpcache")),
      media(root + QStringLiteral("/media"))
{
}

QByteArray ExternalLibraryRoots::settingsPlist() const
{
    return externalRootsSettingsPlist(caches, QStringLiteral("Lib.fcpcache"), media);
}

} // namespace rc::test
