#pragma once

#include "appservices/KeyboardSectionRoutable.h"

#include <QList>
#include <QObject>
#include <QString>

namespace rc {

class Page2Files;
class Page2LibraryMatches;
class Page2RegisteredFolders;
class Page2Rows;
class Page2Selection;
class Page2SelectionAnalysis;
class Page2TreeExpansion;

// Page 2's keys: the arrows go to the folder list or to the library-match
// list, whichever has the keyboard (shift-right enters the matches of the
// selected folder, left leaves them), and the folder list's focus selects a
// row at once and analyses it once it settles. Space toggles the preview's
// playback; the full-screen request is a flag the screen watches. A
// QObject of the GUI thread.
class Page2Keyboard : public QObject, public KeyboardSectionRoutable
{
    Q_OBJECT
public:
    Page2Keyboard(Page2RegisteredFolders &registered, Page2Rows &rows, Page2LibraryMatches &matches,
                  Page2Selection &selection, Page2Files &files, Page2SelectionAnalysis &analysis,
                  Page2TreeExpansion &expansion, QObject *parent = nullptr);
    Q_DISABLE_COPY(Page2Keyboard)

    // ---- published ----
    // Flipped to ask for the preview's full screen, or its playback: only
    // the change carries meaning.
    bool requestFullScreenToggle() const { return m_requestFullScreenToggle; }
    bool togglePlayback() const { return m_togglePlayback; }
    void setRequestFullScreenToggle(bool value);
    void setTogglePlayback(bool value);

    // The folder list's rows a key may land on (a root still loading is
    // skipped) and what its focus does; the match list's settled focus
    // selects the matched file.
    void configureNavigators();

    // ---- KeyboardSectionRoutable: the page model hands its keys on here ----
    bool handleArrowKey(ArrowDirection direction, bool extendSelection) override;
    bool handleSpaceKey() override;
    bool hasFullScreenCandidate() const override;
    void toggleFullScreenRequest() override { setRequestFullScreenToggle(!m_requestFullScreenToggle); }
    QList<SettlingNavigator *> settlingNavigators() const override;

    bool routeArrowKey(ArrowDirection direction, bool shift);

signals:
    void requestFullScreenToggleChanged();
    void togglePlaybackChanged();

private:
    void enterLibraryMatches();
    void onFolderRowImmediateSelect(const QString &url);
    void onFolderRowSettled(const QString &url);

    Page2RegisteredFolders &m_registered;
    Page2Rows &m_rows;
    Page2LibraryMatches &m_matches;
    Page2Selection &m_selection;
    Page2Files &m_files;
    Page2SelectionAnalysis &m_analysis;
    Page2TreeExpansion &m_expansion;
    bool m_requestFullScreenToggle = false;
    bool m_togglePlayback = false;
};

} // namespace rc
