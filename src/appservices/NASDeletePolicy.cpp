#include "appservices/NASDeletePolicy.h"

#include "core/Localizable.h"

namespace rc {

QList<NASDeletePolicy> allNASDeletePolicies()
{
    return {NASDeletePolicy::askEachTime, NASDeletePolicy::autoPermanent, NASDeletePolicy::neverDelete};
}

QString displayName(NASDeletePolicy policy)
{
    switch (policy) {
    case NASDeletePolicy::askEachTime:
        return localized(QStringLiteral("nas_delete_policy_ask"));
    case NASDeletePolicy::autoPermanent:
        return localized(QStringLiteral("nas_delete_policy_auto"));
    case NASDeletePolicy::neverDelete:
        return localized(QStringLiteral("nas_delete_policy_never"));
    }
    return {};
}

} // namespace rc
