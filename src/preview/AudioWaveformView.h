#pragma once

#include "core/CancellationToken.h"
#include "model/FCPMediaFile.h"
#include "preview/PreviewServices.h"

#include <QPolygonF>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QSlider;
class QToolButton;

namespace rc {

class MediaPlayback;

// The figures of a waveform in a W x H area: the whole level envelope from
// the bottom edge, the played part over it, and the playhead.
struct WaveformGeometry {
    QPolygonF base;   // empty when there are no peaks
    QPolygonF played; // empty when nothing is played
    std::optional<double> playheadX;
};
double waveformProgress(double currentSeconds, double durationSeconds);
WaveformGeometry waveformGeometry(const QList<float> &peaks, double width, double height, double currentSeconds,
                                  double durationSeconds);
// Where a tap at x seeks to; none when the area has no width or the length
// is unknown.
std::optional<double> waveformTapSeconds(double x, double width, double durationSeconds);

// An audio file's waveform with its playhead, over a player the host owns;
// the controls row below it is optional. The levels come from the waveform
// cache store: a stored waveform at once, else a full load once the player
// is ready (or 8 s have passed) and a further 0.8 s.
class AudioWaveformView : public QWidget
{
    Q_OBJECT

public:
    explicit AudioWaveformView(PreviewServices services, QWidget *parent = nullptr);
    ~AudioWaveformView() override;

    // A file of another path starts again; the same path changes nothing.
    void setFile(const std::optional<FCPMediaFile> &file);
    // Takes effect at the next file change or appearance, as the observers
    // are installed then.
    void setPlayer(std::shared_ptr<MediaPlayback> player);
    void setShowsControls(bool shows);

    const QList<float> &peaks() const { return m_peaks; }
    double duration() const { return m_duration; }
    double currentTime() const { return m_currentTime; }
    bool isLoading() const { return m_isLoading; }
    bool isPlaying() const { return m_isPlaying; }
    // Nothing was stored: the load waits for the player (and 0.8 s) before
    // it asks for a full load.
    bool isWaitingForPlayer() const { return m_waitingForPlayer; }
    QWidget *canvas() const { return m_canvas; }

    void togglePlayPause();
    void seekTo(double seconds);
    void handleWaveformTap(double x);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    friend class WaveformCanvas;
    void handleAppear();
    void handleDisappear();
    void startWaveformLoad();
    void startDurationLoad();
    void installTimeObserver();
    void removeTimeObserver();
    void observePlayState();
    void cancelInFlightLoad();
    void handlePlaybackEnded();
    void refreshControls();

    PreviewServices m_services;
    std::optional<FCPMediaFile> m_file;
    std::shared_ptr<MediaPlayback> m_player;
    bool m_showsControls = false;

    QList<float> m_peaks;
    double m_duration = 0;
    bool m_isLoading = false;
    bool m_isPlaying = false;
    double m_currentTime = 0;
    std::optional<CancellationToken> m_loadTask;
    std::optional<CancellationToken> m_timeObserver;
    std::shared_ptr<MediaPlayback> m_observedPlayer;
    QList<QMetaObject::Connection> m_playerConnections;
    std::optional<FCPMediaFile> m_inFlightFile;
    bool m_appeared = false;
    bool m_waitingForPlayer = false;

    QWidget *m_canvas;
    QWidget *m_divider;
    QWidget *m_controls;
    QToolButton *m_playButton;
    QLabel *m_timeLabel;
    QSlider *m_slider;
    QLabel *m_totalLabel;
};

} // namespace rc
