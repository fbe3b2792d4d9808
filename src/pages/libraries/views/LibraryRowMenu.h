#pragma once

#include <QString>

#include <functional>

class QListView;

namespace rc {

class LibraryListModel;
class LibraryRowDelegate;
class RowMenu;

// The actions painted in a library row (refresh, show in the file manager,
// remove) as the list's row menu (the Menu key, Shift+F10, a right click),
// named as the buttons are and enabled as they are, the menu named after
// the library. `keyboardRow` is the library the keyboard is on (the
// selected one). The menu is a child of the list.
RowMenu *installLibraryRowMenu(QListView &list, LibraryListModel &rows, LibraryRowDelegate &delegate,
                               std::function<QString()> keyboardRow);

} // namespace rc
