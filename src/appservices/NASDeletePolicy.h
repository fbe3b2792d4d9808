#pragma once

#include "core/JsonEnumTexts.h"

#include <QList>
#include <QString>

namespace rc {

// How media on network (NAS) volumes is deleted. Identified by the raw text
// ("askEachTime", "autoPermanent", "neverDelete").
enum class NASDeletePolicy { askEachTime, autoPermanent, neverDelete };

QList<NASDeletePolicy> allNASDeletePolicies();
// The picker's label in the user's language ("nas_delete_policy_ask", ...).
QString displayName(NASDeletePolicy policy);

inline size_t qHash(NASDeletePolicy policy, size_t seed = 0) noexcept { return ::qHash(int(policy), seed); }

} // namespace rc

template<>
struct rc::json::EnumTexts<rc::NASDeletePolicy> {
    static constexpr std::array<std::pair<rc::NASDeletePolicy, const char *>, 3> values{
        {{rc::NASDeletePolicy::askEachTime, "askEachTime"},
         {rc::NASDeletePolicy::autoPermanent, "autoPermanent"},
         {rc::NASDeletePolicy::neverDelete, "neverDelete"}}};
};
