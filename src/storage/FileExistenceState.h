#pragma once

#include "core/JsonEnumTexts.h"

#include <QString>

#include <optional>

namespace rc {

// Whether a library's media file was found, keyed in the stored record by
// the file's standardized path. Written as its name.
enum class FileExistenceState { healthy, missing, unmounted, unknown };

QString fileExistenceStateText(FileExistenceState state);
// Nothing for any other text (letter case matters).
std::optional<FileExistenceState> fileExistenceStateFromText(const QString &text);

inline size_t qHash(FileExistenceState state, size_t seed = 0) noexcept { return ::qHash(int(state), seed); }

} // namespace rc

template<>
struct rc::json::EnumTexts<rc::FileExistenceState> {
    static constexpr std::array<std::pair<rc::FileExistenceState, const char *>, 4> values{{
        {rc::FileExistenceState::healthy, "healthy"},
        {rc::FileExistenceState::missing, "missing"},
        {rc::FileExistenceState::unmounted, "unmounted"},
        {rc::FileExistenceState::unknown, "unknown"},
    }};
};
