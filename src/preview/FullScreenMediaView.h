#pragma once

#include "core/CancellationToken.h"
#include "model/FCPMediaFile.h"
#include "preview/PreviewServices.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace rc {

class AudioWaveformView;
class ControlFreePlayerView;
class FullScreenHUDOverlay;
class FittedImageView;
class MediaPlayback;

// One media file at a time on a black surface under the HUD, stepping
// through the page's files with the arrow keys or the HUD; Space plays and
// pauses, up and down change the volume, Escape, Return or a double click
// close it and hand the file on screen back. The inline box's player is taken
// over as it is; a player of the viewer's own is stopped and emptied when the
// viewer steps on or closes.
class FullScreenMediaView : public QWidget
{
    Q_OBJECT

public:
    // unplayable: the player failed to open the file (gone, unreadable, a
    // link that leads nowhere) or the image could not be read; it says so.
    enum class Surface { loading, video, audio, image, unplayable, empty };

    struct Inputs {
        FCPMediaFile initialFile;
        QList<FCPMediaFile> allFiles;
        std::shared_ptr<MediaPlayback> initialPlayer;
        QImage initialImage;
        std::function<void(const FCPMediaFile &)> onClose;
        // Holds the media folder registry's publications while on screen
        // (true on appearing, false on going away).
        std::function<void(bool)> setHighPriorityUIInteraction;
    };

    FullScreenMediaView(Inputs inputs, PreviewServices services = {}, QWidget *parent = nullptr);
    ~FullScreenMediaView() override;

    const FCPMediaFile &currentFile() const { return m_currentFile; }
    const std::shared_ptr<MediaPlayback> &currentPlayer() const { return m_currentPlayer; }
    const QImage &currentImage() const { return m_currentImage; }
    bool isLoadingMedia() const { return m_isLoadingMedia; }
    bool hudVisible() const { return m_hudVisible; }
    bool isPlaying() const { return m_isPlaying; }
    std::optional<QString> loadedMediaURL() const { return m_loadedMediaURL; }
    qsizetype currentFileIndex() const;
    bool hasPrevious() const { return currentFileIndex() > 0; }
    bool hasNext() const { return currentFileIndex() < m_allFiles.size() - 1; }
    Surface surface() const;
    FullScreenHUDOverlay *hud() const { return m_hud; }
    // The text shown on the unplayable surface; empty on the others.
    QString unplayableText() const;
    ControlFreePlayerView *playerView() const { return m_playerView; }

    void showPreviousFile();
    void showNextFile();
    void playOrPause();
    void stepVolume(float step);
    void showHUD();
    void closeViewer();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setupInitialMedia();
    void probeHandedOverGeometry(const QString &path);
    void loadMedia(const FCPMediaFile &file);
    void loadImage(const FCPMediaFile &file);
    void scheduleHUDHide();
    void observePlaybackEnd();
    void stopObservingPlaybackEnd();
    void releaseMediaOnUnmount(const QString &volume);
    void refresh();

    PreviewServices m_services;
    Inputs m_inputs;
    QList<FCPMediaFile> m_allFiles;
    FCPMediaFile m_currentFile;
    std::shared_ptr<MediaPlayback> m_currentPlayer;
    QImage m_currentImage;
    bool m_isLoadingMedia = false;
    bool m_hudVisible = true;
    std::optional<CancellationToken> m_hideTask;
    bool m_isPlaying = false;
    QMetaObject::Connection m_endOfPlayback;
    std::optional<QString> m_loadedMediaURL;
    bool m_appeared = false;
    bool m_closed = false;
    bool m_imageUnreadable = false;
    QMetaObject::Connection m_itemStatus;
    int m_rotation = 0;

    ControlFreePlayerView *m_playerView;
    AudioWaveformView *m_waveform;
    FittedImageView *m_imageView;
    QWidget *m_loading;
    QWidget *m_unplayable;
    FullScreenHUDOverlay *m_hud;
};

} // namespace rc
