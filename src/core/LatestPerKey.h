#pragma once

#include <QList>

#include <algorithm>
#include <utility>

namespace rc {

// What arrived between two deliveries of a throttle: the latest value of
// each key (its `key` member), in the order the keys first came. A burst
// about several libraries keeps each one's last record, and the shown one
// is handled last when it came last.
template<typename T>
class LatestPerKey
{
public:
    void keep(T value)
    {
        const auto same = std::find_if(m_values.begin(), m_values.end(),
                                       [&](const T &held) { return held.key == value.key; });
        if (same != m_values.end())
            *same = std::move(value);
        else
            m_values.append(std::move(value));
    }
    // The values kept, which are forgotten.
    QList<T> take() { return std::exchange(m_values, {}); }

private:
    QList<T> m_values;
};

} // namespace rc
