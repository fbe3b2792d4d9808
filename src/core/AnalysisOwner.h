#pragma once

// The pages that can own an analysis. The raw texts are the case names; a
// text that is none of them gives no owner (enumFromText).

#include "core/JsonEnumTexts.h"

#include <QHashFunctions>

#include <array>

namespace rc {

enum class AnalysisOwner { page1, page2, page3 };

// Every owner in declaration order: the order in which a display owner is
// chosen and in which cancelAll visits the pages.
inline constexpr std::array<AnalysisOwner, 3> allAnalysisOwners{AnalysisOwner::page1, AnalysisOwner::page2,
                                                               AnalysisOwner::page3};

inline size_t qHash(AnalysisOwner v, size_t seed = 0) noexcept { return ::qHash(int(v), seed); }

} // namespace rc

template<>
struct rc::json::EnumTexts<rc::AnalysisOwner> {
    static constexpr std::array<std::pair<rc::AnalysisOwner, const char *>, 3> values{{
        {rc::AnalysisOwner::page1, "page1"},
        {rc::AnalysisOwner::page2, "page2"},
        {rc::AnalysisOwner::page3, "page3"},
    }};
};
