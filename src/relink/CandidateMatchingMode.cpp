#include "relink/CandidateMatchingMode.h"

#include "core/Localizable.h"

namespace rc {

std::optional<CandidateMatchingMode> candidateMatchingModeFromRawText(const QString &text)
{
    return json::enumFromText<CandidateMatchingMode>(text);
}

std::optional<QString> badgeText(CandidateMatchingMode mode)
{
    switch (mode) {
    case CandidateMatchingMode::exactName:
        return std::nullopt;
    case CandidateMatchingMode::normalizedName:
        return localized(QStringLiteral("candidate_badge_normalized_name"));
    case CandidateMatchingMode::sizeTypeOnly:
        return localized(QStringLiteral("candidate_badge_size_type_only"));
    case CandidateMatchingMode::targetNameMatch:
        return localized(QStringLiteral("candidate_badge_target_name"));
    }
    return std::nullopt;
}

} // namespace rc
