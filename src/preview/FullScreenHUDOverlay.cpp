#include "preview/FullScreenHUDOverlay.h"
#include "preview/PreviewLayout.h"

#include "core/Clock.h"
#include "preview/MediaPlayback.h"
#include "preview/SeekSlider.h"
#include "ui/ScaledFont.h"
#include "ui/ScaledLayouts.h"
#include "ui/SymbolIcons.h"
#include "ui/UITextSizeScaling.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace rc {

namespace {

// A bar's gradient background, black at 70 % on the outer edge.
class GradientBar final : public QWidget
{
public:
    GradientBar(bool darkTop, QWidget *parent) : QWidget(parent), m_darkTop(darkTop) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient g(0, 0, 0, height());
        const QColor dark(0, 0, 0, 178);
        const QColor clear(0, 0, 0, 0);
        g.setColorAt(0, m_darkTop ? dark : clear);
        g.setColorAt(1, m_darkTop ? clear : dark);
        painter.fillRect(rect(), g);
    }

private:
    bool m_darkTop;
};

QToolButton *symbolButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    button->setCursor(Qt::ArrowCursor);
    return button;
}

void setSymbol(QToolButton *button, const QString &name, double points, double opacity, double scale)
{
    const int side = qRound(points * scale);
    QColor color(Qt::white);
    color.setAlphaF(float(opacity));
    button->setIcon(QIcon(symbols::pixmap(name, side, color, button->devicePixelRatioF())));
    button->setIconSize(QSize(side, side));
}

} // namespace

FullScreenHUDOverlay::FullScreenHUDOverlay(Clock &clock, Callbacks callbacks, QWidget *parent)
    : QWidget(parent), m_clock(clock), m_callbacks(std::move(callbacks))
{
    setAttribute(Qt::WA_TranslucentBackground);
    const double s = uiFontScaleOf(this);

    m_top = new GradientBar(true, this);
    auto *topRow = hstackOn(m_top);
    m_top->setContentsMargins(qRound(24 * s), qRound(20 * s), qRound(24 * s), qRound(40 * s));
    m_name = new QLabel(m_top);
    m_name->setFont(scaledSystemFont(this, 16, QFont::Medium));
    m_name->setStyleSheet(QStringLiteral("color: white;"));
    m_close = symbolButton(m_top);
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (m_callbacks.onClose)
            m_callbacks.onClose();
    });
    topRow->addWidget(m_name, 1);
    topRow->addWidget(m_close);

    m_bottom = new GradientBar(false, this);
    auto *bottomColumn = vstackOn(m_bottom, 12);
    m_bottom->setContentsMargins(qRound(24 * s), qRound(40 * s), qRound(24 * s), qRound(24 * s));
    m_seekSection = new QWidget(m_bottom);
    auto *seekColumn = vstackOn(m_seekSection, 4);
    seekColumn->setContentsMargins(0, 0, 0, 0);
    m_seek = new SeekSlider(Qt::Horizontal, m_seekSection);
    connect(m_seek, &QSlider::sliderPressed, this, [this] { setSliderDragging(true); });
    connect(m_seek, &QSlider::sliderReleased, this, [this] { setSliderDragging(false); });
    connect(m_seek, &QSlider::sliderMoved, this, [this](int ms) { seekFromSlider(ms / 1000.0); });
    auto *times = new QWidget(m_seekSection);
    auto *timesRow = hstackOn(times);
    timesRow->setContentsMargins(0, 0, 0, 0);
    m_elapsed = new QLabel(times);
    m_total = new QLabel(times);
    for (QLabel *label : {m_elapsed, m_total}) {
        label->setFont(scaledSystemFont(this, 12, QFont::Normal, FontDesign::monospaced));
        label->setStyleSheet(QStringLiteral("color: rgba(255,255,255,178);"));
    }
    timesRow->addWidget(m_elapsed);
    timesRow->addStretch(1);
    timesRow->addWidget(m_total);
    seekColumn->addWidget(m_seek);
    seekColumn->addWidget(times);

    auto *controls = new QWidget(m_bottom);
    auto *controlsRow = hstackOn(controls);
    controlsRow->setContentsMargins(0, 0, 0, 0);
    auto *transport = new QWidget(controls);
    auto *transportRow = hstackOn(transport, 40);
    transportRow->setContentsMargins(0, 0, 0, 0);
    m_previous = symbolButton(transport);
    m_playPause = symbolButton(transport);
    m_next = symbolButton(transport);
    connect(m_previous, &QToolButton::clicked, this, [this] {
        if (m_callbacks.onPrevious)
            m_callbacks.onPrevious();
    });
    connect(m_next, &QToolButton::clicked, this, [this] {
        if (m_callbacks.onNext)
            m_callbacks.onNext();
    });
    connect(m_playPause, &QToolButton::clicked, this, [this] {
        if (m_callbacks.onTogglePlayback)
            m_callbacks.onTogglePlayback();
    });
    transportRow->addWidget(m_previous);
    transportRow->addWidget(m_playPause);
    transportRow->addWidget(m_next);
    auto *trailing = new QWidget(controls);
    auto *trailingRow = hstackOn(trailing);
    trailingRow->setContentsMargins(0, 0, 0, 0);
    m_volumeGroup = new QWidget(trailing);
    auto *volumeRow = hstackOn(m_volumeGroup, 6);
    volumeRow->setContentsMargins(0, 0, 0, 0);
    m_mute = symbolButton(m_volumeGroup);
    m_mute->setFixedWidth(qRound(24 * s));
    connect(m_mute, &QToolButton::clicked, this, &FullScreenHUDOverlay::toggleMute);
    m_volumeSlider = new SeekSlider(Qt::Horizontal, m_volumeGroup);
    m_volumeSlider->setRange(0, 1000);
    m_volumeSlider->setFixedWidth(qRound(100 * s));
    connect(m_volumeSlider, &QSlider::valueChanged, this, [this](int v) { moveVolumeSlider(v / 1000.0f); });
    volumeRow->addWidget(m_mute);
    volumeRow->addWidget(m_volumeSlider);
    trailingRow->addStretch(1);
    trailingRow->addWidget(m_volumeGroup);
    // Equal shares either side keep the transport centred.
    auto *leading = new QWidget(controls);
    controlsRow->addWidget(leading, 1);
    controlsRow->addWidget(transport);
    controlsRow->addWidget(trailing, 1);
    bottomColumn->addWidget(m_seekSection);
    bottomColumn->addWidget(controls);

    m_topFade = new QGraphicsOpacityEffect(m_top);
    m_bottomFade = new QGraphicsOpacityEffect(m_bottom);
    m_top->setGraphicsEffect(m_topFade);
    m_bottom->setGraphicsEffect(m_bottomFade);
    m_topFade->setOpacity(1);
    m_bottomFade->setOpacity(1);

    CancellationToken token;
    m_ticker = token;
    [](QPointer<FullScreenHUDOverlay> self, Clock *clock, CancellationToken token) -> QCoro::Task<> {
        for (;;) {
            const bool slept = co_await clock->sleep(std::chrono::milliseconds(250), token);
            if (!slept || !self)
                co_return;
            self->tick();
        }
    }(QPointer<FullScreenHUDOverlay>(this), &m_clock, token);
    refresh();
}

