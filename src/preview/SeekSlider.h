#pragma once

#include <QSlider>

namespace rc {

// The previews' sliders (seek and volume): a click on the track moves the
// knob to the pointer and counts as a move, as a Mac slider does. Qt's own
// slider steps a page towards the click, which on a track counted in
// milliseconds moved nothing the user could see, and told the seek
// handlers nothing (they listen to moves).
class SeekSlider final : public QSlider
{
    Q_OBJECT

public:
    explicit SeekSlider(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

} // namespace rc
