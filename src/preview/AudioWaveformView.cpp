#include "preview/AudioWaveformView.h"
#include "preview/PreviewLayout.h"

#include "core/Clock.h"
#include "core/Localizable.h"
#include "metadata/WaveformCacheStore.h"
#include "preview/MediaPlayback.h"
#include "preview/PreviewFormatting.h"
#include "preview/SeekSlider.h"
#include "ui/ScaledFont.h"
#include "ui/ScaledLayouts.h"
#include "ui/ShellColors.h"
#include "ui/SymbolIcons.h"
#include "ui/UITextSizeScaling.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace rc {

namespace {

const QColor kBaseColor = QColor::fromRgbF(0.40f, 0.52f, 0.74f);
const QColor kPlayedColor = QColor::fromRgbF(0.62f, 0.80f, 1.0f);
const QColor kPlayheadColor = QColor::fromRgbF(1, 1, 1, 0.85f);

QPolygonF envelope(const QList<float> &peaks, qsizetype count, double step, double height)
{
    QPolygonF figure;
    figure.reserve(count + 3);
    figure << QPointF(0, height);
    auto level = [&](qsizetype i) { return std::max(height * double(peaks[i]), 1.0); };
    for (qsizetype i = 0; i < count; ++i)
        figure << QPointF(double(i) * step, height - level(i));
    figure << QPointF(double(count) * step, height - level(count - 1)) << QPointF(double(count) * step, height);
    return figure;
}

} // namespace

double waveformProgress(double current, double duration)
{
    if (!(duration > 0))
        return 0;
    return std::clamp(current / duration, 0.0, 1.0);
}

WaveformGeometry waveformGeometry(const QList<float> &peaks, double width, double height, double current,
                                  double duration)
{
    WaveformGeometry g;
    const qsizetype n = peaks.size();
    if (n == 0)
        return g;
    const double p = waveformProgress(current, duration);
    const double step = width / double(n);
    g.base = envelope(peaks, n, step, height);
    const auto k = std::clamp<qsizetype>(qsizetype(std::round(p * double(n))), 0, n);
    if (k > 0)
        g.played = envelope(peaks, k, step, height);
    if (duration > 0 && p > 0 && p < 1)
        g.playheadX = width * p;
    return g;
}

std::optional<double> waveformTapSeconds(double x, double width, double duration)
{
    if (!(width > 0) || !(duration > 0))
        return std::nullopt;
    return std::clamp(x / width, 0.0, 1.0) * duration;
}

class WaveformCanvas final : public QWidget
{
public:
    explicit WaveformCanvas(AudioWaveformView *view) : QWidget(view), m_view(view)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const WaveformGeometry g =
            waveformGeometry(m_view->m_peaks, width(), height(), m_view->m_currentTime, m_view->m_duration);
        if (!g.base.isEmpty()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(kBaseColor);
            painter.drawPolygon(g.base, Qt::WindingFill);
            if (!g.played.isEmpty()) {
                painter.setBrush(kPlayedColor);
                painter.drawPolygon(g.played, Qt::WindingFill);
            }
            if (g.playheadX) {
                painter.setPen(QPen(kPlayheadColor, 1));
                painter.drawLine(QPointF(*g.playheadX, 0), QPointF(*g.playheadX, height()));
            }
        }
        if (m_view->m_isLoading) {
            painter.setPen(shellcolors::secondaryText());
            painter.setFont(scaledFont(this, TextStyle::caption));
            painter.drawText(rect(), Qt::AlignCenter, localized(QStringLiteral("waveform_generating")));
        }
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            m_view->handleWaveformTap(event->position().x());
        else
            QWidget::mousePressEvent(event);
    }

private:
    AudioWaveformView *m_view;
};

AudioWaveformView::AudioWaveformView(PreviewServices services, QWidget *parent)
    : QWidget(parent), m_services(services.resolved())
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_canvas = new WaveformCanvas(this);
    column->addWidget(m_canvas, 1);
    m_divider = new QWidget(this);
    m_divider->setFixedHeight(1);
    m_divider->setStyleSheet(QStringLiteral("background: rgba(255,255,255,46);"));
    column->addWidget(m_divider);
    m_controls = new QWidget(this);
    auto *row = hstackOn(m_controls, 8);
    setScaledPadding(m_controls, 10, 0);
    m_playButton = new QToolButton(m_controls);
    m_playButton->setAutoRaise(true);
    m_playButton->setFixedWidth(16);
    connect(m_playButton, &QToolButton::clicked, this, &AudioWaveformView::togglePlayPause);
    m_timeLabel = new QLabel(m_controls);
    m_totalLabel = new QLabel(m_controls);
    for (QLabel *label : {m_timeLabel, m_totalLabel}) {
        label->setFont(scaledFont(this, TextStyle::caption2, std::nullopt, FontDesign::standard, true));
        label->setStyleSheet(QStringLiteral("color: %1;").arg(shellcolors::secondaryText().name()));
    }
    m_slider = new SeekSlider(Qt::Horizontal, m_controls);
    connect(m_slider, &QSlider::sliderMoved, this, [this](int ms) {
        m_currentTime = ms / 1000.0;
        seekTo(m_currentTime);
        refreshControls();
    });
    row->addWidget(m_playButton);
    row->addWidget(m_timeLabel);
    row->addWidget(m_slider, 1);
    row->addWidget(m_totalLabel);
    m_controls->setFixedHeight(qRound(28 * uiFontScaleOf(this)));
    column->addWidget(m_controls);
    setShowsControls(false);
    refreshControls();
}

