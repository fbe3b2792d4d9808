#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace rc {

class UserDefaults;

// Keeps a top-level window's size and place from one run to the next, as a
// desktop's windows keep theirs: made before the window is first shown, it
// gives the window the geometry stored under `key` (maximized and full
// screen included) when one is stored and still lies on a screen; otherwise
// the window opens over `owner` (centred on it, within its screen) when
// there is one, else where the window manager puts it. The geometry is
// stored each time the window is hidden or closed. The keeper is a child of
// the window.
class WindowGeometryKeeper final : public QObject
{
    Q_OBJECT

public:
    WindowGeometryKeeper(QWidget &window, UserDefaults &store, QString key, QWidget *owner = nullptr);

    // Whether a stored geometry was taken.
    bool restored() const { return m_restored; }
    // Stores the window's geometry now.
    void store();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget &m_window;
    UserDefaults &m_store;
    QString m_key;
    QPointer<QWidget> m_owner;
    bool m_restored = false;
    bool m_placed = false;
};

// Moves `window` so that its frame is centred over `owner`'s and lies inside
// the available area of the owner's screen.
void placeOver(QWidget *window, const QWidget *owner);

} // namespace rc
