#pragma once

#include "model/FolderAnalysisResult.h"
#include "model/MediaFolder.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QUuid>

namespace rc {

// The media-folder events between the registry, the analysis, the index and
// the page models. Bound to the main thread: senders elsewhere switch to it
// first. Each send reaches the subscribers present at that moment, and only
// them; nothing is replayed. Folder URLs are absolute paths.
class MediaFolderEventBus : public QObject
{
    Q_OBJECT
public:
    static MediaFolderEventBus &shared();
    MediaFolderEventBus() = default;

signals:
    void folderAdded(const rc::MediaFolder &folder);
    void folderRemoved(const QUuid &folderId);
    void folderNeedsRefresh(const QUuid &folderId);
    void analysisCompleted(const QString &url, const rc::FolderAnalysisResult &result);
    void fileAnalysisCompleted(const QString &url, const rc::FolderAnalysisResult &result);
    void cacheVersionChanged(qint64 version);
    void folderColorsUpdated(const QHash<QString, bool> &colors);
    void foldersInvalidated(const QStringList &urls);
};

} // namespace rc
