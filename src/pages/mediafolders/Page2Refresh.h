#pragma once

#include "appservices/UsageEventLog.h"
#include "core/CancellationToken.h"
#include "model/MediaFolder.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QUuid>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace rc {

class MediaFoldersService;
class MediaFolderEventBus;
class Page2Pipeline;
class Page2RegisteredFolders;
class Page2Rows;
class Page2Selection;
class Page2StateSync;

// The refresh of a registered folder: a selection inside it is cleared, the
// folder is rescanned and analysed again, then each registered folder
// nested in it (collapsed and marked updating meanwhile), shallowest first.
// A newer refresh cancels the running one; the late steps of an older
// cascade leave the updating marks alone. A QObject of the GUI thread; its
// coroutines hold it through a QPointer.
class Page2Refresh : public QObject
{
    Q_OBJECT
public:
    struct Services {
        MediaFoldersService &registry;
        // The folder repository's bus, told of each folder rescanned.
        MediaFolderEventBus &eventBus;
        // Empty: no event is sent.
        UsageEventLog logEvent;
    };

    Page2Refresh(Services services, Page2RegisteredFolders &registered, Page2Selection &selection, Page2Rows &rows,
                 Page2StateSync &stateSync, Page2Pipeline &pipeline, QObject *parent = nullptr);
    ~Page2Refresh() override;
    Q_DISABLE_COPY(Page2Refresh)

    // ---- published ----
    const QSet<QUuid> &updatingFolderIds() const { return m_updatingFolderIds; }
    void setUpdatingFolderIds(QSet<QUuid> value);

    // The token of the latest cascade.
    quint64 updatingCascadeGeneration() const { return m_updatingCascadeGeneration; }

    void refreshFolder(const QUuid &folderId);
    // A refresh asked from outside (the bus, a missing file): the hook when
    // one is set, else refreshFolder.
    void requestRefresh(const QUuid &folderId);
    // The folder holding a file found missing is rescanned; the file is no
    // longer shown missing meanwhile.
    void rescanFolderOfMissingFile(const QString &fileURL);
    // The page's teardown: the cascade ends and no folder shows updating.
    void cancelAll();

    // Rescans a registered folder (empty: refreshFolder); a seam for tests.
    std::function<void(const QUuid &folderId)> refreshFolderHook;

signals:
    void updatingFolderIdsChanged();
    void refreshCascadeFinished(quint64 generation);

private:
    QCoro::Task<> runRefreshCascade(quint64 generation, QSet<QUuid> ids, QUuid folderId, QList<MediaFolder> others,
                                    CancellationToken token);

    Services m_services;
    Page2RegisteredFolders &m_registered;
    Page2Selection &m_selection;
    Page2Rows &m_rows;
    Page2StateSync &m_stateSync;
    Page2Pipeline &m_pipeline;
    QSet<QUuid> m_updatingFolderIds;
    quint64 m_updatingCascadeGeneration = 0; // late steps of an older cascade are dropped
    std::optional<CancellationToken> m_refreshFolderTask;
};

} // namespace rc
