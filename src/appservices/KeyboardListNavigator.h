#pragma once

#include "appservices/KeyboardSectionRoutable.h"
#include "core/Clock.h"
#include "core/Debouncer.h"

#include <QHash>

#include <algorithm>
#include <QList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace rc {

// Keyboard focus over one list of identifiers (URLs of a library list, UUIDs
// of a file list). Arrow keys move the focus at once (onImmediateSelect) and
// mark the list as navigating; the selection settles (onSettled) only when the
// key is released, 50 ms after finishNavigation, and only when the focus is
// still where it was then. Choosing a row with the mouse settles after
// debounceInterval. Main thread only; the settle waits on the given clock.
template<typename Id>
class KeyboardListNavigator final : public SettlingNavigator
{
public:
    using Callback = std::function<void(const Id &)>;

    static constexpr std::chrono::milliseconds kSettleDelay{50};
    static constexpr int kScrollMargin = 3;

    explicit KeyboardListNavigator(Clock &clock = Clock::system(),
                                   std::chrono::milliseconds debounceInterval = std::chrono::milliseconds(150))
        : m_debounceInterval(debounceInterval),
          m_settle(kSettleDelay, [this] { runSettle(); }, clock)
    {
    }

    Callback onImmediateSelect;
    Callback onSettled;

    const QList<Id> &items() const { return m_items; }
    std::optional<Id> focusedId() const { return m_focusedId; }
    std::optional<Id> scrollHintId() const { return m_scrollHintId; }
    std::optional<qsizetype> currentIndex() const { return m_currentIndex; }
    bool isNavigating() const { return m_isNavigating; }
    bool isSettlePending() const { return m_settle.isPending(); }

    void setItems(QList<Id> items)
    {
        m_items = std::move(items);
        m_indexMap.clear();
        for (qsizetype i = 0; i < m_items.size(); ++i)
            m_indexMap.insert(m_items[i], i);
        if (m_focusedId && m_indexMap.contains(*m_focusedId)) {
            m_currentIndex = m_indexMap.value(*m_focusedId);
        } else {
            m_focusedId.reset();
            m_scrollHintId.reset();
            m_currentIndex.reset();
        }
    }

    // Puts the focus on an item without acting on it.
    void select(const std::optional<Id> &id)
    {
        m_settle.cancel();
        m_isNavigating = false;
        m_focusedId = id;
        m_scrollHintId = id;
        if (id && m_indexMap.contains(*id))
            m_currentIndex = m_indexMap.value(*id);
        else
            m_currentIndex.reset();
    }

    void selectPrevious() { step(-1); }
    void selectNext() { step(+1); }

    // A row chosen with the mouse, or the focus jumping between lists.
    void syncCurrentIndex(const Id &id)
    {
        if (!m_indexMap.contains(id))
            return;
        const qsizetype index = m_indexMap.value(id);
        const int direction = (m_currentIndex && index < *m_currentIndex) ? -1 : +1;
        moveTo(index, direction);
        m_settle.schedule(std::chrono::duration_cast<std::chrono::milliseconds>(m_debounceInterval));
    }

    void finishNavigation() override
    {
        if (!m_isNavigating)
            return;
        m_isNavigating = false;
        m_settle.cancel();
        if (!m_focusedId)
            return;
        m_settleTarget = m_focusedId;
        m_settle.schedule(kSettleDelay);
    }

private:
    void step(int direction)
    {
        if (m_items.isEmpty())
            return;
        qsizetype from;
        if (m_currentIndex)
            from = *m_currentIndex + direction;
        else if (m_focusedId && m_indexMap.contains(*m_focusedId))
            from = m_indexMap.value(*m_focusedId) + direction;
        else
            from = direction > 0 ? 0 : m_items.size() - 1;
        const qsizetype target = std::clamp<qsizetype>(from, 0, m_items.size() - 1);
        m_settle.cancel();
        m_isNavigating = true;
        moveTo(target, direction);
    }

    void moveTo(qsizetype index, int direction)
    {
        m_currentIndex = index;
        m_focusedId = m_items[index];
        m_settleTarget = m_focusedId;
        const qsizetype hint = std::clamp<qsizetype>(index + direction * kScrollMargin, 0, m_items.size() - 1);
        m_scrollHintId = m_items[hint];
        if (onImmediateSelect)
            onImmediateSelect(m_items[index]);
    }

    void runSettle()
    {
        if (m_settleTarget && m_focusedId == m_settleTarget && onSettled)
            onSettled(*m_settleTarget);
    }

    QList<Id> m_items;
    QHash<Id, qsizetype> m_indexMap;
    std::chrono::milliseconds m_debounceInterval;
    std::optional<Id> m_focusedId;
    std::optional<Id> m_scrollHintId;
    std::optional<qsizetype> m_currentIndex;
    std::optional<Id> m_settleTarget;
    bool m_isNavigating = false;
    Debouncer m_settle;
};

} // namespace rc
