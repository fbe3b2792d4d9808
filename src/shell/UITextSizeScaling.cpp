#include "shell/UITextSizeScaling.h"

#include <QApplication>
#include <QFont>
#include <QVariant>
#include <QWidget>

namespace rc {
namespace {
constexpr char kScaleProperty[] = "uiFontScale";
}

void applyUITextSize(QWidget *root, UITextSize size)
{
    const double scale = uiFontScale(size);
    root->setProperty(kScaleProperty, scale);
    if (scale == 1.0) {
        // The body font unchanged, not a copy of it at 1.0 times its size:
        // an empty font lets the tree inherit the application's again.
        root->setFont(QFont());
        return;
    }
    QFont font = QApplication::font();
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * scale);
    else
        font.setPixelSize(qRound(font.pixelSize() * scale));
    root->setFont(font);
}

double uiFontScaleOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant scale = w->property(kScaleProperty);
        if (scale.isValid())
            return scale.toDouble();
        if (w->isWindow())
            break;
    }
    return 1.0;
}

} // namespace rc
