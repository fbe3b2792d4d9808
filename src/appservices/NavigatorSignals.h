#pragma once

#include <QObject>

namespace rc {

// The published side of a KeyboardListNavigator (a template cannot be a
// QObject): its focus change, which the list views redraw and scroll on, and
// the context that a posted onImmediateSelect dies with.
class NavigatorSignals final : public QObject
{
    Q_OBJECT

signals:
    void focusedIdChanged();
};

} // namespace rc
