#include "pages/libraries/views/LibraryRowMenu.h"

#include "pages/libraries/views/LibraryListModel.h"
#include "pages/libraries/views/LibraryRowDelegate.h"
#include "ui/AccessKeys.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>

namespace rc {

LibraryRowMenu::LibraryRowMenu(QListView &list, LibraryRowDelegate &rows, std::function<QString()> keyboardRow)
    : QObject(&list), m_list(list), m_rows(rows), m_keyboardRow(std::move(keyboardRow))
{
    m_list.installEventFilter(this);
    m_list.viewport()->installEventFilter(this);
}

QMenu *LibraryRowMenu::menuFor(const QString &url, QWidget *parent)
{
    const QList<LibraryRowDelegate::NamedAction> actions = m_rows.rowActions(url);
    if (actions.isEmpty())
        return nullptr;
    auto *menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("libraryRowMenu"));
    menu->setAccessibleName(LibraryListModel::libraryName(url));
    AccessKeys keys;
    for (const LibraryRowDelegate::NamedAction &named : actions) {
        QAction *item = menu->addAction(keys.mark(named.name));
        item->setEnabled(named.enabled);
        connect(item, &QAction::triggered, this, [this, url, action = named.action] { m_rows.runAction(url, action); });
    }
    return menu;
}

void LibraryRowMenu::open(const QString &url, const QPoint &globalPosition)
{
    if (url.isEmpty())
        return;
    QMenu *menu = menuFor(url, &m_list);
    if (!menu)
        return;
    m_open = menu;
    menu->popup(globalPosition);
}

void LibraryRowMenu::openForKeyboard()
{
    const QString url = m_keyboardRow ? m_keyboardRow() : QString();
    const QModelIndex index = static_cast<LibraryListModel *>(m_list.model())->indexOfLibrary(url);
    const QRect row = index.isValid() ? m_list.visualRect(index) : QRect();
    open(url, m_list.viewport()->mapToGlobal(row.isValid() ? row.center() : QPoint()));
}

bool LibraryRowMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ContextMenu) {
        const auto *context = static_cast<QContextMenuEvent *>(event);
        if (context->reason() == QContextMenuEvent::Mouse && watched == m_list.viewport()) {
            const QModelIndex index = m_list.indexAt(context->pos());
            open(index.data(LibraryListModel::UrlRole).toString(), context->globalPos());
            return true;
        }
        // The keyboard's menu opened at its key press, below; the window
        // system's own menu event for the same key is not a second one.
        return context->reason() == QContextMenuEvent::Keyboard;
    }
    if (event->type() == QEvent::KeyPress && watched == &m_list) {
        // The Menu key, and Shift+F10, the other key of a row's menu on the
        // desktop.
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Menu && key->modifiers() == Qt::NoModifier)
            || (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier)) {
            openForKeyboard();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace rc
