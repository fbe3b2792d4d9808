#pragma once

#include <QString>

namespace rc {

// The text after the last "/" of a path: the whole path when it has none,
// empty for a path that ends with "/" (callers that accept a trailing slash
// standardize first).
inline QString lastPathComponent(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// `path` without the slashes it ends with; the root "/" stays itself.
inline QString withoutTrailingSlashes(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// The folder holding the entry at the absolute `path`: "/" for an entry of
// the root (and for a path without a slash).
inline QString parentFolderPath(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// `name` inside `folder`, whether or not the folder's text ends with "/".
inline QString pathInFolder(const QString &folder, const QString &name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

} // namespace rc
