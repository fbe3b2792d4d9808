#pragma once

#include "core/JsonEnumTexts.h"

#include <QHash>
#include <QString>

#include <optional>

namespace rc {

// How a page 3 run treats the library's media. The raw text is what the
// transfer engine prints in its log lines; the mode itself is never stored.
enum class TransferMode { backup, relocate, move };

// The user's choice for a name conflict at the destination.
enum class ConflictResolution { overwrite, skip };

inline size_t qHash(TransferMode mode, size_t seed = 0) noexcept { return ::qHash(int(mode), seed); }
inline size_t qHash(ConflictResolution r, size_t seed = 0) noexcept { return ::qHash(int(r), seed); }

} // namespace rc

template<>
struct rc::json::EnumTexts<rc::TransferMode> {
    static constexpr std::array<std::pair<rc::TransferMode, const char *>, 3> values{
        {{rc::TransferMode::backup, "backup"}, {rc::TransferMode::relocate, "relocate"}, {rc::TransferMode::move, "move"}}};
};

template<>
struct rc::json::EnumTexts<rc::ConflictResolution> {
    static constexpr std::array<std::pair<rc::ConflictResolution, const char *>, 2> values{
        {{rc::ConflictResolution::overwrite, "overwrite"}, {rc::ConflictResolution::skip, "skip"}}};
};

namespace rc {

// Raw texts and back; a text that names no case (letter case counts) gives nothing.
inline QString transferModeText(TransferMode mode) { return json::enumText(mode); }
inline std::optional<TransferMode> transferModeFromText(const QString &text)
{
    return json::enumFromText<TransferMode>(text);
}
inline QList<TransferMode> allTransferModes() { return {TransferMode::backup, TransferMode::relocate, TransferMode::move}; }

inline QString conflictResolutionText(ConflictResolution r) { return json::enumText(r); }
inline std::optional<ConflictResolution> conflictResolutionFromText(const QString &text)
{
    return json::enumFromText<ConflictResolution>(text);
}

} // namespace rc
