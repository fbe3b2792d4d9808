#pragma once

// The stages a registered media folder goes through (loading, scanning,
// incremental refresh). All three are text-backed: the raw value is the case
// name, and that text is what stores and checkpoints hold, so the spelling
// here is a file format.

#include "core/JsonEnumTexts.h"

#include <QHashFunctions>

namespace rc {

enum class FolderLoadState { registered, indexing, usable, enriching, complete, degraded, failed };

enum class ScanCompletionReason { success, cancelled, timedOut, volumeLost, degraded };

enum class IncrementalUpdateState { upToDate, checking, needsUpdate, updating, completed };

// One case per raw text, so hashing the case is hashing the text.
inline size_t qHash(FolderLoadState v, size_t seed = 0) noexcept { return ::qHash(int(v), seed); }
inline size_t qHash(ScanCompletionReason v, size_t seed = 0) noexcept { return ::qHash(int(v), seed); }
inline size_t qHash(IncrementalUpdateState v, size_t seed = 0) noexcept { return ::qHash(int(v), seed); }

} // namespace rc

template<>
struct rc::json::EnumTexts<rc::FolderLoadState> {
    static constexpr std::array<std::pair<rc::FolderLoadState, const char *>, 7> values{{
        {rc::FolderLoadState::registered, "registered"},
        {rc::FolderLoadState::indexing, "indexing"},
        {rc::FolderLoadState::usable, "usable"},
        {rc::FolderLoadState::enriching, "enriching"},
        {rc::FolderLoadState::complete, "complete"},
        {rc::FolderLoadState::degraded, "degraded"},
        {rc::FolderLoadState::failed, "failed"},
    }};
};

template<>
struct rc::json::EnumTexts<rc::ScanCompletionReason> {
    static constexpr std::array<std::pair<rc::ScanCompletionReason, const char *>, 5> values{{
        {rc::ScanCompletionReason::success, "success"},
        {rc::ScanCompletionReason::cancelled, "cancelled"},
        {rc::ScanCompletionReason::timedOut, "timedOut"},
        {rc::ScanCompletionReason::volumeLost, "volumeLost"},
        {rc::ScanCompletionReason::degraded, "degraded"},
    }};
};

template<>
struct rc::json::EnumTexts<rc::IncrementalUpdateState> {
    static constexpr std::array<std::pair<rc::IncrementalUpdateState, const char *>, 5> values{{
        {rc::IncrementalUpdateState::upToDate, "upToDate"},
        {rc::IncrementalUpdateState::checking, "checking"},
        {rc::IncrementalUpdateState::needsUpdate, "needsUpdate"},
        {rc::IncrementalUpdateState::updating, "updating"},
        {rc::IncrementalUpdateState::completed, "completed"},
    }};
};
