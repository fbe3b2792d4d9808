#include "bootstrap/StartupBootstrapPhase.h"

namespace rc {

QString phaseName(StartupBootstrapPhase phase)
{
    switch (phase) {
    case StartupBootstrapPhase::idle:
        return QStringLiteral("idle");
    case StartupBootstrapPhase::loading:
        return QStringLiteral("loading");
    case StartupBootstrapPhase::partiallyReady:
        return QStringLiteral("partiallyReady");
    case StartupBootstrapPhase::ready:
        return QStringLiteral("ready");
    case StartupBootstrapPhase::failed:
        return QStringLiteral("failed");
    }
    return {};
}

} // namespace rc
