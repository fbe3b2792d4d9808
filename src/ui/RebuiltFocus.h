#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace rc {

// Where the keyboard focus sits inside a part of a window that is built
// again (a panel whose content is replaced as a result lands), so that the
// new content gives it back instead of the focus going to nothing and the
// next Tab starting over from the window's first control.
//
// A place is the way down from the part to the focused widget: for each
// widget on the way its key (its "focusKey" property where it has one, as a
// card names its library; else its object name; else its class) and its
// place among its siblings of that key.
struct FocusPlace {
    struct Step {
        QString key;
        int ordinal = 0;
        bool operator==(const Step &) const = default;
    };
    QList<Step> steps;

    bool isEmpty() const { return steps.isEmpty(); }
};

// Where the focus is below `root`; empty when it is not below it.
FocusPlace focusPlaceIn(const QWidget &root);

// Gives the focus to the widget at `place` below `root`, or, where that
// widget is gone, hidden or takes no focus, to `fallback` (if any). Returns
// the widget that took it, or null. Does nothing for an empty place.
QWidget *restoreFocusPlace(QWidget &root, const FocusPlace &place, QWidget *fallback);

} // namespace rc
