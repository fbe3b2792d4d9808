#include "pages/management/Page3KeyRoutes.h"

#include "pages/management/Page3Assignment.h"
#include "pages/management/Page3Keyboard.h"
#include "pages/management/Page3Selection.h"

namespace rc {

Page3KeyRoutes::Page3KeyRoutes(Page3Keyboard &keyboard, Page3Selection &selection, Page3Assignment &assignment)
    : m_keyboard(keyboard), m_selection(selection), m_assignment(assignment)
{
}

bool Page3KeyRoutes::handleArrowKey(ArrowDirection direction, bool extendSelection)
{
    return m_keyboard.handleArrowKey(direction, extendSelection);
}

bool Page3KeyRoutes::handleSpaceKey()
{
    if (!m_selection.previewFile())
        return false;
    m_keyboard.setTogglePlayback(!m_keyboard.togglePlayback());
    return true;
}

bool Page3KeyRoutes::hasFullScreenCandidate() const
{
    return m_selection.previewFile().has_value();
}

void Page3KeyRoutes::toggleFullScreenRequest()
{
    m_keyboard.setRequestFullScreenToggle(!m_keyboard.requestFullScreenToggle());
}

bool Page3KeyRoutes::isMediaSectionActive() const
{
    return m_keyboard.activeKeyboardSection() == Page3FocusSection::media;
}

void Page3KeyRoutes::selectAllVisibleFiles()
{
    m_selection.selectAllVisibleFiles();
}

bool Page3KeyRoutes::canRemoveSelectedAssignedFiles() const
{
    return m_keyboard.activeKeyboardSection() == Page3FocusSection::assigned
           && !m_selection.selectedAssignedFiles().isEmpty();
}

void Page3KeyRoutes::removeSelectedAssignedFiles()
{
    m_assignment.removeSelectedAssignedFiles();
}

QList<SettlingNavigator *> Page3KeyRoutes::settlingNavigators() const
{
    return m_keyboard.settlingNavigators();
}

} // namespace rc
