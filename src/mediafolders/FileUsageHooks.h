#pragma once

#include "model/FileLocation.h"
#include "model/MediaFolder.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

namespace rc {

// What the registry tells the file usage state and the duplicate tracker
// when folders go or come back, which the usage subsystem implements. Until
// it is installed nobody is told: these defaults do nothing. Main thread.
class FileUsageHooks
{
public:
    virtual ~FileUsageHooks() = default;

    // A folder went: the usage must be worked out again (its guard keys
    // emptied, its cache version raised).
    virtual void folderWentAway() {}
    virtual void setNeedsRecalculation() {}
    // Removes the used paths under the folder and refreshes the folder state;
    // what lies in one of the `kept` folders (other registered folders, a
    // child of it among them) stays, for those folders still hold it.
    virtual QCoro::Task<> clearUsageForFolderAsync(MediaFolder folder, QStringList kept = {})
    {
        Q_UNUSED(folder);
        Q_UNUSED(kept);
        co_return;
    }
    // The folder structures are restored: restore the usage snapshot.
    virtual QCoro::Task<> handleStructureRestoreCompleted() { co_return; }

    // The duplicate tracker forgets every location under the folder.
    virtual QCoro::Task<> removeLocationsUnderFolder(QString folderPath)
    {
        Q_UNUSED(folderPath);
        co_return;
    }
    // The duplicate tracker writes its pending data now (returns at once).
    virtual void flushDuplicateTracker() {}

    // What the libraries use, as a snapshot a scan may read on a worker:
    // the used file paths and the normalized-path cache (normalized path to
    // path). Empty until usage is known.
    struct UsageSnapshot {
        QSet<QString> usedFilePaths;
        QHash<QString, QString> normalizedPathCache;
        bool isEmpty() const { return usedFilePaths.isEmpty() && normalizedPathCache.isEmpty(); }
    };
    virtual UsageSnapshot usageSnapshot() const { return {}; }

    // One scanned file's place for the duplicate tracker.
    struct ScannedLocation {
        QString name;
        qint64 sizeBytes = 0;
        FileLocation location;
    };
    virtual QCoro::Task<> recordLocations(QList<ScannedLocation> locations)
    {
        Q_UNUSED(locations);
        co_return;
    }
};

} // namespace rc
