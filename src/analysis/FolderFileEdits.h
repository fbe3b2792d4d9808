#pragma once

#include "analysis/FolderTreeRescan.h"
#include "mediafolders/FolderTreeEditResults.h"
#include "platform/DirectoryWalker.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

namespace rc {

class MediaFoldersManager;

// Files added to and removed from the registered folders' trees one by one
// (a transfer's arrivals, a deletion's leavers), without a scan. Main
// thread, on the registry's folders, except readArrivals.
class FolderFileEdits : public QObject
{
public:
    // `rescan` reads and makes the files' records; it outlives this.
    FolderFileEdits(MediaFoldersManager &registry, FolderTreeRescan &rescan);

    // A file arriving in a folder, as the caller named it (`url`, the key of
    // its result) and as read from the disk (`read`, at its standardized path).
    struct Arrival {
        QString url;
        platform::DirEntry read;
    };
    // What appendArrivals needs of each file from the disk. Safe on any
    // thread: a caller on the main thread reads on a worker, so that a
    // transfer of thousands of files never waits there on the disk.
    QList<Arrival> readArrivals(const QStringList &urls) const;
    // Inserts what was read, touching no disk: all the arrivals of one folder
    // in one pass, each list that received files sorted once.
    QHash<QString, AppendResult> appendArrivals(const QList<Arrival> &arrivals);
    QHash<QString, RemoveResult> removeFile(const QStringList &urls);

private:
    void finishTreeEdit(const QSet<QUuid> &touched);

    QPointer<MediaFoldersManager> m_registry;
    FolderTreeRescan &m_rescan;
};

} // namespace rc
