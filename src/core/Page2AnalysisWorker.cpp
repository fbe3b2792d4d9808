#include "core/Page2AnalysisWorker.h"

namespace rc {

Page2AnalysisWorker::Page2AnalysisWorker()
{
    m_executor.setMaxThreadCount(1);
}

Page2AnalysisWorker &Page2AnalysisWorker::shared()
{
    static Page2AnalysisWorker worker;
    return worker;
}

} // namespace rc
