#include "linkstatus/SameFileCheck.h"

#include "linkstatus/FileStamps.h"
#include "model/ContentFingerprint.h"

#include <QFileInfo>

#include <cmath>

namespace rc {

QString rawText(SameFileVerification verification)
{
    switch (verification) {
    case SameFileVerification::same:
        return QStringLiteral("same");
    case SameFileVerification::candidateUnreadable:
        return QStringLiteral("candidateUnreadable");
    case SameFileVerification::nameMismatch:
        return QStringLiteral("nameMismatch");
    case SameFileVerification::sizeMismatch:
        return QStringLiteral("sizeMismatch");
    case SameFileVerification::contentMismatch:
        return QStringLiteral("contentMismatch");
    case SameFileVerification::durationMismatch:
        return QStringLiteral("durationMismatch");
    }
    return {};
}

QString sameFileFailureMessageKey(SameFileVerification verification)
{
    switch (verification) {
    case SameFileVerification::same:
        return {};
    case SameFileVerification::candidateUnreadable:
        return QStringLiteral("link_status_missing_file_title");
    case SameFileVerification::nameMismatch:
        return QStringLiteral("link_status_candidate_name_mismatch");
    case SameFileVerification::sizeMismatch:
        return QStringLiteral("link_status_candidate_size_mismatch");
    case SameFileVerification::contentMismatch:
    case SameFileVerification::durationMismatch:
        return QStringLiteral("link_status_candidate_content_mismatch");
    }
    return {};
}

SameFileVerification verifySameFile(const SameFileCheckInputs &inputs)
{
    const QFileInfo candidate(inputs.candidatePath);
    if (!candidate.exists())
        return SameFileVerification::candidateUnreadable;
    if (inputs.checkName && candidate.fileName().compare(inputs.expectedName, Qt::CaseInsensitive) != 0)
        return SameFileVerification::nameMismatch;
    if (inputs.expectedSize > 4096) {
        const std::optional<FileStamp> stamp = fileStamp(inputs.candidatePath);
        if (!stamp || stamp->sizeBytes != inputs.expectedSize)
            return SameFileVerification::sizeMismatch;
    }
    if (inputs.currentTarget && QFileInfo::exists(*inputs.currentTarget)) {
        const auto ours = ContentFingerprintCalculator::fingerprint(*inputs.currentTarget);
        const auto theirs = ContentFingerprintCalculator::fingerprint(inputs.candidatePath);
        if (!ours || !theirs || ours->digest != theirs->digest)
            return SameFileVerification::contentMismatch;
        return SameFileVerification::same;
    }
    if (!inputs.currentTarget && inputs.expectedDuration && *inputs.expectedDuration > 0 && inputs.measuredDuration
        && *inputs.measuredDuration > 0 && std::abs(*inputs.measuredDuration - *inputs.expectedDuration) > 0.5)
        return SameFileVerification::durationMismatch;
    return SameFileVerification::same;
}

bool haveIdenticalContent(const QString &original, const QString &candidate, const CancellationToken &token)
{
    const auto ours = ContentFingerprintCalculator::fingerprint(original);
    const auto theirs = ContentFingerprintCalculator::fingerprint(candidate);
    if (!ours || !theirs || ours->digest != theirs->digest || ours->size != theirs->size)
        return false;
    const auto fullOurs = fullContentSha256(original, token);
    if (!fullOurs)
        return false;
    const auto fullTheirs = fullContentSha256(candidate, token);
    return fullTheirs && *fullOurs == *fullTheirs;
}

} // namespace rc
