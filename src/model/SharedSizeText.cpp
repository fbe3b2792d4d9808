#include "model/SharedSizeText.h"

#include "core/FastThreadLocal.h"

#include <QHash>

#include <array>

namespace rc {

const QString &sharedSizeText(const QString &text)
{
    constexpr size_t kSlots = 64;
    thread_local std::array<QString, kSlots> seen RC_FAST_THREAD_LOCAL;
    QString &slot = seen[qHash(text) % kSlots];
    if (slot != text)
        slot = text;
    return slot;
}

} // namespace rc
