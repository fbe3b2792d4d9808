#include "linkstatus/CandidateProbes.h"

#include "core/ParallelMap.h"
#include "relink/CandidateSearch.h"

#include <QThreadPool>

#include <algorithm>

namespace rc {

QHash<QUuid, CandidateExecutability> probeAll(const QList<ExecutableProbe> &probes, int width)
{
    QThreadPool pool;
    pool.setMaxThreadCount(std::max(width, 1));
    const QList<CandidateExecutability> answers = parallelMapped(
        probes,
        [](const ExecutableProbe &probe) {
            return probeExecutability(probe.file, probe.candidatePath, probe.expectedSize);
        },
        &pool);
    QHash<QUuid, CandidateExecutability> results;
    results.reserve(probes.size());
    for (qsizetype i = 0; i < probes.size(); ++i)
        results.insert(probes[i].id, answers[i]);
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
