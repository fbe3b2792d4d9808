#include "preview/SeekSlider.h"

#include <QMouseEvent>
#include <QProxyStyle>

namespace rc {

namespace {

// Left clicks set the slider where they land; everything else is the
// application's style (a proxy without a base follows it).
class JumpToClickStyle final : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_Slider_AbsoluteSetButtons)
            return Qt::LeftButton;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

SeekSlider::SeekSlider(Qt::Orientation orientation, QWidget *parent) : QSlider(orientation, parent)
{
    auto *style = new JumpToClickStyle;
    style->setParent(this);
    setStyle(style);
}

void SeekSlider::mousePressEvent(QMouseEvent *event)
{
    const int before = sliderPosition();
    QSlider::mousePressEvent(event);
    // The press put the knob under the pointer before the slider counted as
    // held, so no move was announced; the jump is one, as a drag's would be.
    if (isSliderDown() && sliderPosition() != before)
        emit sliderMoved(sliderPosition());
}

} // namespace rc
