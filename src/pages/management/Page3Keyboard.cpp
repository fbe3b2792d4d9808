#include "pages/management/Page3Keyboard.h"

#include "core/Clock.h"
#include "core/PublishedField.h"

namespace rc {

Page3Keyboard::Page3Keyboard(Clock &clock, QObject *parent)
    : QObject(parent),
      m_libraryNavigator(clock, std::chrono::milliseconds(100)),
      m_mediaNavigator(clock, std::chrono::milliseconds(0)),
      m_assignedNavigator(clock, std::chrono::milliseconds(0))
{
}

void Page3Keyboard::setActiveKeyboardSection(FocusSection section)
{
    publishIfChanged(this, m_activeKeyboardSection, section, &Page3Keyboard::activeKeyboardSectionChanged);
}

void Page3Keyboard::setTogglePlayback(bool value)
{
    publishIfChanged(this, m_togglePlayback, value, &Page3Keyboard::togglePlaybackChanged);
}

void Page3Keyboard::setRequestFullScreenToggle(bool value)
{
    publishIfChanged(this, m_requestFullScreenToggle, value, &Page3Keyboard::requestFullScreenToggleChanged);
}

bool Page3Keyboard::handleArrowKey(ArrowDirection direction, bool extendSelection)
{
    if (extendSelection)
        return false;
    if (direction != ArrowDirection::up && direction != ArrowDirection::down)
        return false;
    const auto step = [direction](auto &navigator) {
        if (navigator.items().isEmpty())
            return false;
        if (direction == ArrowDirection::up)
            navigator.selectPrevious();
        else
            navigator.selectNext();
        return true;
    };
    switch (m_activeKeyboardSection) {
    case FocusSection::library:
        return step(m_libraryNavigator);
    case FocusSection::media:
        return step(m_mediaNavigator);
    case FocusSection::assigned:
        return step(m_assignedNavigator);
    }
    return false;
}

QList<SettlingNavigator *> Page3Keyboard::settlingNavigators()
{
    return {&m_libraryNavigator, &m_mediaNavigator, &m_assignedNavigator};
}

} // namespace rc
