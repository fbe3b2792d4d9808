#include "pages/mediafolders/views/FolderListAccessibility.h"

#include "core/Localizable.h"
#include "pages/mediafolders/views/FolderListModel.h"
#include "pages/mediafolders/views/FolderRowController.h"
#include "pages/mediafolders/views/MediaFolderListView.h"
#include "pages/mediafolders/Page2ViewModel.h"

#include <QAccessible>

namespace rc {
namespace {

// One row, found again by its id at every call: the rows move and go as
// the page publishes, and an interface must never act on another row.
class FolderRowAccessible final : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    FolderRowAccessible(FolderListView *view, QString rowId) : m_view(view), m_rowId(std::move(rowId)) {}
    const QString &rowId() const { return m_rowId; }

    bool isValid() const override { return row() >= 0; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override
    {
        return m_view && m_view->window() ? m_view->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface *parent() const override
    {
        return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::Button; }

    QString text(QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Name)
            return {};
        const FolderListItem *found = item();
        FolderRowController *rowController = controller();
        return found && rowController ? rowController->rowLabel(*found) : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        const int at = row();
        if (at < 0)
            return {};
        const QRect local = m_view->visualRect(m_view->model()->index(at, 0));
        return QRect(m_view->viewport()->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State st;
        const FolderListItem *found = item();
        FolderRowController *rowController = controller();
        if (!found || !rowController) {
            st.invalid = true;
            return st;
        }
        const QRect shown = m_view->visualRect(m_view->model()->index(row(), 0));
        if (!shown.intersects(m_view->viewport()->rect()))
            st.offscreen = true;
        if (found->kind != FolderListItem::Kind::file) {
            st.expandable = true;
            const bool open = rowController->isExpanded(*found);
            st.expanded = open;
            st.collapsed = !open;
        }
        return st;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    QStringList actionNames() const override
    {
        const FolderListItem *found = item();
        if (!found)
            return {};
        QStringList names{pressAction()};
        if (found->kind == FolderListItem::Kind::rootFolder)
            names << refreshActionName() << removeFolderActionName();
        else
            names << openInFinderActionName();
        return names;
    }
    QString localizedActionName(const QString &name) const override
    {
        return name == pressAction() ? QAccessibleActionInterface::localizedActionName(name) : name;
    }
    QString localizedActionDescription(const QString &name) const override { return localizedActionName(name); }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    void doAction(const QString &name) override
    {
        const FolderListItem *found = item();
        FolderRowController *rowController = controller();
        if (!found || !rowController || !actionNames().contains(name))
            return;
        // A copy: an action may rebuild the rows under it.
        const FolderListItem target = *found;
        if (name == pressAction())
            rowController->activateRow(target);
        else if (name == refreshActionName())
            rowController->refreshRow(target);
        else if (name == removeFolderActionName())
            rowController->removeRow(target);
        else if (name == openInFinderActionName())
            rowController->revealRow(target);
    }

private:
    FolderListModel *rows() const { return m_view ? qobject_cast<FolderListModel *>(m_view->model()) : nullptr; }
    FolderRowController *controller() const { return m_view ? m_view->controller() : nullptr; }
    int row() const
    {
        const FolderListModel *model = rows();
        return model ? model->rowOf(m_rowId) : -1;
    }
    const FolderListItem *item() const
    {
        const int at = row();
        return at >= 0 ? &rows()->item(at) : nullptr;
    }

    QPointer<FolderListView> m_view;
    QString m_rowId;
};

QAccessibleInterface *folderListFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String(FolderListView::staticMetaObject.className()))
        if (auto *view = qobject_cast<FolderListView *>(object))
            return new FolderListAccessible(view);
    return nullptr;
}

} // namespace

QString refreshActionName()
{
    return localized(QStringLiteral("refresh"));
}

QString removeFolderActionName()
{
    return localized(QStringLiteral("remove_folder"));
}

QString openInFinderActionName()
{
    return localized(QStringLiteral("open_in_finder"));
}

FolderListAccessible::FolderListAccessible(FolderListView *view) : QAccessibleWidget(view, QAccessible::List) {}

FolderListAccessible::~FolderListAccessible()
{
    for (const QAccessible::Id id : std::as_const(m_rowInterfaces))
        QAccessible::deleteAccessibleInterface(id);
}

FolderListView *FolderListAccessible::view() const
{
    return static_cast<FolderListView *>(widget());
}

FolderListModel *FolderListAccessible::rows() const
{
    return qobject_cast<FolderListModel *>(view()->model());
}

int FolderListAccessible::childCount() const
{
    const FolderListModel *model = rows();
    return model ? model->rowCount() : 0;
}

QAccessibleInterface *FolderListAccessible::child(int index) const
{
    const FolderListModel *model = rows();
    if (!model || index < 0 || index >= model->rowCount())
        return nullptr;
    const QString &id = model->item(index).id;
    if (const auto it = m_rowInterfaces.constFind(id); it != m_rowInterfaces.cend())
        if (QAccessibleInterface *known = QAccessible::accessibleInterface(*it))
            return known;
    auto *made = new FolderRowAccessible(view(), id);
    m_rowInterfaces.insert(id, QAccessible::registerAccessibleInterface(made));
    return made;
}

int FolderListAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    const FolderListModel *model = rows();
    if (!model || !child)
        return -1;
    const auto *row = dynamic_cast<const FolderRowAccessible *>(child);
    return row ? model->rowOf(row->rowId()) : -1;
}

QAccessibleInterface *FolderListAccessible::childAt(int x, int y) const
{
    const QPoint local = view()->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex index = view()->indexAt(local);
    return index.isValid() ? child(index.row()) : nullptr;
}

void installFolderListAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(folderListFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace rc
