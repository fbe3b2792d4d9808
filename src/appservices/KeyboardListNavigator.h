#pragma once

#include "appservices/KeyboardSectionRoutable.h"
#include "appservices/NavigatorSignals.h"
#include "core/Clock.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace rc {

class Debouncer;

// Keyboard focus over one list of identifiers (URLs of a library list, UUIDs
// of a file list). An arrow step moves the focus at once, posts
// onImmediateSelect to the next turn of the event loop (the key event is
// handled first, so key repeat never waits on it) and marks the list as
// navigating; the selection settles (onSettled) only 50 ms after the key is
// released (endNavigation), and only when the focus is still where it was
// then. A row chosen with the mouse settles after debounceInterval, or at
// once when it is 0. Every focus change costs the same whatever the list's
// length: positions come from the id-to-position map, never from a search.
// Main thread only; the settle waits on the given clock.
template<typename Id>
class KeyboardListNavigator final : public SettlingNavigator
{
public:
    using Callback = std::function<void(const Id &)>;
    using Predicate = std::function<bool(const Id &)>;

    static constexpr std::chrono::milliseconds kSettleDelay{50};
    static constexpr std::chrono::milliseconds kDefaultDebounce{300};

    explicit KeyboardListNavigator(Clock &clock = Clock::system(),
                                   std::chrono::milliseconds debounceInterval = kDefaultDebounce);
    ~KeyboardListNavigator() override;

    // Set by the owner after construction.
    std::chrono::milliseconds debounceInterval;
    int scrollMargin = 3;
    Callback onImmediateSelect;
    Callback onSettled;
    // Rows it rejects are skipped by the arrow keys; unset, every row is.
    Predicate isSelectable;

    // focusedIdChanged is emitted on every change of the focus.
    NavigatorSignals &published() { return m_signals; }

    const QList<Id> &items() const { return m_items; }
    bool contains(const Id &id) const { return indexMap().contains(id); }
    std::optional<Id> focusedId() const { return m_focusedId; }
    std::optional<Id> scrollHintId() const { return m_scrollHintId; }
    std::optional<qsizetype> currentIndex() const { return m_currentIndex; }
    bool isNavigating() const { return m_isNavigating; }
    bool isSettlePending() const;

    // New row ids after the list was rebuilt. The focus stays on its id when
    // the id is still listed (at its new position), else it is cleared with
    // the hint. A duplicate id maps to its later position.
    void updateItems(QList<Id> items)
    {
        // The same ids again (a rebuild that changed only what rows show)
        // keep their positions: the map is made only for a new order.
        if (items != m_items) {
            m_items = std::move(items);
            // Made when first asked: a long list's map costs milliseconds,
            // and a filter change replaces it before any key is pressed.
            m_indexMap.reset();
        }
        if (!m_focusedId)
            return;
        // One id is found by a scan, not worth a map (the later one of a
        // duplicate, as the map keeps).
        const qsizetype at = m_indexMap ? m_indexMap->value(*m_focusedId, -1) : m_items.lastIndexOf(*m_focusedId);
        if (at >= 0) {
            m_currentIndex = at;
        } else {
            m_scrollHintId.reset();
            m_currentIndex.reset();
            setFocused(std::nullopt);
        }
    }
    // The page models' name for the same operation.
    void setItems(QList<Id> items) { updateItems(std::move(items)); }

    // Puts the focus on a row (or clears it) without any callback, for
    // callers that do their own follow-up.
    void select(const std::optional<Id> &id)
    {
        cancelSettle();
        m_isNavigating = false;
        m_scrollHintId = id;
        const QHash<Id, qsizetype> &map = indexMap();
        const auto it = id ? map.constFind(*id) : map.constEnd();
        m_currentIndex = it != map.constEnd() ? std::optional<qsizetype>(*it) : std::nullopt;
        setFocused(id);
    }

    void selectNext()
    {
        if (m_items.isEmpty())
            return;
        const std::optional<qsizetype> candidate = findSelectable(startIndex(-1) + 1, +1);
        if (!candidate || m_currentIndex == candidate)
            return;
        m_currentIndex = candidate;
        moveFocus(true, true);
    }

    void selectPrevious()
    {
        if (m_items.isEmpty())
            return;
        const std::optional<qsizetype> candidate = findSelectable(startIndex(m_items.size()) - 1, -1);
        if (!candidate || m_currentIndex == candidate)
            return;
        m_currentIndex = candidate;
        moveFocus(false, true);
    }

