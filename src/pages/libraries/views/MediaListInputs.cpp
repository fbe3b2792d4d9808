#include "pages/libraries/views/MediaListInputs.h"

namespace rc {

QString mediaListKey(const QString &libraryPath, const QList<FCPMediaFile> &files)
{
    if (files.isEmpty())
        return libraryPath + QStringLiteral("|0");
    return libraryPath + u'|' + QString::number(files.size()) + u'|' + files.first().id.toString() + u'|'
           + files.last().id.toString();
}

} // namespace rc
