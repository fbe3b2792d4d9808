#pragma once

#include "appservices/KeyboardListNavigator.h"
#include "appservices/KeyboardSectionRoutable.h"
#include "pages/libraries/Page1Types.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <chrono>

namespace rc {

class Clock;
class Page1FileSelection;
class Page1FolderStates;
class Page1ShownLibrary;

// The keyboard side of page 1: the navigators of its three lists (the ready
// libraries, the shown original media, the shown links), which section has
// the keyboard, and what the arrow and space keys do there. A navigator
// shows its focus at once and chooses its item once the focus has settled
// (300 ms on a library, 200 ms on a file). It also flips the playback and
// full-screen requests the page's preview watches (published). GUI thread.
class Page1Keyboard : public QObject, public KeyboardSectionRoutable
{
    Q_OBJECT
public:
    struct Parts {
        Page1ShownLibrary &shownLibrary;
        Page1FileSelection &fileSelection;
        const Page1FolderStates &folderStates;
    };

    static constexpr std::chrono::milliseconds kLibrarySettle{300};
    static constexpr std::chrono::milliseconds kMediaSettle{200};

    Page1Keyboard(Clock &clock, Parts parts, QObject *parent = nullptr);
    Q_DISABLE_COPY(Page1Keyboard)

    FocusSection activeKeyboardSection() const { return m_activeKeyboardSection; }
    void setActiveKeyboardSection(FocusSection value);
    bool togglePlayback() const { return m_togglePlayback; }
    bool requestFullScreenToggle() const { return m_requestFullScreenToggle; }
    void setRequestFullScreenToggle(bool value);

    KeyboardListNavigator<QString> &libraryNavigator() { return m_libraryNavigator; }
    KeyboardListNavigator<QUuid> &originalMediaNavigator() { return m_originalMediaNavigator; }
    KeyboardListNavigator<QUuid> &symlinkMediaNavigator() { return m_symlinkMediaNavigator; }
    KeyboardListNavigator<QUuid> *activeMediaNavigator() const { return m_activeMediaNavigator; }

    // Chooses a ready library (one being analysed is left alone): the
    // library section takes the keyboard, and the folders' record of it,
    // when there is one, becomes the selected library.
    void selectLibraryFile(const QString &url);
    // Chooses the shown file with that path and moves the keyboard to its
    // list.
    void revealMediaFile(const QString &url);
    // The media navigators step through the shown (filtered) lists.
    void syncMediaNavigatorItems();
    // The focus came into a list (Tab, a click): the arrows step that list, and
    // nothing is chosen until they do. An empty media list leaves the keys
    // where they were.
    void takeKeysInLibraries();
    void takeKeysInMedia(bool links);

    // ---- KeyboardSectionRoutable ----
    bool handleArrowKey(ArrowDirection direction, bool extendSelection) override;
    bool handleSpaceKey() override;
    bool hasFullScreenCandidate() const override;
    void toggleFullScreenRequest() override { setRequestFullScreenToggle(!m_requestFullScreenToggle); }
    QList<SettlingNavigator *> settlingNavigators() const override;

signals:
    void activeKeyboardSectionChanged();
    void togglePlaybackChanged();
    void requestFullScreenToggleChanged();

private:
    void configureNavigators();

    Parts m_parts;
    FocusSection m_activeKeyboardSection = FocusSection::library;
    bool m_togglePlayback = false;
    bool m_requestFullScreenToggle = false;
    KeyboardListNavigator<QString> m_libraryNavigator;
    KeyboardListNavigator<QUuid> m_originalMediaNavigator;
    KeyboardListNavigator<QUuid> m_symlinkMediaNavigator;
    KeyboardListNavigator<QUuid> *m_activeMediaNavigator = nullptr;
};

} // namespace rc
