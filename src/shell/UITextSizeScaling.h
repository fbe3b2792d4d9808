#pragma once

#include "appservices/UITextSize.h"

class QWidget;

namespace rc {

// Applies the user's text size to a separately hosted widget tree (a window:
// main window, settings, about, manage-media window, full-screen viewer, a
// popup). Sets the tree's uiFontScale and its default font: with the small
// size the platform's body font itself, otherwise the body font at scale
// times its point size. Calling it again with another size rescales the tree
// in place; nothing needs reopening.
void applyUITextSize(QWidget *root, UITextSize size);

// The uiFontScale a widget sees: the value set by applyUITextSize on it or
// on an ancestor in the same window, else 1.0. A new window does not inherit
// the scale of the window that opened it; its own root applies it.
double uiFontScaleOf(const QWidget *widget);

} // namespace rc
