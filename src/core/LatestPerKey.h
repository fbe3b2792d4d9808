#pragma once

#include <QList>

#include <algorithm>

namespace rc {

// Gathers values between two deliveries, only the latest per key and in
// order of first arrival: a value whose key is pending replaces that one in
// its place, another one goes last. (A burst about several libraries thus
// reaches every library, and the one that came last is delivered last.)
template<typename T, typename Key>
void keepLatestPerKey(QList<T> &pending, const T &value, Key T::*key)
{
    const auto same = std::find_if(pending.begin(), pending.end(),
                                   [&](const T &waiting) { return waiting.*key == value.*key; });
    if (same != pending.end())
        *same = value;
    else
        pending.append(value);
}

} // namespace rc
