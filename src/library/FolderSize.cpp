#include "library/FolderSize.h"

namespace rc::FCPLibraryAnalyzer {

qint64 bytesOnDisk(const platform::DirEntry &entry)
{
    return entry.isDirectory() ? 0 : entry.size;
}

platform::WalkOptions measuringWalk()
{
    platform::WalkOptions options;
    options.skipHidden = true;
    options.skipPackageContents = false;
    options.wantStat = true;
    options.statDirectories = false; // a folder adds nothing of its own
    options.readLinks = true;
    return options;
}

namespace {

// `depthOfNames`: the depth at which `names` are left out, or -1 for any.
qint64 measure(const QString &folder, const QStringList &names, int depthOfNames)
{
    qint64 total = 0;
    // The walker never follows a link and reports one as a link, so nothing
    // below a link to a folder is visited.
    platform::walkDirectory(folder, measuringWalk(), [&](const platform::DirEntry &entry) {
        if ((depthOfNames < 0 || entry.depth == depthOfNames) && names.contains(entry.name))
            return platform::WalkAction::skipChildren;
        total += bytesOnDisk(entry);
        return platform::WalkAction::proceed;
    });
    return total;
}

} // namespace

qint64 folderSize(const QString &folder, const QStringList &excludedNames)
{
    return measure(folder, excludedNames, -1);
}

qint64 folderContentsSize(const QString &folder, const QStringList &keptNames)
{
    return measure(folder, keptNames, 1);
}

} // namespace rc::FCPLibraryAnalyzer
