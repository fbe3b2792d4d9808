#pragma once

#include <QSet>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

namespace rc {

// Where files that came to new places, or left theirs, are put into the
// media folders' trees and the duplicate tracker. Main thread.
class MediaFilePlacement
{
public:
    virtual ~MediaFilePlacement() = default;

    // The trees and the duplicate tracker take `addedFiles` and let go of
    // `removedFiles`; answers the media folders whose trees changed.
    virtual QCoro::Task<QSet<QUuid>> placeFiles(QStringList addedFiles, QStringList removedFiles) = 0;
    // Has each of these folders refreshed and page 2 invalidate them;
    // answers their locations, sorted.
    virtual QStringList announceChangedFolders(const QSet<QUuid> &changed) = 0;
};

} // namespace rc
