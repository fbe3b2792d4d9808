#pragma once

#include "model/MediaFolder.h"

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
    // Removes the used paths under the folder and refreshes the folder state.
    virtual QCoro::Task<> clearUsageForFolderAsync(MediaFolder folder)
    {
        Q_UNUSED(folder);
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
};

} // namespace rc
