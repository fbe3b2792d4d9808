#pragma once

#include "appservices/UITextSize.h"

class QWidget;

namespace rc {

// Applies the user's text size to a separately hosted widget tree (a window:
// main window, settings, about, manage-media window, full-screen viewer, a
// popup). Sets the tree's uiFontScale and its default font: with the small
// size the platform's body font itself, otherwise the body font at scale
// times its point size. Calling it again with another size rescales the tree
// in place; nothing needs reopening. Every text of the tree follows: the
// widgets a style sheet draws and the tree's popups (its menus, the lists
// that drop down) included, which Qt's own font inheritance leaves out.
void applyUITextSize(QWidget *root, UITextSize size);

// A window opened from another one's widget (a sheet of a page) takes the
// text size that widget's tree shows.
void applyOwnersTextSize(QWidget *window, const QWidget *owner);

// The uiFontScale a widget sees: the value set by applyUITextSize on it or
// on an ancestor in the same window (a popup counts as part of the window
// that owns it), else 1.0. A new window does not inherit the scale of the
// window that opened it; its own root applies it.
double uiFontScaleOf(const QWidget *widget);

// A subtree built apart from the window and then put into it (a page's
// screen, a scroll area's content made afresh): its relative and
// style-sheet fonts, and what its scale followers chose, were taken at the
// application's size while it had no parent, so they are taken again from
// where it now is.
void refreshTreeFonts(QWidget *root);

// Gives `widget` the body font of its tree times `factor` (a caption at
// 10/13, say), bold or not, and keeps it so at every later text size. A font
// set once from the body font would keep the size of that moment.
void setRelativeFont(QWidget *widget, double factor, bool bold = false);

// Lets a popup made after its tree was sized (a menu added to the menu bar)
// show the tree's text size now and follow it from then on.
void followTreeTextSize(QWidget *popup);

} // namespace rc
