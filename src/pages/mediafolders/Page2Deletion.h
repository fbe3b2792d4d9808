#pragma once

#include "model/MediaFile.h"
#include "pages/mediafolders/Page2Types.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace rc {

class AppPreferences;
class MediaDeletionService;
class MediaFoldersService;
class Page2RegisteredFolders;
class Page2Rows;
class Page2Selection;

// The deletion of the selected folder's unused files (asked through a
// sheet) and of the selected file. This part only decides what to offer and
// how (to the trash, or for good where the preferences say so for that
// kind of volume); the deletion service checks use again and deletes. A
// QObject of the GUI thread; its coroutines hold it through a QPointer.
class Page2Deletion : public QObject
{
    Q_OBJECT
public:
    struct Services {
        MediaFoldersService &registry;
        AppPreferences &preferences;
        // The one way this page deletes files (null: nothing is deleted).
        MediaDeletionService *deletion = nullptr;
        // False only for a volume that reports itself as not local (empty:
        // the storage facade's answer).
        std::function<bool(const QString &path)> isPathOnLocalVolume;
    };

    Page2Deletion(Services services, Page2RegisteredFolders &registered, Page2Rows &rows, Page2Selection &selection,
                  QObject *parent = nullptr);
    Q_DISABLE_COPY(Page2Deletion)

    // ---- published ----
    // The deletion sheet to present.
    const std::optional<UnusedDeletionRequest> &unusedDeletionRequest() const { return m_unusedDeletionRequest; }
    void setUnusedDeletionRequest(std::optional<UnusedDeletionRequest> value);

    // A folder is selected, no analysis runs, every library Reelcask should
    // know of is known, and the shown result counts unused files of a folder
    // that is neither missing nor offline.
    bool canDeleteUnusedFiles() const;
    // The libraries Reelcask should know of and does not, one sentence each:
    // while any is left, no file counts as unused (the page says these).
    const QStringList &unknownUsageReasons() const { return m_unknownUsageReasons; }
    // Asks the deletion service again what it does not know (the monitored
    // folders or the library records changed) and whether it may delete at
    // all (the usage state complete); announces a change of either.
    void refreshUnknownUsage();
    // The same once the event loop turns: a burst of changes (a drive
    // search registering hundreds of folders) asks once.
    void scheduleUnknownUsageRefresh();
    // The selected folder's files, at any depth, that no library uses or
    // could use, by name.
    QList<MediaFile> collectUnusedFiles() const;
    void requestUnusedDeletion();
    // Deletes the sheet's files; the shown result loses those deleted, and
    // the one invalidation it causes is swallowed.
    QCoro::Task<> performUnusedDeletion();
    QCoro::Task<> deleteSelectedFile();

signals:
    void unusedDeletionRequestChanged();
    void unknownUsageReasonsChanged();
    // The deletion service became able to delete, or no longer is.
    void deletionReadinessChanged();

private:
    bool isLocalVolume(const QString &path) const;
    static QList<MediaFile> sortedByName(const QList<const MediaFile *> &files);

    Services m_services;
    Page2RegisteredFolders &m_registered;
    Page2Rows &m_rows;
    Page2Selection &m_selection;
    std::optional<UnusedDeletionRequest> m_unusedDeletionRequest;
    QStringList m_unknownUsageReasons;
    bool m_deletionReady = false; // as last asked, to announce its change
    bool m_unknownUsageRefreshQueued = false;
};

} // namespace rc
