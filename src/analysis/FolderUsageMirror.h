#pragma once

#include "analysis/AnalysisServices.h"
#include "model/MediaFolder.h"

#include <QObject>
#include <QPointer>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <QList>
#include <QSet>
#include <QString>

namespace rc {

class MediaFoldersManager;

// Mirrors the usage state into a registered folder's tree after its
// analysis. Main thread, on the registry's folders; it looks its folder up
// again by id after every suspension.
class FolderUsageMirror : public QObject
{
public:
    FolderUsageMirror(AnalysisServices services, MediaFoldersManager &registry);

    // Every file's used flag from the usage state. The flags are worked out
    // off the main thread on a copy, then, after the pages' first paint,
    // applied by path to the folder's tree as it is then: files the tree
    // gained meanwhile are judged on the spot, none is set back from a copy.
    QCoro::Task<> updateFileUsageStatus(QUuid folderId);
    static QSet<QString> usedPathsOf(const QList<MediaFile> &files, const QList<MediaSubfolder> &subfolders,
                                     const QSet<QString> &usedPaths, const QSet<QString> &usedKeys);

private:
    AnalysisServices m_services;
    QPointer<MediaFoldersManager> m_registry;
};

} // namespace rc
