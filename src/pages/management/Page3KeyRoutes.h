#pragma once

#include "appservices/KeyboardSectionRoutable.h"

#include <QList>

namespace rc {

class Page3Assignment;
class Page3Keyboard;
class Page3Selection;

// Where page 3's keys go: the arrows step the list that has the keyboard,
// space plays or pauses the previewed file, select-all and delete act on
// the media list and the assigned files when theirs is the active list.
// The page model hands the window's key routing on to it; it holds the
// keyboard, the selection and the assignment, and no part holds it. GUI
// thread.
class Page3KeyRoutes : public KeyboardSectionRoutable
{
public:
    Page3KeyRoutes(Page3Keyboard &keyboard, Page3Selection &selection, Page3Assignment &assignment);
    Page3KeyRoutes(const Page3KeyRoutes &) = delete;
    Page3KeyRoutes &operator=(const Page3KeyRoutes &) = delete;

    bool handleArrowKey(ArrowDirection direction, bool extendSelection) override;
    bool handleSpaceKey() override;
    bool hasFullScreenCandidate() const override;
    void toggleFullScreenRequest() override;
    bool isMediaSectionActive() const override;
    void selectAllVisibleFiles() override;
    bool canRemoveSelectedAssignedFiles() const override;
    void removeSelectedAssignedFiles() override;
    QList<SettlingNavigator *> settlingNavigators() const override;

private:
    Page3Keyboard &m_keyboard;
    Page3Selection &m_selection;
    Page3Assignment &m_assignment;
};

} // namespace rc
