#pragma once

#include "model/FCPMediaFile.h"

#include <QList>
#include <QUuid>

namespace rc {

// The files' ids in list order: what the navigators step through and what
// tells a late result that the lists it was made for have changed.
inline QList<QUuid> mediaFileIds(const QList<FCPMediaFile> &files)
{
    QList<QUuid> ids;
    ids.reserve(files.size());
    for (const FCPMediaFile &file : files)
        ids.append(file.id);
    return ids;
}

} // namespace rc
