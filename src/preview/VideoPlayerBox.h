#pragma once

#include "core/CancellationToken.h"
#include "model/FCPMediaFile.h"
#include "preview/PreviewServices.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QStackedLayout;
class QLabel;

namespace rc {

class AudioWaveformView;
class FittedImageView;
class HoverControlsPlayerView;
class MediaPlayback;

// The inline preview of the file selected on a page: a video under hover
// controls, an audio file as its waveform with controls, an image fitted,
// a loading indicator, why a file that opened cannot be played or shown
// (in the player's place), or the idle placeholder. It loads 100 ms after the
// selection settles, tells its host the display aspect, hands its player to
// the full-screen viewer without reopening the file, and lets go of its
// player when the file's volume is about to unmount.
class VideoPlayerBox : public QWidget
{
    Q_OBJECT

public:
    enum class Content { fullScreen, waveform, video, image, loading, unplayable, idle };

    using FullScreenRequest = std::function<void(std::shared_ptr<MediaPlayback> player, QImage image,
                                                 std::optional<FCPMediaFile> file, std::function<void()> dismiss)>;

    explicit VideoPlayerBox(PreviewServices services = {}, QWidget *parent = nullptr);
    ~VideoPlayerBox() override;

    // A record of the same path changes nothing; another path (or none)
    // starts a load.
    void setSelectedFile(const std::optional<FCPMediaFile> &file);
    const std::optional<FCPMediaFile> &selectedFile() const { return m_selectedFile; }
    void setOnRequestFullScreen(FullScreenRequest callback) { m_onRequestFullScreen = std::move(callback); }
    void setOnMediaAspectChanged(std::function<void(std::optional<double>)> callback)
    {
        m_onMediaAspectChanged = std::move(callback);
    }

    // What the host's flags do when they flip.
    void togglePlayback();
    void requestFullScreen();
    void dismissFullScreen();

    const std::shared_ptr<MediaPlayback> &player() const { return m_player; }
    const QImage &previewImage() const { return m_previewImage; }
    bool isLoadingPreview() const { return m_isLoadingPreview; }
    bool isMissing() const { return m_isMissing; }
    bool showingFullScreen() const { return m_showingFullScreen; }
    std::optional<double> videoAspect() const { return m_videoAspect; }
    std::optional<QString> loadedMediaURL() const { return m_loadedMediaURL; }
    Content content() const { return m_content; }
    // The text shown in the player's place for a file that cannot be played.
    QString unplayableText() const;
    HoverControlsPlayerView *playerView() const { return m_playerView; }
    AudioWaveformView *waveformView() const { return m_waveform; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void startLoad();
    void loadMedia(FCPMediaFile file, CancellationToken token);
    bool stillSelected(const FCPMediaFile &file) const;
    void clearShown();
    void handleVolumeWillUnmount(const QString &volume);
    void handleDisappear();
    void cancelLoad();
    void aspectChanged(std::optional<double> aspect);
    void refreshContent();
    void startControlsTick();

    PreviewServices m_services;
    std::optional<FCPMediaFile> m_selectedFile;
    FullScreenRequest m_onRequestFullScreen;
    std::function<void(std::optional<double>)> m_onMediaAspectChanged;

    std::shared_ptr<MediaPlayback> m_player;
    QImage m_previewImage;
    bool m_isLoadingPreview = false;
    bool m_imageUnreadable = false; // the file's picture could not be decoded
    bool m_isMissing = false;
    bool m_showingFullScreen = false;
    std::optional<CancellationToken> m_mediaLoadTask;
    std::optional<double> m_videoAspect;
    int m_videoRotation = 0;
    std::optional<QString> m_loadedMediaURL;
    bool m_appeared = false;
    Content m_content = Content::idle;
    std::optional<CancellationToken> m_controlsTick;

    QStackedLayout *m_stack;
    QWidget *m_fullScreenPage;
    AudioWaveformView *m_waveform;
    QWidget *m_videoPage;
    HoverControlsPlayerView *m_playerView;
    FittedImageView *m_imageView;
    QWidget *m_loadingPage;
    QWidget *m_idlePage;
    QWidget *m_unplayablePage;
    QLabel *m_unplayableText;
};

} // namespace rc
