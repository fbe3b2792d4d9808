#pragma once

#include <QThreadPool>

namespace rc {

// The serial executor that page 2's folder-analysis repository holds. It keeps
// no state; its one thread starts only when work is first queued on it.
class Page2AnalysisWorker
{
public:
    static Page2AnalysisWorker &shared();

    QThreadPool &executor() { return m_executor; }

private:
    Page2AnalysisWorker();
    Q_DISABLE_COPY_MOVE(Page2AnalysisWorker)

    QThreadPool m_executor;
};

} // namespace rc
