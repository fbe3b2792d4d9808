#include "monitored/StoreLoadRule.h"

#include "core/Log.h"
#include "storage/AwaitableFileWriter.h"

namespace rc {

void applyStoreLoadRule(AwaitableFileWriter &writer, const StoreFileLoadIssues &issues, const QString &tag)
{
    if (!issues.any())
        return;
    if (issues.skippedRecords > 0)
        logLine(QStringLiteral("⚠️ [%1] 읽을 수 없는 기록 %2개 건너뜀: %3")
                    .arg(tag)
                    .arg(issues.skippedRecords)
                    .arg(writer.path()));
    writer.markFileUnreadable();
}

} // namespace rc
