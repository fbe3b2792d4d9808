#pragma once

#include <QProxyStyle>

namespace rc {

// Fusion, with the toolbar's overflow chevrons drawn by the program. Qt's own
// are PNG files, and the first PNG Qt reads makes it load every image-format
// plugin installed and ask each whether it reads PNG (ten plugins here, with
// libtiff, libwebp, libjpeg and libmng): the main window's toolbar made its
// chevron in its constructor, so they were all loaded before the window's
// first paint.
class ShellStyle final : public QProxyStyle
{
public:
    ShellStyle();

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};

} // namespace rc
