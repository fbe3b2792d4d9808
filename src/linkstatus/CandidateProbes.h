#pragma once

#include "relink/RelinkTypes.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

namespace rc {

// One chosen copy to probe before anything changes.
struct ExecutableProbe {
    QUuid id;
    FCPMediaFile file;
    QString candidatePath;
    qint64 expectedSize = 0;
};

// The probe of every copy (probeExecutability), at most `width` at a time;
// one answer per probe id. Blocks; run it off the main thread.
QHash<QUuid, CandidateExecutability> probeAll(const QList<ExecutableProbe> &probes, int width = 8);

// The string-catalog key of a refusal; empty for executable.
QString refusalMessageKey(CandidateExecutability result);

} // namespace rc
