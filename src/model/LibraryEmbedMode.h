#pragma once

#include "core/JsonEnumTexts.h"

#include <QHash>
#include <QList>

namespace rc {

// What an embed run does with the external file.
enum class LibraryEmbedMode { copy, moveAndDelete };

inline size_t qHash(LibraryEmbedMode mode, size_t seed = 0) noexcept { return ::qHash(int(mode), seed); }

} // namespace rc

template<>
struct rc::json::EnumTexts<rc::LibraryEmbedMode> {
    static constexpr std::array<std::pair<rc::LibraryEmbedMode, const char *>, 2> values{
        {{rc::LibraryEmbedMode::copy, "copy"}, {rc::LibraryEmbedMode::moveAndDelete, "moveAndDelete"}}};
};

namespace rc {

inline QString libraryEmbedModeText(LibraryEmbedMode mode) { return json::enumText(mode); }
inline std::optional<LibraryEmbedMode> libraryEmbedModeFromText(const QString &text)
{
    return json::enumFromText<LibraryEmbedMode>(text);
}
inline QList<LibraryEmbedMode> allLibraryEmbedModes() { return {LibraryEmbedMode::copy, LibraryEmbedMode::moveAndDelete}; }

} // namespace rc
