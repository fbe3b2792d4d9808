#include "appservices/SecondaryInstance.h"

#include <atomic>

namespace rc {
namespace {
std::atomic<bool> g_secondaryInstance{false};
}

bool isSecondaryInstance()
{
    return g_secondaryInstance.load();
}

void becomeSecondaryInstance()
{
    g_secondaryInstance.store(true);
}

} // namespace rc
