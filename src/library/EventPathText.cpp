#include "library/EventPathText.h"

namespace rc::FCPMissingReferenceParser {

namespace {
qsizetype endWithoutTrailingSlashes(const QString &path)
{
    qsizetype end = path.size();
    while (end > 1 && path[end - 1] == u'/')
        --end;
    return end;
}
} // namespace

QString lastPathComponent(const QString &path)
{
    const qsizetype end = endWithoutTrailingSlashes(path);
    if (end == 1 && path.startsWith(u'/'))
        return QStringLiteral("/");
    const qsizetype slash = path.lastIndexOf(u'/', end - 1);
    return path.mid(slash + 1, end - slash - 1);
}

QString parentPath(const QString &path)
{
    const qsizetype end = endWithoutTrailingSlashes(path);
    const qsizetype slash = end > 0 ? path.lastIndexOf(u'/', end - 1) : -1;
    if (slash < 0)
        return QString();
    if (slash == 0)
        return QStringLiteral("/");
    return path.left(slash);
}

QString pathExtension(const QString &path)
{
    const QString name = lastPathComponent(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.mid(dot + 1) : QString();
}

} // namespace rc::FCPMissingReferenceParser
