#include "analysis/SubfolderMatchSummary.h"

namespace rc {

void SubfolderMatchSummary::addLibraryFiles(const QString &libraryPath, const QString &name,
                                            const QList<MatchedFile> &files)
{
    auto it = libraryMatchDict.find(libraryPath);
    if (it == libraryMatchDict.end()) {
        libraryOrder.append(libraryPath);
        it = libraryMatchDict.insert(libraryPath, {name, {}});
    }
    it->second.append(files);
}

void SubfolderMatchSummary::addLibraryFile(const QString &libraryPath, const QString &name, const MatchedFile &file)
{
    auto it = libraryMatchDict.find(libraryPath);
    if (it == libraryMatchDict.end()) {
        libraryOrder.append(libraryPath);
        it = libraryMatchDict.insert(libraryPath, {name, {}});
    }
    it->second.append(file);
}

void SubfolderMatchSummary::add(const SubfolderMatchSummary &child)
{
    totalFiles += child.totalFiles;
    usedFileCount += child.usedFileCount;
    reusableFileCount += child.reusableFileCount;
    reusableFilePaths.append(child.reusableFilePaths);
    for (const QString &libraryPath : child.libraryOrder) {
        const auto &[name, files] = child.libraryMatchDict.value(libraryPath);
        addLibraryFiles(libraryPath, name, files);
    }
}

} // namespace rc
