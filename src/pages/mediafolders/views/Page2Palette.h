#pragma once

#include "ui/ShellColors.h"

#include <QColor>

namespace rc::page2palette {

// The page's panes (the folder list, the analysis panel, the duplicate rows).
inline QColor panelBackground() { return shellcolors::grey(0.12); }
// Cards (the summary, the library cards, the deletion sheet's list).
inline QColor cardBackground() { return shellcolors::grey(0.16); }
// A root folder row that is not highlighted.
inline QColor rootRowFill() { return shellcolors::grey(0.22); }

inline QColor accentAt(double opacity)
{
    QColor color = shellcolors::accent();
    color.setAlphaF(float(opacity));
    return color;
}
// The selection while its section has the keyboard, and while it has not.
inline QColor activeSelectionFill() { return accentAt(0.3); }
inline QColor inactiveSelectionFill() { return accentAt(0.15); }
// A highlighted root row (with an accent outline).
inline QColor highlightFill() { return accentAt(0.15); }

} // namespace rc::page2palette
