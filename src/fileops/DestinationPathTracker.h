#pragma once

#include "core/Clock.h"
#include "platform/EntryIdentity.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>

namespace rc {

class Debouncer;

namespace platform {
class FolderMoveWatcher;
}

// Follows the destination folders of page 3 when the user renames or moves
// them, and tells its owner when something changed near them.
//
// A destination is known by the (device, inode) of its folder and its last
// path; no descriptor of it is held, so its drive can still be ejected. A
// rename is found from the move events of the watched parent folders (their
// halves paired by the kernel's cookie) or, when an event was missed, by
// looking for the same (device, inode) among the old parent's entries.
// The parents of the destinations (not the volumes folder nor "/") are
// watched one level deep; after a quiet 0.5 s following the last event the
// owner's onNeedsRecheck is called. Main thread, except checkPath and
// checkAllPaths, which any thread may call.
class DestinationPathTracker : public QObject
{
    Q_OBJECT
public:
    struct PathCheckResult {
        enum class Kind { renamed, unchanged, invalid };
        Kind kind = Kind::invalid;
        QString newPath; // renamed only
    };

    explicit DestinationPathTracker(Clock &clock = Clock::system(), QObject *parent = nullptr);
    ~DestinationPathTracker() override;
    Q_DISABLE_COPY(DestinationPathTracker)

    // A path that cannot be read leaves the id untracked.
    void track(const QUuid &id, const QString &path);
    void untrack(const QUuid &id);
    void untrackAll();
    bool isTracked(const QUuid &id) const;

    PathCheckResult checkPath(const QUuid &id);
    QHash<QUuid, PathCheckResult> checkAllPaths();

    // The parents watched for the tracked set (no volumes folder, no "/").
    QStringList watchedFolders() const;
    void startMonitoring();
    void stopMonitoring();
    void restartMonitoring();
    bool isMonitoring() const;

    std::function<void()> onNeedsRecheck;

private:
    struct Tracked {
        platform::EntryIdentity identity;
        QString path;
    };
    void noteMove(const QString &from, const QString &to);

    mutable QMutex m_lock; // guards m_tracked and m_moves
    QHash<QUuid, Tracked> m_tracked;
    QHash<QString, QString> m_moves; // old path -> new path, from the move events

    std::unique_ptr<platform::FolderMoveWatcher> m_watcher;
    std::unique_ptr<Debouncer> m_recheck;
};

} // namespace rc
