#include "library/FCPLibraryFacts.h"

#include "library/CacheFolders.h"
#include "library/FCPLibrarySettings.h"
#include "library/FolderSize.h"
#include "library/LibraryBundleLayout.h"
#include "platform/DirectoryWalker.h"

#include <QFileInfo>
#include <QStringList>

namespace rc::FCPLibraryAnalyzer {
namespace {

platform::WalkOptions directEntries()
{
    platform::WalkOptions options;
    options.skipHidden = true;
    options.wantStat = false;
    return options;
}

struct Entry {
    QString name;
    bool isDirectory = false; // the entry itself: a link to a folder is not one
    bool isLink = false;
};

// The directory's direct, non-hidden entries; nothing when it cannot be
// listed.
std::optional<QList<Entry>> entries(const QString &directory)
{
    QList<Entry> list;
    const bool listed = platform::listDirectory(directory, directEntries(), [&](const platform::DirEntry &entry) {
        list.append({entry.name, entry.isDirectory(), entry.isSymlink()});
        return platform::WalkAction::proceed;
    });
    if (!listed)
        return std::nullopt;
    return list;
}

bool holdsEventDatabase(const QString &folder)
{
    return QFileInfo::exists(folder + u'/' + bundle::kEventDatabase.toString());
}

// The text after the last dot, as a path extension is; compared exactly.
bool hasEventExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 && QStringView(name).mid(dot + 1) == u"fcpevent";
}

std::optional<QDateTime> utc(const QDateTime &time)
{
    if (!time.isValid())
        return std::nullopt;
    return time.toUTC();
}

} // namespace

QSet<QString> eventFolderNames(const QString &libraryPath)
{
    QSet<QString> events;
    // A link to an event folder is an event, as the analysis lists it; what
    // it holds counts nowhere, since no figure follows a link.
    for (const Entry &entry : entries(libraryPath).value_or(QList<Entry>{})) {
        const QString path = libraryPath + u'/' + entry.name;
        if ((entry.isDirectory || (entry.isLink && QFileInfo(path).isDir())) && holdsEventDatabase(path))
            events.insert(entry.name);
    }
    return events;
}

int projectCount(const QString &libraryPath)
{
    const auto top = entries(libraryPath);
    if (!top)
        return 0;
    int count = 0;
    for (const Entry &entry : *top) {
        // The projects of a linked event are not counted: the one-pass walk,
        // which follows no link, never sees them either.
        const QString event = libraryPath + u'/' + entry.name;
        if (!entry.isDirectory || !holdsEventDatabase(event))
            continue;
        const auto children = entries(event);
        if (!children)
            return 0; // one unreadable event makes the whole count unknown
        for (const Entry &child : *children)
            if (child.isDirectory && !bundle::isEventMediaOrCacheFolder(child.name) && !hasEventExtension(child.name))
                ++count;
    }
    return count;
}

qint64 originalMediaSize(const QString &libraryPath)
{
    if (const auto mediaRoot = readMediaLocation(libraryPath))
        return folderSize(*mediaRoot + u'/' + kExternalOriginalMediaFolder.toString());
    // The events' own "Original Media" folders, as the one-pass walk counts
    // them: a folder of that name elsewhere in the bundle is the user's.
    qint64 total = 0;
    for (const QString &folder : eventFoldersNamed(libraryPath, bundle::kOriginalMedia.toString()))
        total += folderSize(folder);
    return total;
}

FileDates fileDates(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return {utc(info.birthTime()), utc(info.lastModified())};
}

} // namespace rc::FCPLibraryAnalyzer
