#pragma once

#include "core/CancellationToken.h"
#include "model/FCPMediaFile.h"

#include <QString>

#include <optional>

namespace rc {

// Why a chosen copy is not the library's file (or that it is).
enum class SameFileVerification { same, candidateUnreadable, nameMismatch, sizeMismatch, contentMismatch, durationMismatch };

// The case name, as log lines write it.
QString rawText(SameFileVerification verification);
// The catalog key of the row's message for a failed verification; empty for
// same.
QString sameFileFailureMessageKey(SameFileVerification verification);

// How applying one link ended.
struct MediaChangeApplyOutcome {
    enum class Kind { verifyFailed, applied, applyFailed };
    Kind kind = Kind::applyFailed;
    SameFileVerification reason = SameFileVerification::same; // verifyFailed only

    static MediaChangeApplyOutcome failedVerification(SameFileVerification why) { return {Kind::verifyFailed, why}; }
};

// What the checks compare a chosen copy with.
struct SameFileCheckInputs {
    QString candidatePath;
    QString expectedName;
    qint64 expectedSize = 0;
    // Where the link resolves now (nothing: its target is gone).
    std::optional<QString> currentTarget;
    // Compared only without a current target, and only when both are above 0.
    std::optional<double> expectedDuration;
    std::optional<double> measuredDuration;
    // Off when the copy is to be renamed to the library's name afterwards.
    bool checkName = true;
};

// The checks in order (exists, name ignoring case, size above 4096 bytes,
// content against a current target, duration within 0.5 s when the target
// is gone); the first failure is the answer. Reads both files; any thread.
SameFileVerification verifySameFile(const SameFileCheckInputs &inputs);

// Whether the candidate holds exactly the original's content: the sampled
// fingerprints first, as a quick refusal, then SHA-256 over both whole
// files. Reads both files in full; any thread.
bool haveIdenticalContent(const QString &original, const QString &candidate, const CancellationToken &token);

} // namespace rc
