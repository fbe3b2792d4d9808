#include "ui/WrappedLabel.h"

namespace rc {

WrappedLabel::WrappedLabel(QWidget *parent) : QLabel(parent)
{
    setWordWrap(true);
    m_heights.fill({-1, 0});
}

WrappedLabel::Measured WrappedLabel::current() const
{
    return {text(), font(), contentsMargins(), margin(), indent(), alignment(), textFormat()};
}

int WrappedLabel::heightForWidth(int width) const
{
    Measured now = current();
    if (now != m_measured) {
        m_measured = std::move(now);
        m_heights.fill({-1, 0});
    }
    for (const auto &[measuredWidth, height] : m_heights)
        if (measuredWidth == width)
            return height;
    const int height = QLabel::heightForWidth(width);
    m_heights[m_next] = {width, height};
    m_next = (m_next + 1) % int(m_heights.size());
    return height;
}

} // namespace rc
