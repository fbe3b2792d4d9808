#include "appservices/KeyboardListNavigator.h"

#include "core/Debouncer.h"

namespace rc {

template<typename Id>
KeyboardListNavigator<Id>::KeyboardListNavigator(Clock &clock, std::chrono::milliseconds debounceInterval)
    : debounceInterval(debounceInterval),
      m_settle(std::make_unique<Debouncer>(kSettleDelay, [this] { runSettle(); }, clock))
{
}

template<typename Id>
KeyboardListNavigator<Id>::~KeyboardListNavigator() = default;

template<typename Id>
bool KeyboardListNavigator<Id>::isSettlePending() const
{
    return m_settle->isPending();
}

template<typename Id>
void KeyboardListNavigator<Id>::cancelSettle()
{
    m_settle->cancel();
}

template<typename Id>
void KeyboardListNavigator<Id>::scheduleSettle(std::chrono::milliseconds delay)
{
    m_settle->schedule(delay);
}

template class KeyboardListNavigator<QString>;
template class KeyboardListNavigator<QUuid>;

} // namespace rc
