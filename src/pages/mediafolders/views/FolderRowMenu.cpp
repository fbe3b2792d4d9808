#include "pages/mediafolders/views/FolderRowMenu.h"

#include "pages/mediafolders/views/FolderListModel.h"
#include "pages/mediafolders/views/FolderRowController.h"
#include "pages/mediafolders/views/MediaFolderListView.h"
#include "ui/RowMenu.h"

namespace rc {

RowMenu *installFolderRowMenu(FolderListView &list, FolderListModel &rows, FolderRowController &controller,
                              std::function<std::optional<QString>()> keyboardRow)
{
    return new RowMenu(
        list,
        [&rows, &controller](const QModelIndex &index) {
            QList<RowMenuItem> items;
            if (!index.isValid() || index.row() >= rows.rowCount())
                return items;
            const FolderListItem &item = rows.item(index.row());
            const QString id = item.id;
            for (const FolderRowController::NamedAction &named : controller.rowActions(item))
                items.append({.name = named.name,
                              .enabled = named.enabled,
                              // Removing a folder stands apart from the rest.
                              .startsGroup = named.run == &FolderRowController::removeRow,
                              // The row is found again by its id when the item
                              // runs: the rows may have changed while the menu
                              // was open, and the action may rebuild them.
                              .run = [&rows, &controller, id, run = named.run] {
                                  const int row = rows.rowOf(id);
                                  if (row >= 0) {
                                      const FolderListItem target = rows.item(row);
                                      (controller.*run)(target);
                                  }
                              }});
            return items;
        },
        [&list, &rows, keyboardRow = std::move(keyboardRow)] {
            const std::optional<QString> id = keyboardRow ? keyboardRow() : std::nullopt;
            const int row = id ? rows.rowOf(*id) : -1;
            if (row >= 0)
                return rows.index(row);
            // Tabbed into, no row stepped to yet: the first row, as the
            // arrows would start.
            return rows.rowCount() > 0 ? rows.index(0) : QModelIndex();
        },
        [&rows, &controller](const QModelIndex &index) { return controller.rowLabel(rows.item(index.row())); });
}

} // namespace rc
