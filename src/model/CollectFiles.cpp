#include "model/CollectFiles.h"

namespace rc {

void collectFiles(const QList<MediaSubfolder> &subfolders, QList<MediaFile> &files)
{
    for (const MediaSubfolder &subfolder : subfolders) {
        files.append(subfolder.files);
        collectFiles(subfolder.subfolders, files);
    }
}

QList<MediaFile> allFilesOf(const MediaFolder &folder)
{
    QList<MediaFile> files = folder.files;
    collectFiles(folder.subfolders, files);
    return files;
}

} // namespace rc
