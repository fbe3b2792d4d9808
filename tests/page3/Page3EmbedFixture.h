#pragma once

// A page 3 model with a library whose "Original Media" links point at files
// on the rig's "Media" volume, and a second library linking to one of them.

#include "page3/Page3Testing.h"
#include "support/BundleBuilder.h"

#include <QFile>

namespace rc::test {

struct Page3EmbedFixture {
    Page3Rig rig;
    QString library, other;
    QList<FCPMediaFile> links; // the library's, in the order of `names`
    FCPMediaFile otherLink;    // the other library's link to names[0]
    FCPMediaFile homeLink;     // the library's link to a file beside the home folder
    QStringList names{QStringLiteral("a.mov"), QStringLiteral("b.mov"), QStringLiteral("c.mov")};

    Page3EmbedFixture()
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

    void drop(const QList<FCPMediaFile> &files)
    {
        QSet<QUuid> ids;
        for (const FCPMediaFile &file : files)
            ids.insert(file.id);
        await(rig.model->embedQueue().checkEmbedDrop(ids));
    }

    void setMode(LibraryEmbedMode mode)
    {
        LibraryEmbedQueueState state = *rig.model->embedQueue().libraryEmbedState();
        state.embedMode = mode;
        rig.model->embedQueue().setLibraryEmbedState(state);
    }

    QList<QUuid> queued() const
    {
        QList<QUuid> ids;
        if (rig.model->embedQueue().libraryEmbedState())
            for (const LibraryEmbedQueueItem &item : rig.model->embedQueue().libraryEmbedState()->queue)
                ids.append(item.id);
        return ids;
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

} // namespace rc::test
