#pragma once

#include "core/CancellationToken.h"
#include "model/MediaKind.h"
#include "preview/PreviewFormatting.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QSlider;
class QToolButton;
class QGraphicsOpacityEffect;

namespace rc {

class Clock;
class MediaPlayback;

// The heads-up display over the full-screen viewer: the file name and close
// button at the top; seek slider, times, previous / play-pause / next and the
// volume with its mute button at the bottom (the playback parts only for
// video and audio). It owns the shown position and duration, the seeking and
// the volume and mute state, which it carries to every new player.
class FullScreenHUDOverlay final : public QWidget
{
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void()> onClose;
        std::function<void()> onPrevious;
        std::function<void()> onNext;
        std::function<void()> onTogglePlayback;
    };

    FullScreenHUDOverlay(Clock &clock, Callbacks callbacks, QWidget *parent = nullptr);
    ~FullScreenHUDOverlay() override;

    void setFile(const QString &fileName, MediaKind kind);
    // Moves the observers to the new player and gives it the volume and mute
    // state; the same object again changes nothing.
    void setPlayer(std::shared_ptr<MediaPlayback> player);
    void setNavigation(bool hasPrevious, bool hasNext);
    void setPlaying(bool playing);
    // Fades the bars; the layout keeps their place.
    void setBarsVisible(bool visible);

    double currentTime() const { return m_currentTime; }
    double duration() const { return m_duration; }
    const VolumeState &volumeState() const { return m_volume; }
    bool barsVisible() const { return m_visible; }
    bool playbackControlsShown() const;
    QString elapsedText() const;
    QString totalText() const;
    QString speakerSymbolName() const { return speakerSymbol(m_volume.volume, m_volume.muted); }
    bool previousEnabled() const;
    bool nextEnabled() const;

    // What the controls do, for the widgets and for tests.
    void seekFromSlider(double seconds);
    void setSliderDragging(bool dragging);
    void moveVolumeSlider(float value);
    void toggleMute();
    // One 0.25 s tick (the clock's loop calls it).
    void tick();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void installObservers();
    void removeObservers();
    void readDuration();
    void flushSeek();
    void refresh();

    Clock &m_clock;
    Callbacks m_callbacks;
    std::shared_ptr<MediaPlayback> m_player;
    QMetaObject::Connection m_endConnection;
    std::optional<CancellationToken> m_ticker;
    QString m_fileName;
    MediaKind m_kind = MediaKind::video;
    bool m_hasPrevious = false;
    bool m_hasNext = false;
    bool m_isPlaying = false;
    bool m_visible = true;
    double m_currentTime = 0;
    double m_duration = 0;
    VolumeState m_volume;
    bool m_isSeeking = false;
    std::optional<double> m_pendingSeek;
    bool m_seekScheduled = false;
    bool m_tookPlayerVolume = false;
    bool m_volumeTouched = false;

    QWidget *m_top;
    QWidget *m_bottom;
    QGraphicsOpacityEffect *m_topFade;
    QGraphicsOpacityEffect *m_bottomFade;
    QLabel *m_name;
    QToolButton *m_close;
    QWidget *m_seekSection;
    QSlider *m_seek;
    QLabel *m_elapsed;
    QLabel *m_total;
    QToolButton *m_previous;
    QToolButton *m_playPause;
    QToolButton *m_next;
    QWidget *m_volumeGroup;
    QToolButton *m_mute;
    QSlider *m_volumeSlider;
};

} // namespace rc
