#include "storage/RecordFile.h"

namespace rc::detail {

qsizetype encodingRuns(qsizetype count)
{
    return std::min<qsizetype>(count, qsizetype(recordPoolThreads()) * 4);
}

} // namespace rc::detail
