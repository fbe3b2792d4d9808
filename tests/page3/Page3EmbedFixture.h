#pragma once

// A library whose "Original Media" links point at files on the "Media"
// volume, and a second library linking to one of them: over the whole page
// 3 model (Page3EmbedFixture), or over the embed queue's part with the few
// parts it reads (Page3EmbedQueueFixture).

#include "core/Localizable.h"
#include "page3/Page3Testing.h"
#include "pages/management/Page3DestinationFolders.h"
#include "pages/management/Page3EmbedQueue.h"
#include "pages/management/Page3EmbedRun.h"
#include "pages/management/Page3Library.h"
#include "pages/management/Page3LoadPipeline.h"
#include "pages/management/Page3SnapshotBuilder.h"
#include "pages/management/Page3TransferActivity.h"
#include "support/BundleBuilder.h"

#include <QFile>
#include <QThreadPool>

namespace rc::test {

// The libraries on disk and in the store, over `Rig` (Page3Fakes or one
// built on them).
template<typename Rig>
struct Page3EmbedLibraries {
    Rig rig;
    QString library, other;
    QList<FCPMediaFile> links; // the library's, in the order of `names`
    FCPMediaFile otherLink;    // the other library's link to names[0]
    FCPMediaFile homeLink;     // the library's link to a file beside the home folder
    QStringList names{QStringLiteral("a.mov"), QStringLiteral("b.mov"), QStringLiteral("c.mov")};

    Page3EmbedLibraries()
    {
        const QString parent = rig.env.root() + QStringLiteral("/Libraries");
        BundleBuilder bundle(parent, QStringLiteral("Main.fcpbundle"));
        bundle.event(QStringLiteral("Day"));
        for (const QString &name : names) {
            write(source(name), name.toUtf8().repeated(4000));
            bundle.originalLink(QStringLiteral("Day"), name, source(name));
            FCPMediaFile link = linkFile(bundle.pathOf(QStringLiteral("Day/Original Media/") + name), source(name));
            link.sizeBytes = 4000 * name.size();
            links.append(link);
        }
        // One more outside the volumes folder, where the home trash takes it.
        const QString home = rig.env.root() + QStringLiteral("/Local/d.mov");
        write(home, QByteArray("d.mov").repeated(4000));
        bundle.originalLink(QStringLiteral("Day"), QStringLiteral("d.mov"), home);
        homeLink = linkFile(bundle.pathOf(QStringLiteral("Day/Original Media/d.mov")), home);
        library = bundle.path();
        BundleBuilder second(parent, QStringLiteral("Other.fcpbundle"));
        second.event(QStringLiteral("Day")).originalLink(QStringLiteral("Day"), names[0], source(names[0]));
        other = second.path();
        otherLink = linkFile(second.pathOf(QStringLiteral("Day/Original Media/") + names[0]), source(names[0]));
        rig.store.saveLibraryData(library, libraryRecord(library, {}, QList<FCPMediaFile>(links) << homeLink));
    }

    QString source(const QString &name) const { return rig.media + QStringLiteral("/Clips/") + name; }

    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void write(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }

    // The other library as a stored record, known to the cross-library index.
    void storeOther()
    {
        const StoredLibraryData record = libraryRecord(other, {}, {otherLink});
        rig.store.saveLibraryData(other, record);
        await(rig.crossAnalysis.updateIndex(other, record));
    }
};

// What drops on the queue and what it shows, whichever model holds it.
template<typename Base>
struct Page3EmbedQueueSteps : Base {
    void drop(const QList<FCPMediaFile> &files)
    {
        QSet<QUuid> ids;
        for (const FCPMediaFile &file : files)
            ids.insert(file.id);
        await(Base::embedQueue().checkEmbedDrop(ids));
    }

    void setMode(LibraryEmbedMode mode)
    {
        LibraryEmbedQueueState state = *Base::embedQueue().libraryEmbedState();
        state.embedMode = mode;
        Base::embedQueue().setLibraryEmbedState(state);
    }

    QList<QUuid> queued()
    {
        QList<QUuid> ids;
        if (Base::embedQueue().libraryEmbedState())
            for (const LibraryEmbedQueueItem &item : Base::embedQueue().libraryEmbedState()->queue)
                ids.append(item.id);
        return ids;
    }
};

// The libraries over the whole page model.
struct Page3EmbedPage : Page3EmbedLibraries<Page3Rig> {
    Page3EmbedQueue &embedQueue() { return rig.model->embedQueue(); }

    // Selects a library and waits for its queue, made after the first paint.
    bool select(const std::optional<QString> &path = std::nullopt)
    {
        QSignalSpy applied(&rig.model->loadPipeline(), &Page3LoadPipeline::loadApplied);
        QSignalSpy refreshed(&rig.model->embedQueue(), &Page3EmbedQueue::libraryEmbedStateRefreshed);
        rig.model->loadPipeline().setSelectedLibraryURL(path.value_or(library));
        if (!reached(applied, 1))
            return false;
        rig.clock.advance(Page3LoadPipeline::kPostFirstPaintDelay);
        return reached(refreshed, 1);
    }

    // Runs the queue and waits for its end.
    bool run()
    {
        QSignalSpy finished(&rig.model->embedRun(), &Page3EmbedRun::embedRunFinished);
        QSignalSpy checked(&rig.model->embedQueue(), &Page3EmbedQueue::embedDeletionChecked);
        rig.model->embedQueue().executeLibraryEmbed();
        return reached(finished, 1);
    }
};
using Page3EmbedFixture = Page3EmbedQueueSteps<Page3EmbedPage>;

// The embed queue's part with the parts it reads (the shown library, the
// destination folders, the one run at a time), over the fakes; a utility
// pool of two threads, as the page model's.
struct Page3EmbedQueueParts : Page3Fakes {
    QThreadPool utilityPool;
    Page3Library library;
    Page3DestinationFolders destinationFolders{{clock, utilityPool, {}}};
    Page3TransferActivity transferActivity{{clock, {}, {}}};
    Page3EmbedQueue embedQueue{{store, crossAnalysis, duplicates}, library, destinationFolders, transferActivity};

    Page3EmbedQueueParts() { utilityPool.setMaxThreadCount(2); }
    ~Page3EmbedQueueParts() { utilityPool.waitForDone(); }
};

// The libraries over the embed queue's parts.
struct Page3EmbedQueueLibraries : Page3EmbedLibraries<Page3EmbedQueueParts> {
    Page3EmbedQueue &embedQueue() { return rig.embedQueue; }

    // Shows a library as the page's load leaves it (its record and its
    // lists) and waits for its queue.
    bool select(const std::optional<QString> &path = std::nullopt)
    {
        const QString url = path.value_or(library);
        const std::optional<StoredLibraryData> record = rig.store.libraryData(url);
        if (!record)
            return false;
        rig.library.setSelectedLibraryURL(url);
        rig.library.setStoredData(record);
        rig.library.setLists(makePage3PreprocessSnapshot(record->originalFiles.value_or(QList<FCPMediaFile>()),
                                                         record->symbolicLinkFiles.value_or(QList<FCPMediaFile>()),
                                                         record->info.events, record->info.name,
                                                         localized(QStringLiteral("unknown_event"))),
                             url);
        QSignalSpy refreshed(&rig.embedQueue, &Page3EmbedQueue::libraryEmbedStateRefreshed);
        rig.embedQueue.refreshLibraryEmbedState();
        return reached(refreshed, 1);
    }
};
using Page3EmbedQueueFixture = Page3EmbedQueueSteps<Page3EmbedQueueLibraries>;

} // namespace rc::test
