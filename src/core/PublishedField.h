#pragma once

#include "core/ReleaseOffMainThread.h"

#include <utility>

namespace rc {

// A published property is a field, its getter and a `...Changed` signal:
// these set the field and announce it, the one way every page part does it.
// `changed` is the owner's signal without arguments; observers read the new
// value through the getter by the time the signal arrives.

// Sets and announces, also when the value is the one held (for records with
// no equality, or where every assignment must be seen).
template<typename Owner, typename T, typename Signal>
void publish(Owner *owner, T &field, T value, Signal changed)
{
    field = std::move(value);
    emit(owner->*changed)();
}

// Sets and announces only a value that differs from the one held.
template<typename Owner, typename T, typename Signal>
bool publishIfChanged(Owner *owner, T &field, T value, Signal changed)
{
    if (field == value)
        return false;
    field = std::move(value);
    emit(owner->*changed)();
    return true;
}

// A large library's list or map takes milliseconds to free (every record's
// texts released one by one): the one replaced, when nothing else holds it,
// is freed on a worker rather than on the GUI thread.
template<typename Owner, typename T, typename Signal>
void publishFreeingElsewhere(Owner *owner, T &field, T value, Signal changed)
{
    constexpr qsizetype kFreeElsewhere = 4096;
    T old = std::exchange(field, std::move(value));
    emit(owner->*changed)();
    if (old.size() >= kFreeElsewhere && old.isDetached())
        releaseOffMainThread(std::move(old));
}

} // namespace rc
