#pragma once

#include <QList>
#include <QMenu>
#include <QModelIndex>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QAbstractItemView;

namespace rc {

// One thing a painted row offers: one of its buttons, or one of its choices
// (a radio mark), under the name a screen reader reads for it.
struct RowMenuItem {
    QString name;
    bool enabled = true;
    // A choice of the row, chosen or not; the row's choices are one group.
    std::optional<bool> chosen;
    // A line goes before the item in the menu.
    bool startsGroup = false;
    std::function<void()> run;
};

// The actions painted inside the rows of a list, as a menu that the keyboard
// and a screen reader reach: the Menu key or Shift+F10 on the list opens it
// for the row the keyboard is on, a right click for the row under the
// pointer. Each item carries its name with an access key, its enabled state,
// and, for a choice, its radio mark. The window system's own keyboard menu
// event for the same key is not a second menu. A child of the list.
class RowMenu final : public QObject
{
    Q_OBJECT

public:
    using Items = std::function<QList<RowMenuItem>(const QModelIndex &)>;
    // The row the keyboard is on; by default the list's current row, or its
    // first row when it has none yet.
    using KeyboardRow = std::function<QModelIndex()>;
    // What a screen reader calls the menu; by default the row's own text.
    using MenuName = std::function<QString(const QModelIndex &)>;

    RowMenu(QAbstractItemView &list, Items items, KeyboardRow keyboardRow = {}, MenuName menuName = {});

    // The menu of the row, not shown yet; null when the row offers nothing.
    QMenu *menuFor(const QModelIndex &index, QWidget *parent);
    // The menu open now, if any.
    QMenu *openMenu() const { return m_open; }

    // Whether the key opens a row's menu on the desktop.
    static bool isMenuKey(int key, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void open(const QModelIndex &index, const QPoint &globalPosition);
    void openForKeyboard();
    QModelIndex keyboardRow() const;

    QAbstractItemView &m_list;
    Items m_items;
    KeyboardRow m_keyboardRow;
    MenuName m_menuName;
    QPointer<QMenu> m_open;
};

} // namespace rc
