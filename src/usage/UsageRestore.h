#pragma once

#include "model/LibrarySnapshotID.h"
#include "storage/StoredGlobalFileUsage.h"

#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

namespace rc {

class GlobalFileUsageManager;
struct GlobalUsageState;
struct UsageFingerprint;

// How the usage state comes into being after a start: from the snapshot
// when it still fits, seeded from a stale one, from the stored folder
// analyses, or by the full initialisation that rebuilds it from the stored
// libraries; and the snapshot written back once the colours are known.
class UsageRestore
{
public:
    UsageRestore(GlobalFileUsageManager &owner, GlobalUsageState &state) : m_owner(owner), m_state(state) {}

    QCoro::Task<> loadCacheAsync();
    void applyCachedUsage(const StoredGlobalFileUsage &snapshot, bool initialized);
    void restoreFromAnalysisCache();
    QCoro::Task<> initialize();
    QCoro::Task<> handleStructureRestoreCompleted();
    QCoro::Task<> saveGlobalCache();
    UsageFingerprint currentFingerprint() const;

private:
    QCoro::Task<> completeInitialization();
    // The rebuild from the stored libraries (the full initialisation's step 2).
    QCoro::Task<> loadAllCaches();
    void mergeLoadedUsedPaths(const QSet<QString> &paths, double elapsedSeconds);
    // The ancestor forms of a snapshot's paths, made on the pool.
    struct SnapshotForms {
        QSet<QString> folders;
    };
    void installSnapshot(const StoredGlobalFileUsage &snapshot, bool initialized, const SnapshotForms *forms);
    LibrarySnapshotID librarySnapshot() const;
    StoredGlobalFileUsage makeSnapshot() const;
    void saveSnapshotWhenColoured();

    GlobalFileUsageManager &m_owner;
    GlobalUsageState &m_state;
};

} // namespace rc
