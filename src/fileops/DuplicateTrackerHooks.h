#pragma once

#include "model/FileLocation.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace rc {

// What the file operations tell the duplicate tracker (the usage layer
// implements it; the coordinator installs it). Each may be empty: nothing is
// told then. Main thread.
struct DuplicateTrackerHooks {
    struct RemovedLocation {
        QString fileName;
        qint64 sizeBytes = 0;
        QString absolutePath;
    };
    struct RecordedLocation {
        QString fileName;
        qint64 sizeBytes = 0;
        FileLocation location;
    };
    std::function<QCoro::Task<>(QList<RemovedLocation>)> removeLocations;
    std::function<QCoro::Task<>(QList<RecordedLocation>)> recordLocations;
    std::function<QCoro::Task<>(QString folder)> removeLocationsUnderFolder;

    // The hooks the process uses (installed once at start-up).
    static DuplicateTrackerHooks &shared();
};

} // namespace rc
