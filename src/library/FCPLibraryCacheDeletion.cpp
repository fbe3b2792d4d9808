#include "library/FCPLibraryCaches.h"

#include "library/FCPLibraryFacts.h"
#include "library/FCPLibrarySettings.h"
#include "library/LibraryBundleLayout.h"
#include "platform/DirectoryWalker.h"
#include "platform/EntryRemoval.h"

#include <QFileInfo>


namespace rc::FCPLibraryAnalyzer {
namespace {

using platform::DirEntry;
using platform::WalkAction;

CacheDeletionError deletionError(const platform::RemovalFailure &failure)
{
    return CacheDeletionError{failure.path, failure.code, qt_error_string(failure.code)};
}

// `folders` were found below `root` (each is root + "/" + a relative path).
// Each is opened again from `root` down, one folder by name at a time and
// never through a link, so an event folder swapped for a link after the walk
// found its cache folder leads the removal nowhere.
std::expected<void, CacheDeletionError> emptyFolders(const QString &root, const QStringList &folders,
                                                     const QStringList &keptNames)
{
    for (const QString &folder : folders) {
        const auto emptied = platform::removeFolderContents(root, folder.mid(root.size() + 1), keptNames);
        if (!emptied)
            return std::unexpected(deletionError(emptied.error()));
    }
    return {};
}

// The real folders that hold one cache kind where the editor puts it, in
// walk order. The walker never follows a link, so a link standing where a
// cache folder belongs is not a cache folder, and nothing below a link to a
// folder is ever found.
//
// In the bundle a cache folder is a direct subfolder of an event; proxies
// also live in the event's "Transcoded Media". A folder of the same name
// anywhere else (inside "Original Media", a project, a folder that is no
// event) is the user's.
QStringList bundleCacheFolders(const QString &bundlePath, CacheType type)
{
    const QSet<QString> events = eventFolderNames(bundlePath);
    const QString name = cacheTypeRawValue(type);
    const QString proxyInTranscoded = bundle::kTranscodedMedia.toString() + u'/' + bundle::kProxyMedia.toString();
    QStringList folders;
    platform::WalkOptions options;
    options.wantStat = false;
    options.maxDepth = type == CacheType::proxyMedia ? 3 : 2;
    const qsizetype skip = bundlePath.size() + 1;
    platform::walkDirectory(bundlePath, options, [&](const DirEntry &entry) {
        if (!entry.isDirectory())
            return WalkAction::proceed;
        if (entry.depth == 1)
            return events.contains(entry.name) ? WalkAction::proceed : WalkAction::skipChildren;
        const QStringView relative = QStringView(entry.path).mid(skip);
        const QStringView inEvent = relative.mid(relative.indexOf(u'/') + 1);
        if (inEvent == name || (type == CacheType::proxyMedia && inEvent == proxyInTranscoded))
            folders.append(entry.path);
        // Below the event only "Transcoded Media" can hold a cache folder.
        return entry.depth == 2 && inEvent == bundle::kTranscodedMedia ? WalkAction::proceed
                                                                       : WalkAction::skipChildren;
    });
    return folders;
}

// An external cache root mirrors the library's events: "<root>/<name>" or
// "<root>/<event>/<name>", nothing deeper.
QStringList cacheRootFolders(const QString &cacheRoot, const QString &name)
{
    QStringList folders;
    platform::WalkOptions options;
    options.wantStat = false;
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
// one (or a link standing in its place) has nothing to delete.
QStringList mediaRootFolder(const QString &mediaRoot, QStringView folderName)
{
    const QString path = mediaRoot + u'/' + folderName.toString();
    const QFileInfo info(path);
    if (info.isSymLink() || !info.exists())
        return {};
    return {path};
}

QString withoutTrailingSlashes(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

} // namespace

std::expected<void, CacheDeletionError> deleteCache(CacheType type, const QString &libraryPath)
{
    const QString library = withoutTrailingSlashes(libraryPath);
    switch (type) {
    case CacheType::transcodedMedia:
    case CacheType::proxyMedia: {
        const std::optional<QString> mediaRoot = readMediaLocation(library);
        if (mediaRoot) {
            const QStringView folder = type == CacheType::transcodedMedia ? QStringView(u"Final Cut Optimized Media")
                                                                          : QStringView(u"Final Cut Proxy Media");
            const QString root = withoutTrailingSlashes(*mediaRoot);
            return emptyFolders(root, mediaRootFolder(root, folder), {});
        }
        // Optimized media are emptied around the proxies they hold.
        const QStringList kept = type == CacheType::transcodedMedia ? QStringList{bundle::kProxyMedia.toString()}
                                                                     : QStringList{};
        return emptyFolders(library, bundleCacheFolders(library, type), kept);
    }
    case CacheType::renderFiles:
    case CacheType::analysisFiles: {
        const FCPCacheLocation location = readCacheLocation(library);
        if (location.isExternal()) {
            const QString root = withoutTrailingSlashes(location.url);
            return emptyFolders(root, cacheRootFolders(root, cacheTypeRawValue(type)), {});
        }
        return emptyFolders(library, bundleCacheFolders(library, type), {});
    }
    }
    return {};
}

} // namespace rc::FCPLibraryAnalyzer