    // A row chosen outside the arrow keys (a click, the focus jumping between
    // lists): the callbacks follow as for a step. An unlisted id is ignored.
    void syncCurrentIndex(const Id &id)
    {
        const QHash<Id, qsizetype> &map = indexMap();
        const auto it = map.constFind(id);
        if (it == map.constEnd())
            return;
        const bool down = !m_currentIndex || *it >= *m_currentIndex;
        m_currentIndex = *it;
        moveFocus(down, false);
    }

    void endNavigation() override
    {
        if (!m_isNavigating)
            return;
        m_isNavigating = false;
        cancelSettle();
        if (!m_focusedId)
            return;
        m_settleTarget = m_focusedId;
        scheduleSettle(kSettleDelay);
    }

    // The first selectable position from `start` in steps of `step`, none
    // when the walk leaves the list.
    std::optional<qsizetype> findSelectable(qsizetype start, int step) const
    {
        for (qsizetype i = start; i >= 0 && i < m_items.size(); i += step) {
            if (!isSelectable || isSelectable(m_items[i]))
                return i;
        }
        return std::nullopt;
    }

private:
    const QHash<Id, qsizetype> &indexMap() const
    {
        if (!m_indexMap) {
            QHash<Id, qsizetype> map;
            map.reserve(m_items.size());
            for (qsizetype i = 0; i < m_items.size(); ++i)
                map.insert(m_items[i], i);
            m_indexMap = std::move(map);
        }
        return *m_indexMap;
    }

    qsizetype startIndex(qsizetype fallback) const
    {
        if (m_currentIndex && *m_currentIndex >= 0 && *m_currentIndex < m_items.size())
            return *m_currentIndex;
        if (m_focusedId) {
            const QHash<Id, qsizetype> &map = indexMap();
            const auto it = map.constFind(*m_focusedId);
            if (it != map.constEnd())
                return *it;
        }
        return fallback;
    }

    void moveFocus(bool down, bool navigating)
    {
        if (!m_currentIndex || *m_currentIndex < 0 || *m_currentIndex >= m_items.size())
            return;
        const qsizetype i = *m_currentIndex;
        const Id item = m_items[i];
        const qsizetype hint = down ? std::min<qsizetype>(i + scrollMargin, m_items.size() - 1)
                                    : std::max<qsizetype>(i - scrollMargin, 0);
        // Before the focus: the scroll view reacts to the focus change and
        // must find the new hint.
        m_scrollHintId = m_items[hint];
        setFocused(item);
        if (onImmediateSelect) {
            QMetaObject::invokeMethod(
                &m_signals, [callback = onImmediateSelect, item] { callback(item); }, Qt::QueuedConnection);
        }
        if (navigating) {
            m_isNavigating = true;
            cancelSettle();
        } else {
            scheduleSettle(item);
        }
    }

    void scheduleSettle(const Id &item)
    {
        cancelSettle();
        m_settleTarget = item;
        if (debounceInterval.count() > 0) {
            scheduleSettle(debounceInterval);
        } else if (onSettled) {
            onSettled(item);
        }
    }

    // The settle wait (in KeyboardListNavigator.cpp, with the debouncer).
    void cancelSettle();
    void scheduleSettle(std::chrono::milliseconds delay);
    void runSettle()
    {
        if (m_settleTarget && m_focusedId == m_settleTarget) {
            m_isNavigating = false;
            if (onSettled)
                onSettled(*m_settleTarget);
        }
    }

    void setFocused(const std::optional<Id> &id)
    {
        if (m_focusedId == id)
            return;
        m_focusedId = id;
        emit m_signals.focusedIdChanged();
    }

    QList<Id> m_items;
    mutable std::optional<QHash<Id, qsizetype>> m_indexMap;
    std::optional<Id> m_focusedId;
    std::optional<Id> m_scrollHintId;
    std::optional<qsizetype> m_currentIndex;
    std::optional<Id> m_settleTarget;
    bool m_isNavigating = false;
    NavigatorSignals m_signals;
    std::unique_ptr<Debouncer> m_settle;
};

// The lists the pages navigate; the members that wait are built once, in
// KeyboardListNavigator.cpp.
extern template class KeyboardListNavigator<QString>;
extern template class KeyboardListNavigator<QUuid>;

} // namespace rc
