#include "preview/PlayerViews.h"
#include "core/Localizable.h"
#include "preview/PreviewLayout.h"

#include "preview/MediaPlayback.h"
#include "preview/PlaybackBackend.h"
#include "preview/PreviewFormatting.h"
#include "preview/SeekSlider.h"
#include "ui/ScaledFont.h"
#include "ui/ScaledLayouts.h"
#include "ui/SymbolIcons.h"

#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QToolButton>

namespace rc {

QRectF fittedRect(const QRectF &area, double aspect)
{
    if (!(aspect > 0) || area.isEmpty())
        return area;
    double w = area.width();
    double h = w / aspect;
    if (h > area.height()) {
        h = area.height();
        w = h * aspect;
    }
    return QRectF(area.center().x() - w / 2, area.center().y() - h / 2, w, h);
}

ControlFreePlayerView::ControlFreePlayerView(QColor backdrop, QWidget *parent)
    : QWidget(parent), m_backdrop(std::move(backdrop))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ControlFreePlayerView::setPlayer(std::shared_ptr<MediaPlayback> player)
{
    if (player == m_player)
        return;
    disconnect(m_connection);
    m_player = std::move(player);
    m_frame = QImage();
    if (m_player && m_player->videoSink()) {
        PlaybackBackend &backend = playbackBackend();
        m_connection = backend.watchPictures(m_player->videoSink(), this, [this](const QImage &picture) {
            const bool first = m_frame.isNull();
            m_frame = picture;
            update();
            if (first && !m_frame.isNull())
                emit firstPicture();
        });
        // A handed-over player already shows a picture: take it at once.
        m_frame = backend.currentPicture(m_player->videoSink());
    }
    update();
}

void ControlFreePlayerView::setRotation(int degrees)
{
    m_rotation = ((degrees % 360) + 360) % 360;
    update();
}

void ControlFreePlayerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_backdrop);
    if (m_frame.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const bool quarter = m_rotation % 180 == 90;
    const double aspect = quarter ? double(m_frame.height()) / m_frame.width()
                                  : double(m_frame.width()) / m_frame.height();
    const QRectF target = fittedRect(rect(), aspect);
    painter.translate(target.center());
    painter.rotate(m_rotation);
    const QSizeF drawn = quarter ? QSizeF(target.height(), target.width()) : target.size();
    painter.drawImage(QRectF(-drawn.width() / 2, -drawn.height() / 2, drawn.width(), drawn.height()), m_frame);
}

HoverControlsPlayerView::HoverControlsPlayerView(QWidget *parent)
    : ControlFreePlayerView(QColor::fromRgbF(0.09f, 0.09f, 0.09f), parent)
{
    setMouseTracking(true);
    m_controls = new QWidget(this);
    m_controls->setAutoFillBackground(true);
    QPalette palette = m_controls->palette();
    palette.setColor(QPalette::Window, QColor(0, 0, 0, 150));
    m_controls->setPalette(palette);
    auto *row = hstackOn(m_controls, 8);
    setScaledPadding(m_controls, 8, 4);
    m_playButton = new QToolButton(m_controls);
    m_playButton->setAutoRaise(true);
    connect(m_playButton, &QToolButton::clicked, this, &HoverControlsPlayerView::togglePlaybackRequested);
    m_slider = new SeekSlider(Qt::Horizontal, m_controls);
    connect(m_slider, &QSlider::sliderMoved, this, [this](int ms) {
        if (player())
            player()->seek(ms);
    });
    m_time = new QLabel(m_controls);
    m_time->setStyleSheet(QStringLiteral("color: white;"));
    row->addWidget(m_playButton);
    row->addWidget(m_slider, 1);
    row->addWidget(m_time);
    m_controls->hide();
}

bool HoverControlsPlayerView::controlsShown() const
{
    return m_controls->isVisibleTo(this);
}

void HoverControlsPlayerView::refreshControls()
{
    const auto &p = player();
    const bool playing = p && p->isPlaying();
    m_playButton->setIcon(QIcon(symbols::pixmap(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"),
                                                16, Qt::white, devicePixelRatioF())));
    m_playButton->setAccessibleName(localized(playing ? QStringLiteral("pause") : QStringLiteral("play")));
    const qint64 duration = p ? p->duration() : 0;
    const qint64 position = p ? p->position() : 0;
    if (!m_slider->isSliderDown()) {
        const QSignalBlocker block(m_slider);
        m_slider->setRange(0, int(std::max<qint64>(duration, 1)));
        m_slider->setValue(int(std::min(position, std::max<qint64>(duration, 1))));
    }
    m_time->setText(formatTime(position / 1000.0) + QStringLiteral(" / ") + formatTime(duration / 1000.0));
}

void HoverControlsPlayerView::enterEvent(QEnterEvent *event)
{
    ControlFreePlayerView::enterEvent(event);
    m_isHovering = true;
    refreshControls();
    m_controls->show();
    m_controls->raise();
}

void HoverControlsPlayerView::leaveEvent(QEvent *event)
{
    ControlFreePlayerView::leaveEvent(event);
    m_isHovering = false;
    m_controls->hide();
}

void HoverControlsPlayerView::resizeEvent(QResizeEvent *event)
{
    ControlFreePlayerView::resizeEvent(event);
    const int h = m_controls->sizeHint().height();
    m_controls->setGeometry(0, height() - h, width(), h);
}

FittedImageView::FittedImageView(QWidget *parent) : QWidget(parent) {}

void FittedImageView::setImage(QImage image)
{
    m_image = std::move(image);
    update();
}

void FittedImageView::paintEvent(QPaintEvent *)
{
    if (m_image.isNull() || m_image.height() == 0 || m_image.width() == 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(fittedRect(rect(), double(m_image.width()) / m_image.height()), m_image);
}

} // namespace rc
