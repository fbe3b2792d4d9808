#pragma once

#include "appservices/UsageEventLog.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace rc {

class DefaultMediaFolderRepository;
class Page2ExistenceChecks;
class Page2RegisteredFolders;
class Page2Selection;
class Page2StateSync;

// The removal of a registered folder from page 2, and the selection after
// it: a selection inside an offline folder is dropped, and what remains
// selected is checked for existence. The bus's removal notice of a folder
// this part removed itself is not answered by another sync. A QObject of
// the GUI thread.
class Page2FolderRemoval : public QObject
{
    Q_OBJECT
public:
    struct Services {
        DefaultMediaFolderRepository &folderRepository;
        // Empty: no event is sent.
        UsageEventLog logEvent;
    };

    Page2FolderRemoval(Services services, Page2RegisteredFolders &registered, Page2Selection &selection,
                       Page2ExistenceChecks &existence, Page2StateSync &stateSync, QObject *parent = nullptr);
    Q_DISABLE_COPY(Page2FolderRemoval)

    void removeFolder(const QUuid &folderId);
    void revalidateSelection();
    // The bus announced a folder removed: true (and forgotten) when this
    // part removed it.
    bool takeLocallyHandledRemoval(const QUuid &folderId) { return m_locallyHandledRemovalIDs.remove(folderId); }

    // Tests the selection for existence (empty: checkSelectionExists); a
    // seam for tests.
    std::function<void(std::optional<QString> fileURL, std::optional<QString> folderURL)> checkSelectionExistsHook;

private:
    Services m_services;
    Page2RegisteredFolders &m_registered;
    Page2Selection &m_selection;
    Page2ExistenceChecks &m_existence;
    Page2StateSync &m_stateSync;
    QSet<QUuid> m_locallyHandledRemovalIDs;
};

} // namespace rc
