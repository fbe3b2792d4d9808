#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

namespace rc {

class FolderListModel;
class FolderListView;
class FolderRowController;
struct FolderListItem;

// The folder list as accessibility clients see it: a list whose children
// are its rows, one element each (their small controls are not elements of
// their own), labelled with the path or name the row shows, with the row
// click as the default (press) action and the row's named actions: the
// root folder's "refresh" and "remove_folder", the subfolder's and the
// file's "open_in_finder". Every action does what the matching click does,
// and refuses what it refuses.
class FolderListAccessible final : public QAccessibleWidget
{
public:
    explicit FolderListAccessible(FolderListView *view);
    ~FolderListAccessible() override;

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;

    FolderListView *view() const;
    FolderListModel *rows() const;

private:
    // Row interfaces by row id, made on first request and kept (registered
    // with QAccessible) until the list goes.
    mutable QHash<QString, QAccessible::Id> m_rowInterfaces;
};

// Installs the factory that gives every FolderListView its accessible;
// once per process, from the view's constructor.
void installFolderListAccessibility();

// The named actions' texts, as the catalog gives them now.
QString refreshActionName();
QString removeFolderActionName();
QString openInFinderActionName();

} // namespace rc
