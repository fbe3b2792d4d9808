#include "linkstatus/CandidateProbes.h"

#include "relink/CandidateSearch.h"

#include <QMutex>
#include <QThreadPool>

#include <algorithm>

namespace rc {

QHash<QUuid, CandidateExecutability> probeAll(const QList<ExecutableProbe> &probes, int width)
{
    QHash<QUuid, CandidateExecutability> results;
    results.reserve(probes.size());
    QMutex mutex;
    QThreadPool pool;
    pool.setMaxThreadCount(std::max(width, 1));
    for (const ExecutableProbe &probe : probes) {
        pool.start([&, probe] {
            const CandidateExecutability answer = probeExecutability(probe.file, probe.candidatePath, probe.expectedSize);
            QMutexLocker lock(&mutex);
            results.insert(probe.id, answer);
        });
    }
    pool.waitForDone();
    return results;
}

QString refusalMessageKey(CandidateExecutability result)
{
    switch (result) {
    case CandidateExecutability::executable:
        return {};
    case CandidateExecutability::missing:
        return QStringLiteral("link_status_missing_file_title");
    case CandidateExecutability::isSymlink:
        return QStringLiteral("link_status_candidate_is_symlink");
    case CandidateExecutability::incompatibleType:
        return QStringLiteral("link_status_candidate_type_mismatch");
    case CandidateExecutability::sizeMismatch:
        return QStringLiteral("link_status_candidate_size_mismatch");
    }
    return {};
}

} // namespace rc