AudioWaveformView::~AudioWaveformView()
{
    handleDisappear();
}

void AudioWaveformView::setShowsControls(bool shows)
{
    m_showsControls = shows;
    m_divider->setVisible(shows);
    m_controls->setVisible(shows);
}

void AudioWaveformView::setPlayer(std::shared_ptr<MediaPlayback> player)
{
    m_player = std::move(player);
    refreshControls();
}

void AudioWaveformView::setFile(const std::optional<FCPMediaFile> &file)
{
    const std::optional<QString> oldPath = m_file ? std::optional(m_file->url) : std::nullopt;
    const std::optional<QString> newPath = file ? std::optional(file->url) : std::nullopt;
    m_file = file;
    if (oldPath == newPath || !m_appeared)
        return;
    m_currentTime = 0;
    m_duration = 0;
    m_isPlaying = false;
    handleAppear();
}

void AudioWaveformView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_appeared) {
        m_appeared = true;
        handleAppear();
    }
}

void AudioWaveformView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_appeared) {
        m_appeared = false;
        handleDisappear();
    }
}

void AudioWaveformView::handleAppear()
{
    startWaveformLoad();
    startDurationLoad();
    installTimeObserver();
    observePlayState();
    refreshControls();
}

void AudioWaveformView::handleDisappear()
{
    if (m_loadTask) {
        m_loadTask->cancel();
        m_loadTask.reset();
    }
    cancelInFlightLoad();
    removeTimeObserver();
    for (const auto &c : std::as_const(m_playerConnections))
        disconnect(c);
    m_playerConnections.clear();
    m_observedPlayer.reset();
}

void AudioWaveformView::cancelInFlightLoad()
{
    if (m_inFlightFile && m_services.waveforms) {
        m_services.waveforms->cancelLoad(*m_inFlightFile);
        m_inFlightFile.reset();
    }
}

void AudioWaveformView::startWaveformLoad()
{
    if (m_loadTask)
        m_loadTask->cancel();
    m_loadTask.reset();
    cancelInFlightLoad();
    if (!m_file || m_file->mediaType != MediaKind::audio || !m_services.waveforms) {
        m_peaks.clear();
        m_isLoading = false;
        m_canvas->update();
        return;
    }
    m_peaks.clear();
    m_isLoading = true;
    m_canvas->update();
    CancellationToken token;
    m_loadTask = token;
    [](QPointer<AudioWaveformView> self, FCPMediaFile file, CancellationToken token) -> QCoro::Task<> {
        WaveformCacheStore *store = self->m_services.waveforms;
        Clock *clock = self->m_services.clock;
        const std::optional<WaveformData> stored = co_await store->cachedWaveform(file);
        if (!self || token.isCancelled())
            co_return;
        if (stored) {
            self->m_peaks = stored->peaks;
            self->m_duration = stored->duration;
            self->m_isLoading = false;
            self->m_canvas->update();
            self->refreshControls();
            co_return;
        }
        // Wait for the player's item to settle (or 8 s), polling every 0.1 s.
        const qint64 started = clock->monotonicMs();
        self->m_waitingForPlayer = true;
        for (;;) {
            if (!self || token.isCancelled())
                co_return;
            const auto &player = self->m_player;
            if (player && (player->itemStatus() == MediaPlayback::ItemStatus::ready
                           || player->itemStatus() == MediaPlayback::ItemStatus::failed))
                break;
            if (clock->monotonicMs() - started > 8000)
                break;
            co_await clock->sleep(std::chrono::milliseconds(100), token);
        }
        if (!self || token.isCancelled())
            co_return;
        co_await clock->sleep(std::chrono::milliseconds(800), token);
        if (!self || token.isCancelled())
            co_return;
        self->m_waitingForPlayer = false;
        self->m_inFlightFile = file;
        const std::optional<WaveformData> loaded = co_await store->waveform(file);
        if (!self)
            co_return;
        if (self->m_inFlightFile && self->m_inFlightFile->url == file.url)
            self->m_inFlightFile.reset();
        if (token.isCancelled())
            co_return;
        if (loaded) {
            self->m_peaks = loaded->peaks;
            self->m_duration = loaded->duration;
        }
        self->m_isLoading = false;
        self->m_canvas->update();
        self->refreshControls();
    }(QPointer<AudioWaveformView>(this), *m_file, token);
}

