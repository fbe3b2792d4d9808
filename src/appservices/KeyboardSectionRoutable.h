#pragma once

#include <QList>

namespace rc {

// The direction of an arrow key, in the order the page models number them.
enum class ArrowDirection { up = 0, down = 1, left = 2, right = 3 };

// What the main window's key routing settles when an up or down arrow key is
// released: each list navigator of the visible page (KeyboardListNavigator).
class SettlingNavigator
{
public:
    virtual ~SettlingNavigator() = default;
    // The arrow key was released.
    virtual void endNavigation() = 0;
};

// The keyboard side of a page model, as the main window's key routing calls
// it. Each call returns whether the model used the key; a key it declines goes
// on to the window's widgets. Main thread only.
class KeyboardSectionRoutable
{
public:
    virtual ~KeyboardSectionRoutable() = default;

    // Moves in the active section; `extendSelection` while shift is held.
    virtual bool handleArrowKey(ArrowDirection direction, bool extendSelection) = 0;
    // Toggles playback of the previewed file; false when nothing is previewed.
    virtual bool handleSpaceKey() = 0;

    // Whether the page shows a file its full-screen viewer could open
    // (page 1's selected media file, page 2's and page 3's previewed file).
    virtual bool hasFullScreenCandidate() const = 0;
    // Flips the request the page screen watches to open or close its
    // full-screen viewer.
    virtual void toggleFullScreenRequest() = 0;

    // Page 3: whether the media list has the keyboard, and selecting every
    // reachable file of it. The other pages have no such section.
    virtual bool isMediaSectionActive() const { return false; }
    virtual void selectAllVisibleFiles() {}
    // Page 3: whether the assigned-file list has the keyboard and files
    // selected in it, which the delete key takes out of their destinations.
    virtual bool canRemoveSelectedAssignedFiles() const { return false; }
    virtual void removeSelectedAssignedFiles() {}

    // The page's list navigators, in the order they settle.
    virtual QList<SettlingNavigator *> settlingNavigators() const { return {}; }
};

} // namespace rc
