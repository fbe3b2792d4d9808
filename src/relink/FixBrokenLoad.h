#pragma once

#include "core/CancellationToken.h"
#include "model/FCPMediaFile.h"
#include "model/MediaFolder.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <optional>

namespace rc {

class AutoRelinkViewModel;

// The fix-broken tab's rows as they are found: the broken links with their
// ranked candidates, and then the candidates' durations. Each load is a
// generation; what an older load or its duration follow-up would still
// publish is dropped. Main thread, a part of the manage-media model, which
// it holds weakly across every suspension.
class FixBrokenLoad
{
public:
    explicit FixBrokenLoad(AutoRelinkViewModel &model);
    ~FixBrokenLoad();
    FixBrokenLoad(const FixBrokenLoad &) = delete;
    FixBrokenLoad &operator=(const FixBrokenLoad &) = delete;

    void loadBrokenFiles(const QList<FCPMediaFile> &files, const QSet<QUuid> &brokenIds,
                         const QSet<QUuid> &unmountedIds);
    void loadCandidateDurations();

    // The size a lost file should have: its record's, the link size loader's,
    // the size cache's, then its target's where the target's volume is
    // mounted. Any thread; may read the disk.
    static qint64 resolveExpectedSize(const FCPMediaFile &file, const QHash<QUuid, qint64> &loadedSizes,
                                      const QSet<QString> &mountedRoots);
    // How many files the searches and sizes work on at a time.
    static int relinkWidth(int activeProcessors);

private:
    struct DurationJob {
        QUuid id;
        QString path;
        bool isVideo = true;
        qint64 sizeBytes = 0;
        std::optional<QDateTime> modDate;
    };
    // Of the links given, those whose target is gone (on a mounted volume)
    // or lies on a volume that is not mounted. Any thread; reads the disk.
    struct LinksOnDisk {
        QList<FCPMediaFile> broken;
        QSet<QUuid> unmounted;
    };
    static LinksOnDisk checkLinksOnDisk(const QList<FCPMediaFile> &links);

    QCoro::Task<> runBrokenFilesLoad(QList<FCPMediaFile> brokenFiles, QList<FCPMediaFile> toCheck,
                                     QHash<QUuid, qint64> loadedSizes, QList<MediaFolder> folders, quint64 revision,
                                     QSet<QUuid> unmountedIds, qint64 generation);
    void publishNoBrokenFiles();
    QCoro::Task<> measureDurations(QList<DurationJob> jobs, qint64 generation, CancellationToken token);
    void applyCandidateDurationBatch(qint64 generation, const QHash<QUuid, double> &batch);

    AutoRelinkViewModel &m_model;
    qint64 m_generation = 0;
    std::optional<CancellationToken> m_loadTask;
    std::optional<CancellationToken> m_durationTask;
};

} // namespace rc
