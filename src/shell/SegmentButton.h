#pragma once

#include <QString>
#include <QToolButton>

namespace rc {

// One segment of the page switcher, drawn by its own code: a flat fill in a
// one-pixel border, the chosen page's in the accent colour with white text,
// the text centred in the style's own label. A style sheet drew the same
// look, but it polished every widget of the window through its rules before
// the first frame (1.6 million instructions of a 93 million start).
class SegmentButton : public QToolButton
{
    Q_OBJECT

public:
    explicit SegmentButton(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Padding beside and above the text, inside the border.
    static constexpr int kHorizontalPadding = 14;
    static constexpr int kVerticalPadding = 3;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The size for the text and font it was measured with: the toolbar's
    // layout asks several times before the first frame.
    mutable QSize m_sizeHint;
    mutable QString m_measuredText;
};

} // namespace rc
