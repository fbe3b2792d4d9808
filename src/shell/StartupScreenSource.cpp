#include "shell/StartupScreenSource.h"

namespace rc {

QString StartupScreenSource::phaseName(Phase phase)
{
    switch (phase) {
    case Phase::idle:
        return QStringLiteral("idle");
    case Phase::loading:
        return QStringLiteral("loading");
    case Phase::partiallyReady:
        return QStringLiteral("partiallyReady");
    case Phase::ready:
        return QStringLiteral("ready");
    case Phase::failed:
        return QStringLiteral("failed");
    }
    return {};
}

} // namespace rc
