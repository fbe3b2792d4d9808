#pragma once

#include <QIcon>
#include <QPixmap>

namespace rc {

// A video camera, struck through while the preview section is hidden.
QIcon previewToggleIcon(bool previewHidden);

// The application's icon at `side` pixels: a film reel on a rounded square.
QPixmap applicationIconPixmap(int side);
QIcon applicationIcon();

} // namespace rc
