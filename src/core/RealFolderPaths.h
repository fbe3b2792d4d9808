#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace rc {

// A path with the links on its folder's way resolved: a library that links
// through a linked folder names a file by the link's path, a folder scan by
// the real one, and both answers must find the same file. Reads the disk once
// per folder asked (cached for the life of the object: one batch, one
// thread).
class RealFolderPaths
{
public:
    // Nothing when the folder has no link on its way or cannot be read.
    std::optional<QString> realPath(const QString &path);

private:
    QHash<QString, std::optional<QString>> m_realFolders;
};

} // namespace rc
