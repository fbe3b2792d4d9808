#pragma once

#include <QProxyStyle>

namespace rc {

// Fusion, with the toolbar's overflow chevrons drawn by the program when they
// are first shown (a toolbar asks for them as it is built). Qt's own
// are PNG files, and the first PNG Qt reads makes it load every image-format
// plugin installed and ask each whether it reads PNG (ten plugins here, with
// libtiff, libwebp, libjpeg and libmng): the main window's toolbar made its
// chevron in its constructor, so they were all loaded before the window's
// first paint. The main toolbar's background is Fusion's: over the main
// window's black (whose gradient is one colour) one fill and a fill for each
// line's row, else Fusion's own painting in columns (see paintInBands): its
// three lines across the window were drawn a pixel at a time, 36 fills of
// more than 96 spans that each went to the global thread pool and were
// waited for.
class ShellStyle final : public QProxyStyle
{
public:
    ShellStyle();

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
};

} // namespace rc
