#pragma once

#include <QImage>
#include <QWidget>

#include <memory>

class QLabel;
class QSlider;
class QTimer;
class QToolButton;

namespace rc {

class MediaPlayback;

// Paints the pictures of a playback object's sink, turned by the video's
// display rotation and fitted with its aspect kept, on a backdrop that merges
// with the letterbox bars. It only paints: the object, its file and its
// position belong to whoever made it, so a view can be swapped for another
// (the full-screen hand-over) without reopening anything.
class ControlFreePlayerView : public QWidget
{
    Q_OBJECT

public:
    explicit ControlFreePlayerView(QColor backdrop, QWidget *parent = nullptr);

    // The same object again changes nothing.
    void setPlayer(std::shared_ptr<MediaPlayback> player);
    const std::shared_ptr<MediaPlayback> &player() const { return m_player; }
    void setRotation(int clockwiseDegrees);
    int rotation() const { return m_rotation; }
    bool hasPicture() const { return !m_frame.isNull(); }

signals:
    void firstPicture();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_backdrop;
    std::shared_ptr<MediaPlayback> m_player;
    QMetaObject::Connection m_connection;
    QImage m_frame;
    int m_rotation = 0;
};

// The inline box's player view: its controls (play/pause, position, time)
// show only while the pointer is over it.
class HoverControlsPlayerView final : public ControlFreePlayerView
{
    Q_OBJECT

public:
    explicit HoverControlsPlayerView(QWidget *parent = nullptr);
    bool isHovering() const { return m_isHovering; }
    bool controlsShown() const;
    // Called by the box on the 0.25 s tick while the controls show.
    void refreshControls();

signals:
    void togglePlaybackRequested();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool m_isHovering = false;
    QWidget *m_controls;
    QToolButton *m_playButton;
    QSlider *m_slider;
    QLabel *m_time;
};

// A still picture fitted into the area with its aspect kept.
class FittedImageView final : public QWidget
{
    Q_OBJECT

public:
    explicit FittedImageView(QWidget *parent = nullptr);
    void setImage(QImage image);
    const QImage &image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
};

// The largest rectangle of `aspect` (width / height) centred in `area`.
QRectF fittedRect(const QRectF &area, double aspect);

} // namespace rc
