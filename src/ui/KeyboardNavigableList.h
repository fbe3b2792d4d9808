#pragma once

#include "appservices/KeyboardListNavigator.h"

#include <QAbstractItemView>
#include <QObject>

#include <functional>

namespace rc {

// The optional actions of a keyboard-navigable list; a key whose action is
// absent is passed on.
struct NavigableKeyActions {
    std::function<void()> space;
    std::function<void()> left;
    std::function<void()> right;
    std::function<void()> returnKey;
    std::function<void()> deleteKey;
};

// An event filter on a list view: up and down step the navigator (always
// handled), the other keys run their actions when given. Releasing up or
// down ends the navigation, so the focus settles also where the window's
// key routing is not active (no window manager gives the window the focus)
// and the list got the keys itself; an X11 auto-repeat release ends nothing. The view takes
// the keyboard by click or Tab, without the focus frame.
class KeyboardNavigableModifier final : public QObject
{
    Q_OBJECT

public:
    KeyboardNavigableModifier(QAbstractItemView *view, std::function<void()> up, std::function<void()> down,
                              NavigableKeyActions actions, std::function<void()> released = {});

    template<typename Id>
    static KeyboardNavigableModifier *install(QAbstractItemView *view, KeyboardListNavigator<Id> &navigator,
                                              NavigableKeyActions actions = {})
    {
        return new KeyboardNavigableModifier(
            view, [&navigator] { navigator.selectPrevious(); }, [&navigator] { navigator.selectNext(); },
            std::move(actions), [&navigator] { navigator.endNavigation(); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_up;
    std::function<void()> m_down;
    NavigableKeyActions m_actions;
    std::function<void()> m_released;
};

// A list whose arrow keys are its own rather than the page's (a list outside
// the sections the page model routes between, such as page 1's events):
// while it has the focus, the main window's key routing leaves the arrows to
// it.
void keepArrowKeys(QWidget *view);
bool keepsArrowKeys(const QWidget *widget);

// Scrolls a list to the navigator's scroll hint on each focus change (not
// when first shown), with the least scrolling that brings the row into view
// and no animation. `indexOf` finds the hint's row in the view's model.
class NavigableScrollView final : public QObject
{
    Q_OBJECT

public:
    template<typename Id>
    NavigableScrollView(QAbstractItemView *view, KeyboardListNavigator<Id> &navigator,
                        std::function<QModelIndex(const Id &)> indexOf)
        : QObject(view)
    {
        connect(&navigator.published(), &NavigatorSignals::focusedIdChanged, this,
                [view, &navigator, indexOf = std::move(indexOf)] {
                    if (const auto hint = navigator.scrollHintId()) {
                        const QModelIndex index = indexOf(*hint);
                        if (index.isValid())
                            view->scrollTo(index, QAbstractItemView::EnsureVisible);
                    }
                });
    }
};

} // namespace rc
