#include "core/StandardizedPath.h"

#include <QDir>

namespace rc {
namespace {

// Whether an absolute path is already in its standard form: no empty, "."
// or ".." piece, no trailing slash. Most paths are (they come from listings
// and from standardized parents), and cleanPath would copy and rescan each.
bool isStandard(const QString &path)
{
    const qsizetype size = path.size();
    if (size == 0 || path.at(0) != u'/')
        return false;
    if (size == 1)
        return true;
    const QChar *text = path.constData();
    for (qsizetype i = 0; i < size; ++i) {
        if (text[i] != u'/')
            continue;
        // A piece begins at i + 1.
        if (i + 1 == size || text[i + 1] == u'/')
            return false; // trailing or repeated slash
        if (text[i + 1] == u'.') {
            const qsizetype afterDot = i + 2;
            if (afterDot == size || text[afterDot] == u'/')
                return false; // "."
            if (text[afterDot] == u'.' && (afterDot + 1 == size || text[afterDot + 1] == u'/'))
                return false; // ".."
        }
    }
    return true;
}

} // namespace

QString standardizedPath(const QString &path)
{
    if (path.isEmpty() || isStandard(path))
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
