#include "library/FolderSize.h"

#include "platform/DirectoryWalker.h"

namespace rc::FCPLibraryAnalyzer {
namespace {

platform::WalkOptions measuringWalk(bool wantStat)
{
    platform::WalkOptions options;
    options.skipHidden = true;
    // Sizes count what is on disk, packages included: only hidden entries
    // and the excluded names are left out.
    options.skipPackageContents = false;
    options.wantStat = wantStat;
    return options;
}

} // namespace

qint64 folderSize(const QString &folder, const QStringList &excludedNames)
{
    qint64 total = 0;
    // The walker never follows a link and reports one as a link, so a link
    // to a folder is neither descended into nor counted, and a link to a
    // file adds nothing of its target.
    platform::walkDirectory(folder, measuringWalk(true), [&](const platform::DirEntry &entry) {
        if (excludedNames.contains(entry.name))
            return platform::WalkAction::skipChildren;
        if (entry.isFile())
            total += entry.size;
        return platform::WalkAction::proceed;
    });
    return total;
}

qint64 sizeOfFoldersNamed(const QString &root, const QString &name, const QStringList &excludedNames)
{
    qint64 total = 0;
    platform::walkDirectory(root, measuringWalk(false), [&](const platform::DirEntry &entry) {
        if (entry.isDirectory() && entry.name == name)
            total += folderSize(entry.path, excludedNames);
        // Not skipped: a folder of the name nested inside a matched one is
        // counted again by itself.
        return platform::WalkAction::proceed;
    });
    return total;
}

} // namespace rc::FCPLibraryAnalyzer
