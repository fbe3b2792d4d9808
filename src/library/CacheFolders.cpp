#include "library/CacheFolders.h"

#include "core/PathComponents.h"
#include "library/FCPLibraryFacts.h"
#include "library/FolderSize.h"
#include "library/LibraryBundleLayout.h"
#include "platform/DirectoryWalker.h"

#include <QFileInfo>

namespace rc::FCPLibraryAnalyzer {
namespace {

using platform::DirEntry;
using platform::WalkAction;

// An external cache root mirrors the library's events: "<root>/<name>" or
// "<root>/<event>/<name>", nothing deeper.
QStringList cacheRootFolders(const QString &cacheRoot, const QString &name)
{
    QStringList folders;
    platform::WalkOptions options;
    options.wantStat = false;
    options.skipPackageContents = false;
    options.maxDepth = 2;
    platform::walkDirectory(cacheRoot, options, [&](const DirEntry &entry) {
        if (!entry.isDirectory())
            return WalkAction::proceed;
        if (entry.name == name) {
            folders.append(entry.path);
            return WalkAction::skipChildren;
        }
        return WalkAction::proceed;
    });
    return folders;
}

// A folder of the external media root, when it is a real folder; a missing
// one (or a link standing in its place) holds nothing.
QStringList mediaRootFolder(const QString &mediaRoot, QStringView folderName)
{
    const QString path = mediaRoot + u'/' + folderName.toString();
    const QFileInfo info(path);
    if (info.isSymLink() || !info.exists())
        return {};
    return {path};
}

QList<CacheFolder> keeping(const QString &root, const QStringList &paths, const QStringList &keptNames = {})
{
    QList<CacheFolder> folders;
    for (const QString &path : paths)
        folders.append(CacheFolder{root, path, keptNames});
    return folders;
}

} // namespace

QStringList eventFoldersNamed(const QString &bundlePath, const QString &name, bool alsoInTranscodedMedia)
{
    const QString bundle = withoutTrailingSlashes(bundlePath);
    const QSet<QString> events = eventFolderNames(bundle);
    const QString inTranscoded = bundle::kTranscodedMedia.toString() + u'/' + name;
    QStringList folders;
    platform::WalkOptions options;
    options.wantStat = false;
    options.skipPackageContents = false;
    options.maxDepth = alsoInTranscodedMedia ? 3 : 2;
    const qsizetype skip = bundle.size() + 1;
    platform::walkDirectory(bundle, options, [&](const DirEntry &entry) {
        if (!entry.isDirectory())
            return WalkAction::proceed;
        if (entry.depth == 1)
            return events.contains(entry.name) ? WalkAction::proceed : WalkAction::skipChildren;
        const QStringView relative = QStringView(entry.path).mid(skip);
        const QStringView inEvent = relative.mid(relative.indexOf(u'/') + 1);
        if (inEvent == name || (alsoInTranscodedMedia && inEvent == inTranscoded))
            folders.append(entry.path);
        // Below the event only "Transcoded Media" can hold a folder sought.
        return entry.depth == 2 && inEvent == bundle::kTranscodedMedia ? WalkAction::proceed
                                                                       : WalkAction::skipChildren;
    });
    return folders;
}

QList<CacheFolder> cacheFolders(CacheType type, const QString &libraryPath, const LibrarySettings &settings)
{
    const QString library = withoutTrailingSlashes(libraryPath);
    const QString name = cacheTypeRawValue(type);
    switch (type) {
    case CacheType::transcodedMedia:
    case CacheType::proxyMedia:
        if (settings.mediaRoot) {
            const QStringView folder = type == CacheType::transcodedMedia ? QStringView(u"Final Cut Optimized Media")
                                                                          : QStringView(u"Final Cut Proxy Media");
            const QString root = withoutTrailingSlashes(*settings.mediaRoot);
            return keeping(root, mediaRootFolder(root, folder));
        }
        // Optimized media are emptied around the proxies they hold.
        if (type == CacheType::transcodedMedia)
            return keeping(library, eventFoldersNamed(library, name), {bundle::kProxyMedia.toString()});
        return keeping(library, eventFoldersNamed(library, name, true));
    case CacheType::renderFiles:
    case CacheType::analysisFiles:
        if (settings.cacheRoot) {
            const QString root = withoutTrailingSlashes(*settings.cacheRoot);
            return keeping(root, cacheRootFolders(root, name));
        }
        return keeping(library, eventFoldersNamed(library, name));
    }
    return {};
}

qint64 cacheBytes(const QList<CacheFolder> &folders)
{
    qint64 total = 0;
    for (const CacheFolder &folder : folders)
        total += folderContentsSize(folder.path, folder.keptNames);
    return total;
}

} // namespace rc::FCPLibraryAnalyzer
