#include "core/StandardizedPath.h"

#include <QDir>

namespace rc {

QString standardizedPath(const QString &path)
{
    if (path.isEmpty())
        return path;
    const QString absolute = path.startsWith(u'/') ? path : QDir::currentPath() + u'/' + path;
    QString clean = QDir::cleanPath(absolute);
    // cleanPath keeps ".." pieces it cannot cancel, even right after the root
    // ("/../a" stays "/../a"); above the root they name the root itself.
    while (clean.startsWith(QLatin1String("/.."))) {
        if (clean.size() == 3)
            return QStringLiteral("/");
        if (clean.at(3) != u'/')
            break; // a name such as "/..hidden"
        clean.remove(0, 3);
    }
    return clean;
}

} // namespace rc
