#include "pages/libraries/views/LibraryRowMenu.h"

#include "pages/libraries/views/LibraryListModel.h"
#include "pages/libraries/views/LibraryRowDelegate.h"
#include "ui/RowMenu.h"

#include <QListView>

namespace rc {

RowMenu *installLibraryRowMenu(QListView &list, LibraryListModel &rows, LibraryRowDelegate &delegate,
                               std::function<QString()> keyboardRow)
{
    const auto urlOf = [](const QModelIndex &index) { return index.data(LibraryListModel::UrlRole).toString(); };
    return new RowMenu(
        list,
        [&delegate, urlOf](const QModelIndex &index) {
            const QString url = urlOf(index);
            QList<RowMenuItem> items;
            for (const LibraryRowDelegate::NamedAction &named : delegate.rowActions(url))
                items.append({.name = named.name,
                              .enabled = named.enabled,
                              .run = [&delegate, url, action = named.action] { delegate.runAction(url, action); }});
            return items;
        },
        [&rows, keyboardRow = std::move(keyboardRow)] {
            return rows.indexOfLibrary(keyboardRow ? keyboardRow() : QString());
        },
        [urlOf](const QModelIndex &index) { return LibraryListModel::libraryName(urlOf(index)); });
}

} // namespace rc
