#pragma once

#include "core/Clock.h"
#include "metadata/HealedSize.h"
#include "metadata/SelfHealRules.h"
#include "model/MediaFolder.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace rc {

class FCPLibraryStorageManager;
class GlobalFileMetadataCache;

// Fills in the sizes and modification dates that known file records lack:
// the files of the registered media-folder trees and the original and link
// records of the stored libraries. The files wanted are grouped by folder and
// each folder is listed once per sweep; a sweep that repairs nothing is
// tried again after 3 s, three times at most. Nothing is reported or logged.
//
// Main thread; the listings run on workers, 2 to 4 at a time. One pass runs
// at a time and a request during a pass is dropped. A pass gives way to the
// pages' first paint (at most about 6 s per wait).
//
// A library record is written back from the record as it stands when the
// repair is done, not from the snapshot the pass started with: only the
// repaired entries (found by id and path) change, so what was saved in the
// meantime stays. A metadata-cache record that already matches the repaired
// size and date keeps its metadata.
class MetadataSelfHealService : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(MetadataSelfHealService)
public:
    using HealedSize = rc::HealedSize;

    // What the pass needs of the subsystems above this one, which install
    // themselves at start-up (setNeighbours on the shared instance). Until
    // then: the folders of the installed media folder registry view (none
    // when there is none), no write-back into the folder trees, no flush of
    // the duplicate tracker, and the first-paint gates count as closed.
    struct Neighbours {
        std::function<QList<MediaFolder>()> mediaFolders;
        std::function<void(const QList<HealedSize> &)> applyHealedSizes;
        std::function<void()> flushDuplicates;
        std::function<bool()> isFirstPaintActive; // any of the three pages' gates
    };
    // The stores it reads and writes, required: a service made without them
    // must not reach the process's own.
    struct Stores {
        FCPLibraryStorageManager &libraries;
        GlobalFileMetadataCache &cache;
        Clock &clock;
    };
    struct Options {
        Neighbours neighbours;
        QString volumesFolder; // empty: the platform's
    };

    static constexpr std::chrono::milliseconds launchDelay{3000};
    static constexpr std::chrono::milliseconds unproductiveSweepPause{3000};
    static constexpr int maxUnproductiveSweeps = 3;
    static constexpr std::chrono::milliseconds firstPaintPoll{200};
    static constexpr int maxFirstPaintPolls = 30;

    static MetadataSelfHealService &shared();
    MetadataSelfHealService(Stores stores, Options options, QObject *parent = nullptr);
    ~MetadataSelfHealService() override;

    void setNeighbours(Neighbours neighbours);

    // A full pass, 3 s from now. The reason changes nothing.
    void scheduleHeal(const QString &reason);
    // A pass over the files under the mounted volume only, at once.
    void scheduleHealAfterMount(const QString &volumeURL);

    bool isRunning() const { return m_running; }

signals:
    // After every pass (for tests and the bootstrap's metrics).
    void passFinished();

private:
    QCoro::Task<> runPass(std::optional<QString> pathFilter, bool launch);
    QCoro::Task<> healMediaFolderFiles(SelfHealScope scope);
    QCoro::Task<> healLibraryRecords(SelfHealScope scope);
    QCoro::Task<QList<HealedSize>> healFiles(QStringList paths);
    QCoro::Task<QList<HealedSize>> healSweep(QStringList paths);
    QCoro::Task<> waitForFirstPaint();
    void writeBack(const QString &libraryKey, const QList<LibraryHealTarget> &originals,
                   const QList<LibraryHealTarget> &links, const QList<HealedSize> &healedOriginals,
                   const QList<HealedSize> &healedLinks);
    SelfHealScope scopeFor(const std::optional<QString> &pathFilter) const;

    Neighbours m_neighbours;
    FCPLibraryStorageManager *m_libraries;
    GlobalFileMetadataCache *m_cache;
    Clock &m_clock;
    QString m_volumesFolder;
    bool m_running = false;
};

} // namespace rc
