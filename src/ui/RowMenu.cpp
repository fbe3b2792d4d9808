#include "ui/RowMenu.h"

#include "ui/AccessKeys.h"

#include <QAbstractItemView>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>

namespace rc {

RowMenu::RowMenu(QAbstractItemView &list, Items items, KeyboardRow keyboardRow, MenuName menuName)
    : QObject(&list), m_list(list), m_items(std::move(items)), m_keyboardRow(std::move(keyboardRow)),
      m_menuName(std::move(menuName))
{
    m_list.installEventFilter(this);
    m_list.viewport()->installEventFilter(this);
}

bool RowMenu::isMenuKey(int key, Qt::KeyboardModifiers modifiers)
{
    // The Menu key, and Shift+F10, the other key of a row's menu on the
    // desktop.
    return (key == Qt::Key_Menu && modifiers == Qt::NoModifier)
        || (key == Qt::Key_F10 && modifiers == Qt::ShiftModifier);
}

QMenu *RowMenu::menuFor(const QModelIndex &index, QWidget *parent)
{
    if (!index.isValid() || !m_items)
        return nullptr;
    const QList<RowMenuItem> items = m_items(index);
    if (items.isEmpty())
        return nullptr;
    auto *menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("rowMenu"));
    menu->setAccessibleName(m_menuName ? m_menuName(index) : index.data().toString());
    AccessKeys keys;
    QActionGroup *choices = nullptr;
    for (const RowMenuItem &item : items) {
        if (item.startsGroup && !menu->isEmpty())
            menu->addSeparator();
        QAction *action = menu->addAction(keys.mark(item.name));
        action->setEnabled(item.enabled);
        if (item.chosen) {
            if (!choices) {
                choices = new QActionGroup(menu);
                choices->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
            }
            action->setCheckable(true);
            action->setChecked(*item.chosen);
            choices->addAction(action);
        }
        // Run after the menu has gone: an action may rebuild the rows, or
        // open a window of its own.
        connect(action, &QAction::triggered, this, [this, run = item.run] {
            if (run)
                QMetaObject::invokeMethod(this, run, Qt::QueuedConnection);
        });
    }
    return menu;
}

void RowMenu::open(const QModelIndex &index, const QPoint &globalPosition)
{
    QMenu *menu = menuFor(index, &m_list);
    if (!menu)
        return;
    m_open = menu;
    menu->popup(globalPosition);
}

QModelIndex RowMenu::keyboardRow() const
{
    if (m_keyboardRow)
        return m_keyboardRow();
    QModelIndex current = m_list.currentIndex();
    if (!current.isValid() && m_list.model() && m_list.model()->rowCount() > 0) {
        current = m_list.model()->index(0, 0);
        m_list.selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    }
    return current;
}

void RowMenu::openForKeyboard()
{
    const QModelIndex index = keyboardRow();
    if (!index.isValid())
        return;
    m_list.scrollTo(index);
    // The part of the row on screen: a tall row may reach past the list.
    const QRect row = m_list.visualRect(index) & m_list.viewport()->rect();
    open(index, m_list.viewport()->mapToGlobal(row.isValid() ? row.center() : QPoint()));
    // Opened from the keyboard, the menu starts on its first item, as the
    // desktop's menus do, so that Return takes it and the arrows go on
    // from it.
    if (m_open)
        for (QAction *action : m_open->actions())
            if (action->isEnabled() && !action->isSeparator()) {
                m_open->setActiveAction(action);
                break;
            }
}

bool RowMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ContextMenu) {
        const auto *context = static_cast<QContextMenuEvent *>(event);
        if (context->reason() == QContextMenuEvent::Mouse && watched == m_list.viewport()) {
            open(m_list.indexAt(context->pos()), context->globalPos());
            return true;
        }
        // The keyboard's menu opened at its key press, below; the window
        // system's own menu event for the same key is not a second one.
        return context->reason() == QContextMenuEvent::Keyboard;
    }
    if (event->type() == QEvent::KeyPress && watched == &m_list) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (isMenuKey(key->key(), key->modifiers())) {
            openForKeyboard();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace rc
