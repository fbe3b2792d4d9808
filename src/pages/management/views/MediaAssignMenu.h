#pragma once

#include "pages/management/views/Page3DropActionsSource.h"

namespace rc {

class AppPreferences;
class Page3ViewModel;
class RowMenu;

namespace page3 {

class MediaListView;

// What dragging a file row onto a destination does, as the row's menu (the
// Menu key, Shift+F10, a right click), for a keyboard user: one item for
// each destination of the chosen mode (a transfer card, a folder between
// drives, the embed queue), taking the files a drag of the row would carry
// through the same routes a drop takes, refused where the drop is.
RowMenu *installMediaAssignMenu(MediaListView &list, Page3ViewModel &model, AppPreferences &preferences,
                                DropActionsSource actions);

} // namespace page3
} // namespace rc
