#pragma once

#include <QWidget>

class QPaintEvent;

namespace rc {

namespace page3 {

// The drawn picture of a destination mode: a library, two folders, arrows.
class ModeGlyph : public QWidget
{
public:
    ModeGlyph(int mode, double glyphSize, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_mode;
    double m_glyphSize;
};

} // namespace page3
} // namespace rc
