#pragma once

#include "appservices/KeyboardListNavigator.h"
#include "appservices/KeyboardSectionRoutable.h"
#include "pages/management/Page3Types.h"

#include <QObject>
#include <QString>
#include <QUuid>

namespace rc {

class Clock;

// Page 3's keyboard: which of its three lists has the keys, a navigator per
// list, and the two requests the keys raise (play or pause the preview, the
// full-screen viewer). What a navigator selects is the page model's to
// connect. GUI thread.
class Page3Keyboard : public QObject
{
    Q_OBJECT
public:
    using FocusSection = Page3FocusSection;

    explicit Page3Keyboard(Clock &clock, QObject *parent = nullptr);

    FocusSection activeKeyboardSection() const { return m_activeKeyboardSection; }
    bool togglePlayback() const { return m_togglePlayback; }
    bool requestFullScreenToggle() const { return m_requestFullScreenToggle; }
    void setActiveKeyboardSection(FocusSection section);
    void setTogglePlayback(bool value);
    void setRequestFullScreenToggle(bool value);

    KeyboardListNavigator<QString> &libraryNavigator() { return m_libraryNavigator; }
    KeyboardListNavigator<QUuid> &mediaNavigator() { return m_mediaNavigator; }
    KeyboardListNavigator<QUuid> &assignedNavigator() { return m_assignedNavigator; }

    // Up or down steps the active list's navigator; false for a list without
    // rows, for left and right, and while shift is held.
    bool handleArrowKey(ArrowDirection direction, bool extendSelection);
    QList<SettlingNavigator *> settlingNavigators();

signals:
    void activeKeyboardSectionChanged();
    void togglePlaybackChanged();
    void requestFullScreenToggleChanged();

private:
    FocusSection m_activeKeyboardSection = FocusSection::library;
    bool m_togglePlayback = false;
    bool m_requestFullScreenToggle = false;
    KeyboardListNavigator<QString> m_libraryNavigator;
    KeyboardListNavigator<QUuid> m_mediaNavigator;
    KeyboardListNavigator<QUuid> m_assignedNavigator;
};

} // namespace rc