FullScreenHUDOverlay::~FullScreenHUDOverlay()
{
    if (m_ticker)
        m_ticker->cancel();
    removeObservers();
}

void FullScreenHUDOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int topHeight = m_top->sizeHint().height();
    const int bottomHeight = m_bottom->sizeHint().height();
    m_top->setGeometry(0, 0, width(), topHeight);
    m_bottom->setGeometry(0, height() - bottomHeight, width(), bottomHeight);
}

void FullScreenHUDOverlay::setFile(const QString &fileName, MediaKind kind)
{
    m_fileName = fileName;
    m_kind = kind;
    refresh();
}

void FullScreenHUDOverlay::setNavigation(bool hasPrevious, bool hasNext)
{
    m_hasPrevious = hasPrevious;
    m_hasNext = hasNext;
    refresh();
}

void FullScreenHUDOverlay::setPlaying(bool playing)
{
    m_isPlaying = playing;
    refresh();
}

void FullScreenHUDOverlay::setBarsVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    for (auto [effect, ms] : {std::pair{m_topFade, 200}, std::pair{m_bottomFade, 300}}) {
        auto *animation = new QPropertyAnimation(effect, "opacity", effect);
        animation->setDuration(ms);
        animation->setEasingCurve(QEasingCurve::InOutQuad);
        animation->setEndValue(visible ? 1.0 : 0.0);
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void FullScreenHUDOverlay::removeObservers()
{
    disconnect(m_endConnection);
}

void FullScreenHUDOverlay::installObservers()
{
    removeObservers();
    if (m_player && m_player->hasItem())
        m_endConnection = connect(m_player.get(), &MediaPlayback::endOfMedia, this, [this] {
            m_currentTime = m_duration;
            refresh();
        });
}

void FullScreenHUDOverlay::readDuration()
{
    if (m_player && m_player->hasItem()) {
        const double d = m_player->duration() / 1000.0;
        if (std::isfinite(d) && d > 0)
            m_duration = d;
    }
}

void FullScreenHUDOverlay::setPlayer(std::shared_ptr<MediaPlayback> player)
{
    if (player == m_player)
        return;
    removeObservers();
    m_player = std::move(player);
    m_currentTime = 0;
    m_duration = 0;
    m_pendingSeek.reset();
    installObservers();
    readDuration();
    if (m_player) {
        if (!m_tookPlayerVolume && !m_volumeTouched) {
            // The first player shows its own volume; mute state stays.
            m_volume.volume = m_player->volume();
        } else {
            // Volume and mute carry from file to file.
            m_player->setVolume(m_volume.playerVolume());
        }
        m_tookPlayerVolume = true;
    }
    refresh();
}

void FullScreenHUDOverlay::tick()
{
    if (m_player) {
        if (!m_isSeeking)
            m_currentTime = m_player->position() / 1000.0;
        m_volume.syncFromPlayer(m_player->volume());
        if (m_duration <= 0)
            readDuration();
    }
    refresh();
}

void FullScreenHUDOverlay::seekFromSlider(double seconds)
{
    m_currentTime = seconds;
    if (m_player) {
        // Coalesced: the latest value wins and one seek goes out per turn of
        // the event loop.
        m_pendingSeek = seconds;
        if (!m_seekScheduled) {
            m_seekScheduled = true;
            QTimer::singleShot(0, this, &FullScreenHUDOverlay::flushSeek);
        }
    }
    refresh();
}

void FullScreenHUDOverlay::flushSeek()
{
    m_seekScheduled = false;
    if (m_pendingSeek && m_player)
        m_player->seek(qint64(std::llround(*m_pendingSeek * 1000)));
    m_pendingSeek.reset();
}

void FullScreenHUDOverlay::setSliderDragging(bool dragging)
{
    m_isSeeking = dragging;
}

void FullScreenHUDOverlay::moveVolumeSlider(float value)
{
    if (std::abs(value - m_volume.volume) < 0.0005f && !m_volume.muted)
        return;
    m_volumeTouched = true;
    m_volume.setFromSlider(value);
    if (m_player)
        m_player->setVolume(m_volume.playerVolume());
    refresh();
}

void FullScreenHUDOverlay::toggleMute()
{
    m_volumeTouched = true;
    m_volume.toggleMute();
    if (m_player)
        m_player->setVolume(m_volume.playerVolume());
    refresh();
}

bool FullScreenHUDOverlay::playbackControlsShown() const
{
    return m_kind != MediaKind::image;
}

QString FullScreenHUDOverlay::elapsedText() const
{
    return formatTime(m_currentTime);
}

QString FullScreenHUDOverlay::totalText() const
{
    return formatTime(m_duration);
}

bool FullScreenHUDOverlay::previousEnabled() const
{
    return m_previous->isEnabled();
}

bool FullScreenHUDOverlay::nextEnabled() const
{
    return m_next->isEnabled();
}

void FullScreenHUDOverlay::refresh()
{
    const double s = uiFontScaleOf(this);
    m_name->setText(fontMetrics().elidedText(m_fileName, Qt::ElideMiddle, std::max(50, width() - 120)));
    setSymbol(m_close, QStringLiteral("xmark.circle.fill"), 24, 0.8, s);
    setSymbol(m_previous, QStringLiteral("backward.end.fill"), 20, m_hasPrevious ? 1.0 : 0.3, s);
    setSymbol(m_next, QStringLiteral("forward.end.fill"), 20, m_hasNext ? 1.0 : 0.3, s);
    m_previous->setEnabled(m_hasPrevious);
    m_next->setEnabled(m_hasNext);
    setSymbol(m_playPause, m_isPlaying ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"), 28, 1.0, s);
    setSymbol(m_mute, speakerSymbolName(), 14, 0.8, s);
    const bool playback = playbackControlsShown();
    m_seekSection->setVisible(playback);
    m_playPause->setVisible(playback);
    m_volumeGroup->setVisible(playback);
    const double upper = m_duration > 0 ? m_duration : 1;
    if (!m_seek->isSliderDown()) {
        const QSignalBlocker block(m_seek);
        m_seek->setRange(0, int(upper * 1000));
        m_seek->setValue(int(std::min(m_currentTime, upper) * 1000));
    }
    {
        const QSignalBlocker block(m_volumeSlider);
        m_volumeSlider->setValue(int(std::lround(m_volume.volume * 1000)));
    }
    m_elapsed->setText(elapsedText());
    m_total->setText(totalText());
}

} // namespace rc
