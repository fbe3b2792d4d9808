#pragma once

#include <QObject>
#include <QPointer>

class QKeyEvent;
class QWidget;
class QWindow;

namespace rc {

class AuthenticatedContentView;

// The main window's keyboard shortcuts, seen before the window's widgets get
// the key (an event filter on the window): arrows and the space bar go to the
// visible page's model, Return and Enter ask for its full-screen viewer, V and
// P show or hide the preview section, 1 to 3 switch pages once the restore is
// ready, Ctrl-A selects every file of page 3's media list. Releasing the up or
// down arrow lets the visible page's list navigators settle.
//
// A key that no rule takes, or that the page model declines, goes on to the
// widgets. Nothing is taken while another window (a full-screen viewer, the
// settings) is active, or while a text field has the focus.
//
// On this desktop: Ctrl plays the part of the Mac's Command key, Meta that of
// its Control key and Alt that of Option; Caps Lock and the Fn key are not
// reported with a key, so they never keep a rule from matching. An X11
// auto-repeat sends a release before every repeated press: those releases are
// not the end of a navigation and settle nothing.
class KeyboardRouting : public QObject
{
    Q_OBJECT

public:
    explicit KeyboardRouting(AuthenticatedContentView &view);

    // While the main window's content is on screen.
    void install();
    void remove();

    // Whether the key was consumed.
    bool handleKeyDown(const QKeyEvent &event);
    // Never consumes.
    void handleKeyUp(const QKeyEvent &event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool mainWindowIsActive() const;
    bool textFieldHasFocus() const;

    AuthenticatedContentView &m_view;
    QPointer<QWidget> m_mainWindow; // the main window box: empty once the window is gone
    QPointer<QWindow> m_filtered;
};

} // namespace rc
