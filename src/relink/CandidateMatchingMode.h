#pragma once

#include "core/JsonEnumTexts.h"

#include <QString>

#include <array>
#include <optional>

namespace rc {

// How a relink candidate (or a known location of a file) was found, in the
// order the decoders and badge tables index it. Stored as its raw text,
// matched with its letter case.
enum class CandidateMatchingMode { exactName, normalizedName, sizeTypeOnly, targetNameMatch };

std::optional<CandidateMatchingMode> candidateMatchingModeFromRawText(const QString &text);
// The badge the window shows beside the candidate; nothing for exactName.
std::optional<QString> badgeText(CandidateMatchingMode mode);

// Whether a candidate's size is known to equal the lost file's.
enum class SizeMatchKind { exact, estimated };

} // namespace rc

template<>
struct rc::json::EnumTexts<rc::CandidateMatchingMode> {
    static constexpr std::array<std::pair<rc::CandidateMatchingMode, const char *>, 4> values{
        {{rc::CandidateMatchingMode::exactName, "exactName"},
         {rc::CandidateMatchingMode::normalizedName, "normalizedName"},
         {rc::CandidateMatchingMode::sizeTypeOnly, "sizeTypeOnly"},
         {rc::CandidateMatchingMode::targetNameMatch, "targetNameMatch"}}};
};
