#pragma once

#include "core/CancellationToken.h"
#include "fileops/LibrarySymlinkResolution.h"
#include "fileops/SymlinkSizeLoader.h"
#include "model/FCPLibraryInfo.h"
#include "model/FCPMediaFile.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <optional>

class QThreadPool;

namespace rc {

class Clock;
class CrossStoreDirtyQueue;
class FCPLibraryStorageManager;
class LibraryEventBus;
class Page1LinkMarks;
class Page1ShownLibrary;

// The background checks of the shown library's links: the sizes of link
// targets not known yet (read again after a mount, or taken from the size
// loader's batches), the recheck of mount states after a volume came or
// went, and the re-resolution after a paint from the stored record. Each
// result reaches the shown lists, the marks and the record only while the
// library and its links are the ones it was made for; one task of a kind
// runs at a time. GUI thread; the reads run on pools over copies.
class Page1LinkChecks : public QObject
{
    Q_OBJECT
public:
    struct Services {
        Clock &clock;
        FCPLibraryStorageManager &libraryStore;
        CrossStoreDirtyQueue &dirtyQueue;
        LibraryEventBus &eventBus;
        SymlinkSizeLoader &sizeLoader;
        // The page's low-priority pool.
        QThreadPool &utilityPool;
    };

    Page1LinkChecks(Services services, Page1ShownLibrary &shownLibrary, Page1LinkMarks &linkMarks,
                    QObject *parent = nullptr);
    Q_DISABLE_COPY(Page1LinkChecks)

    // Reads the links' attributes again when a link's size is still unknown.
    void refreshSymlinkSizes();
    // Takes the size loader's latest sizes into the shown links.
    void handleSymlinkSizeBatch();
    QCoro::Task<> applyLoadedSymlinkSizes(QList<FCPMediaFile> links,
                                          QHash<QUuid, SymlinkSizeLoader::LoadedSizeInfo> sizes,
                                          std::optional<FCPLibraryInfo> library);
    // Classifies the shown links again (not while a check runs).
    void recheckMountStates();
    // Re-resolves the links painted from a stored record; a new call
    // replaces the running one.
    void rescanLinkResolution(QList<FCPMediaFile> links, QSet<QUuid> knownBroken, QString libraryPath);
    void cancelRescan();
    // Ends every check it keeps a handle of.
    void cancelTasks();

signals:
    // The link rows whose record changed in place (sizes filled in, a
    // refresh): the views repaint those rows instead of the whole list.
    void symlinkRowsChanged(const QSet<QUuid> &ids);
    // Markers of finished checks, for tests and views.
    void mountStateRecheckFinished();
    void linkResolutionRescanFinished();
    void symlinkSizesApplied();
    void symlinkAttributesRefreshed();

private:
    QCoro::Task<> refreshSymlinkAttributes(QList<FCPMediaFile> links);
    void applyRefreshedAttributes(const QList<FCPMediaFile> &links, const QList<FCPMediaFile> &reread,
                                  const std::optional<QString> &libraryAtStart);
    QCoro::Task<> runMountStateRecheck(QList<FCPMediaFile> links, QSet<QUuid> brokenIds,
                                       std::optional<QString> libraryPath);
    QCoro::Task<> runLinkResolutionRescan(QList<FCPMediaFile> links, QSet<QUuid> knownBroken, QList<QUuid> ids,
                                          QSet<QUuid> unmountedBefore, QSet<QUuid> brokenBefore,
                                          std::optional<QString> libraryPath);
    void storeLinkResolution(const QString &libraryPath, const LinkResolutionResult &result);

    Services m_services;
    Page1ShownLibrary &m_shownLibrary;
    Page1LinkMarks &m_linkMarks;
    std::optional<CancellationToken> m_rescanLinkResolutionTask;
    std::optional<CancellationToken> m_mountStateRecheckTask;
    std::optional<CancellationToken> m_refreshSizeTask;
};

} // namespace rc
