#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace rc {

// A video camera, struck through while the preview section is hidden.
QIcon previewToggleIcon(bool previewHidden);

// The double chevron of a toolbar too narrow for its items: pointing to the
// end of a horizontal toolbar (to the left when right to left), down a
// vertical one.
QIcon toolbarExtensionIcon(Qt::Orientation orientation, bool rightToLeft);

// The application's icon at `side` pixels: a film reel on a rounded square.
// The image needs no application object: the build writes the installed
// icon theme's files with it.
QImage applicationIconImage(int side);
QPixmap applicationIconPixmap(int side);
QIcon applicationIcon();

} // namespace rc
