#pragma once

#include "core/CancellationToken.h"
#include "model/FCPMediaFile.h"
#include "pages/management/Page3Types.h"
#include "storage/FileExistenceState.h"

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

class FCPLibraryStorageManager;
class LibraryEventBus;
class Page3Library;
class Page3LinkStates;
class Page3Selection;

// The second look at the shown library's links, after the first paint: the
// first paint shows what the record remembers, this one reads every link's
// target (and every file the existence map calls missing) on the disk, on
// the utility pool, and the disk wins. The marks are published (the rows
// that changed repaint), and the record is written back (and announced as
// page 3's own) when the disk contradicts it and the record is still the
// one the load showed. GUI thread.
class Page3LinkHydration : public QObject
{
    Q_OBJECT
public:
    struct Services {
        QThreadPool &utilityPool;
        FCPLibraryStorageManager &libraryStore;
        LibraryEventBus &eventBus;
    };

    Page3LinkHydration(Services services, const Page3Library &library, Page3LinkStates &links,
                       Page3Selection &selection, QObject *parent = nullptr);

    // `signatureAtStart` is Page3Library::mediaSignature of the record the
    // load showed; `task` the deferred task's, which a new load cancels.
    QCoro::Task<> hydrateLinkStates(QList<FCPMediaFile> files,
                                    std::optional<QHash<QString, FileExistenceState>> existenceMap,
                                    QSet<QString> storedBroken, QSet<QString> storedUnmounted, QString libraryPath,
                                    qint64 signatureAtStart, CancellationToken task);
    // Off the main thread: reads the links' targets, the mount table and
    // the files the map marks missing.
    static Page3LinkHydrationResult computeLinkHydration(const QList<FCPMediaFile> &links,
                                                         const QList<FCPMediaFile> &files,
                                                         const QHash<QString, FileExistenceState> &existenceMap,
                                                         const LibrarySymlinkResolution::MountedRoots &mounted =
                                                             std::nullopt);

signals:
    // A marker for tests and views: the re-check of the library ended.
    void linkHydrationFinished(const QString &libraryPath);

private:
    void applyLinkHydration(const QString &libraryPath, const Page3LinkHydrationResult &result,
                            const QSet<QString> &storedUnmounted, const QSet<QString> &storedBroken,
                            qint64 signatureAtStart);

    Services m_services;
    const Page3Library &m_library;
    Page3LinkStates &m_links;
    Page3Selection &m_selection;
};

} // namespace rc
