#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace rc {

class FolderListModel;
class FolderListView;
class FolderRowController;
class RowMenu;

// The small controls painted in the folder list's rows as its row menu (the
// Menu key, Shift+F10, a right click): the chevron's expand or collapse, a
// root folder's refresh and remove, a subfolder's or file's show in the file
// manager, under the names the rows' accessibility actions carry; each does
// what its click does and refuses what it refuses. `keyboardRow` is the id of
// the row the keyboard is on.
RowMenu *installFolderRowMenu(FolderListView &list, FolderListModel &rows, FolderRowController &controller,
                              std::function<std::optional<QString>()> keyboardRow);

} // namespace rc
