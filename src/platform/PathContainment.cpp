#include "platform/PathContainment.h"

namespace rc::platform {
namespace {

// The length of `folder` without its own trailing slash: where "/" stands
// after it in every path below it.
qsizetype pieceEnd(QStringView folder)
{
    return folder.endsWith(u'/') ? folder.size() - 1 : folder.size();
}

} // namespace

bool isSameOrInside(QStringView path, QStringView folder)
{
    if (folder.isEmpty())
        return false;
    if (path == folder)
        return true;
    const qsizetype end = pieceEnd(folder);
    return path.size() > end && path.startsWith(folder.first(end)) && path.at(end) == u'/';
}

std::optional<QString> pathBelow(QStringView path, QStringView folder)
{
    if (!isSameOrInside(path, folder))
        return std::nullopt;
    const qsizetype start = pieceEnd(folder) + 1;
    if (start >= path.size())
        return std::nullopt;
    return path.sliced(start).toString();
}

std::optional<QString> topFolderBelow(const QString &path, QStringView folder)
{
    if (!isSameOrInside(path, folder))
        return std::nullopt;
    const qsizetype start = pieceEnd(folder) + 1;
    if (start >= path.size())
        return std::nullopt;
    const qsizetype end = path.indexOf(u'/', start);
    if (end == start)
        return std::nullopt; // "//": no name
    return end < 0 ? path : path.left(end);
}

} // namespace rc::platform
