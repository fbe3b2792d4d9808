#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QListView;

namespace rc {

class LibraryRowDelegate;

// The actions painted in a library row (refresh, show in the file manager,
// remove), as a menu that the keyboard and a screen reader reach: the Menu
// key or Shift+F10 opens it for the library the keyboard is on, a right
// click for the row under the pointer. Its items carry the actions' names,
// an access key each, and the row's enabled states. A child of the list.
class LibraryRowMenu final : public QObject
{
    Q_OBJECT

public:
    // `keyboardRow` is the library the keyboard is on (the selected one).
    LibraryRowMenu(QListView &list, LibraryRowDelegate &rows, std::function<QString()> keyboardRow);

    // The menu of the row of `url`, not shown yet; null without actions.
    QMenu *menuFor(const QString &url, QWidget *parent);
    // The menu open now, if any.
    QMenu *openMenu() const { return m_open; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void open(const QString &url, const QPoint &globalPosition);
    void openForKeyboard();

    QListView &m_list;
    LibraryRowDelegate &m_rows;
    std::function<QString()> m_keyboardRow;
    QPointer<QMenu> m_open;
};

} // namespace rc