void AudioWaveformView::startDurationLoad()
{
    if (!m_player)
        return;
    if (m_duration == 0 && m_file && m_file->missing().expectedDurationSeconds && *m_file->missing().expectedDurationSeconds > 0)
        m_duration = *m_file->missing().expectedDurationSeconds;
    auto take = [this](qint64 ms) {
        const double s = ms / 1000.0;
        if (std::isfinite(s) && s > 0 && (m_duration == 0 || std::abs(m_duration - s) > 0.05)) {
            m_duration = s;
            m_canvas->update();
            refreshControls();
        }
    };
    if (m_player->duration() > 0)
        take(m_player->duration());
}

void AudioWaveformView::installTimeObserver()
{
    removeTimeObserver();
    if (!m_player)
        return;
    CancellationToken token;
    m_timeObserver = token;
    [](QPointer<AudioWaveformView> self, std::shared_ptr<MediaPlayback> player, Clock *clock,
       CancellationToken token) -> QCoro::Task<> {
        while (!token.isCancelled()) {
            const bool slept = co_await clock->sleep(std::chrono::milliseconds(50), token);
            if (!slept)
                co_return;
            if (!self || token.isCancelled())
                co_return;
            self->m_currentTime = player->position() / 1000.0;
            self->m_canvas->update();
            self->refreshControls();
        }
    }(QPointer<AudioWaveformView>(this), m_player, m_services.clock, token);
}

void AudioWaveformView::removeTimeObserver()
{
    if (m_timeObserver)
        m_timeObserver->cancel();
    m_timeObserver.reset();
}

void AudioWaveformView::observePlayState()
{
    for (const auto &c : std::as_const(m_playerConnections))
        disconnect(c);
    m_playerConnections.clear();
    m_observedPlayer = m_player;
    if (!m_player)
        return;
    m_isPlaying = m_player->isPlaying();
    m_playerConnections << connect(m_player.get(), &MediaPlayback::playingChanged, this, [this](bool playing) {
        m_isPlaying = playing;
        refreshControls();
    });
    m_playerConnections << connect(m_player.get(), &MediaPlayback::endOfMedia, this,
                                   &AudioWaveformView::handlePlaybackEnded);
    m_playerConnections << connect(m_player.get(), &MediaPlayback::durationChanged, this, [this](qint64 ms) {
        const double s = ms / 1000.0;
        if (std::isfinite(s) && s > 0 && (m_duration == 0 || std::abs(m_duration - s) > 0.05)) {
            m_duration = s;
            m_canvas->update();
            refreshControls();
        }
    });
}

void AudioWaveformView::handlePlaybackEnded()
{
    if (m_observedPlayer && m_observedPlayer->duration() > 0)
        m_duration = m_observedPlayer->duration() / 1000.0;
    m_currentTime = m_duration;
    m_isPlaying = false;
    m_canvas->update();
    refreshControls();
}

void AudioWaveformView::seekTo(double seconds)
{
    if (!m_player || !(m_duration > 0))
        return;
    const double t = std::clamp(seconds, 0.0, m_duration);
    m_player->seek(qint64(std::llround(t * 1000)));
    m_currentTime = t;
    m_canvas->update();
    refreshControls();
}

void AudioWaveformView::handleWaveformTap(double x)
{
    if (const auto t = waveformTapSeconds(x, m_canvas->width(), m_duration))
        seekTo(*t);
}

void AudioWaveformView::togglePlayPause()
{
    if (!m_player)
        return;
    const bool wasAtEnd = isAtEnd(m_player->position() / 1000.0, m_player->duration() / 1000.0);
    if (m_player->isPlaying()) {
        m_player->pause();
    } else {
        if (isAtEnd(m_player->position() / 1000.0, m_player->duration() / 1000.0))
            m_player->seek(0);
        m_player->play();
    }
    if (wasAtEnd)
        m_currentTime = 0;
    m_canvas->update();
    refreshControls();
}

void AudioWaveformView::refreshControls()
{
    const QColor white(Qt::white);
    m_playButton->setIcon(QIcon(symbols::pixmap(m_isPlaying ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"),
                                                14, white, devicePixelRatioF())));
    m_playButton->setAccessibleName(localized(m_isPlaying ? QStringLiteral("pause") : QStringLiteral("play")));
    m_playButton->setEnabled(m_player != nullptr);
    m_timeLabel->setText(formatTime(m_currentTime));
    m_totalLabel->setText(formatTime(m_duration));
    const double upper = m_duration > 0 ? m_duration : 1;
    const QSignalBlocker block(m_slider);
    m_slider->setRange(0, int(upper * 1000));
    m_slider->setValue(int(std::clamp(m_currentTime, 0.0, upper) * 1000));
}

} // namespace rc
