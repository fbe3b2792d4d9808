#pragma once

#include "bootstrap/RestoreGate.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace rc {

class StartupRestoreServices;

// The start-up's step for the cross-library reverse index. Main thread.
class CrossAnalysisIndexRestore
{
public:
    explicit CrossAnalysisIndexRestore(StartupRestoreServices &services);
    CrossAnalysisIndexRestore(const CrossAnalysisIndexRestore &) = delete;
    CrossAnalysisIndexRestore &operator=(const CrossAnalysisIndexRestore &) = delete;

    // Adopts the stored reverse index or builds it, then starts the
    // database's reconciliation in the background (which, when it succeeds,
    // starts the idle worker and the metadata self-heal). The media
    // signature the reconciliation compares is taken in the background too,
    // once `structures` (this run's background restore of the folder
    // structures) has ended: taken before, it would read every structure
    // file on the main thread. The reconciliation also waits for `outcome`
    // (the manager has published the run's outcome: the pages took over).
    QCoro::Task<> restoreCrossAnalysisIndex(std::shared_ptr<RestoreGate> structures,
                                            std::shared_ptr<RestoreGate> outcome);

private:
    StartupRestoreServices &m_services;
};

} // namespace rc
