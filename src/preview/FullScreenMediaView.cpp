#include "preview/FullScreenMediaView.h"

#include "platform/RegularFile.h"
#include "preview/PreviewFile.h"

#include "core/Clock.h"
#include "core/VolumeEventService.h"
#include "core/VolumePaths.h"
#include "preview/AudioWaveformView.h"
#include "preview/FullScreenHUDOverlay.h"
#include "preview/MediaPlayback.h"
#include "preview/PlayerViews.h"
#include "preview/PreviewFormatting.h"
#include "preview/PreviewPlaceholder.h"
#include "ui/DonutProgressView.h"
#include "ui/UITextSizeScaling.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

namespace rc {

FullScreenMediaView::FullScreenMediaView(Inputs inputs, PreviewServices services, QWidget *parent)
    : QWidget(parent), m_services(services.resolved()), m_inputs(std::move(inputs)),
      m_allFiles(m_inputs.allFiles), m_currentFile(m_inputs.initialFile)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_playerView = new ControlFreePlayerView(Qt::black, this);
    m_playerView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_waveform = new AudioWaveformView(m_services, this);
    m_waveform->setShowsControls(false);
    m_imageView = new FittedImageView(this);
    m_imageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_loading = new DonutProgressView(30, 3, *m_services.clock, this);
    m_unplayable = previewPlaceholder(this, QStringLiteral("exclamationmark.triangle"), 48,
                                      QStringLiteral("preview_cannot_be_played"));
    m_unplayable->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_hud = new FullScreenHUDOverlay(*m_services.clock,
                                     {[this] { closeViewer(); }, [this] { showPreviousFile(); },
                                      [this] { showNextFile(); }, [this] { playOrPause(); }},
                                     this);
    for (QWidget *w : {static_cast<QWidget *>(m_playerView), static_cast<QWidget *>(m_waveform),
                       static_cast<QWidget *>(m_imageView), m_loading, m_unplayable})
        w->hide();
    // Moves over the media and the HUD's own parts come up to the viewer,
    // which shows the HUD for them.
    for (QWidget *w : findChildren<QWidget *>())
        w->setMouseTracking(true);
    if (m_services.volumes)
        connect(m_services.volumes, &VolumeEventService::volumeWillUnmount, this,
                &FullScreenMediaView::releaseMediaOnUnmount);
}

FullScreenMediaView::~FullScreenMediaView()
{
    if (m_hideTask)
        m_hideTask->cancel();
}

QString FullScreenMediaView::unplayableText() const
{
    return surface() == Surface::unplayable ? m_unplayable->findChildren<QLabel *>().last()->text() : QString();
}

qsizetype FullScreenMediaView::currentFileIndex() const
{
    for (qsizetype i = 0; i < m_allFiles.size(); ++i)
        if (m_allFiles[i].url == m_currentFile.url)
            return i;
    return 0;
}

FullScreenMediaView::Surface FullScreenMediaView::surface() const
{
    if ((m_currentPlayer && m_currentPlayer->itemStatus() == MediaPlayback::ItemStatus::failed) || m_imageUnreadable)
        return Surface::unplayable;
    if (m_currentPlayer && m_currentFile.mediaType == MediaKind::audio)
        return Surface::audio;
    if (m_currentPlayer)
        return Surface::video;
    if (!m_currentImage.isNull())
        return Surface::image;
    if (m_isLoadingMedia)
        return Surface::loading;
    return Surface::empty;
}

void FullScreenMediaView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_appeared)
        return;
    m_appeared = true;
    setupInitialMedia();
    scheduleHUDHide();
    observePlaybackEnd();
    if (m_inputs.setHighPriorityUIInteraction)
        m_inputs.setHighPriorityUIInteraction(true);
    QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
}

void FullScreenMediaView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!m_appeared || isVisible())
        return;
    m_appeared = false;
    if (m_hideTask)
        m_hideTask->cancel();
    m_hideTask.reset();
    stopObservingPlaybackEnd();
    if (m_inputs.setHighPriorityUIInteraction)
        m_inputs.setHighPriorityUIInteraction(false);
}

void FullScreenMediaView::setupInitialMedia()
{
    if (m_currentFile.mediaType == MediaKind::image) {
        m_currentPlayer.reset();
        m_loadedMediaURL.reset();
        if (!m_inputs.initialImage.isNull()) {
            // The box's decoded still: no second decode.
            m_currentImage = m_inputs.initialImage;
            refresh();
        } else {
            loadImage(m_currentFile);
        }
        return;
    }
    m_currentPlayer = m_inputs.initialPlayer;
    m_currentImage = QImage();
    m_isPlaying = m_currentPlayer && m_currentPlayer->isPlaying();
    refresh();
    const bool probeGeometry = m_currentPlayer && m_currentFile.mediaType == MediaKind::video;
    if (!m_currentFile.isSymlink) {
        m_loadedMediaURL = m_currentFile.url;
        if (probeGeometry)
            probeHandedOverGeometry(*m_loadedMediaURL);
        return;
    }
    // A link's target is resolved off the GUI thread, as every load does:
    // the handed-over player already plays it, only the viewer's record of
    // it (for the unmount test and the picture's turn) waits.
    [](QPointer<FullScreenMediaView> self, FCPMediaFile file, bool probe) -> QCoro::Task<> {
        auto resolving = QtConcurrent::run([file] { return previewTargetPath(file); });
        const QString path = co_await resolving;
        if (!self || self->m_currentFile.url != file.url || self->m_currentPlayer != self->m_inputs.initialPlayer)
            co_return;
        self->m_loadedMediaURL = path;
        if (probe)
            self->probeHandedOverGeometry(path);
    }(QPointer<FullScreenMediaView>(this), m_currentFile, probeGeometry);
}

void FullScreenMediaView::probeHandedOverGeometry(const QString &path)
{
    auto geometry = m_services.videoGeometry;
    [](QPointer<FullScreenMediaView> self, QString path, decltype(geometry) probe) -> QCoro::Task<> {
        const auto g = co_await probe(path);
        if (self && g && self->m_loadedMediaURL == path) {
            self->m_rotation = g->rotation;
            self->refresh();
        }
    }(QPointer<FullScreenMediaView>(this), path, geometry);
}

void FullScreenMediaView::loadMedia(const FCPMediaFile &file)
{
    if (m_currentPlayer)
        m_currentPlayer->release();
    stopObservingPlaybackEnd();
    m_currentPlayer.reset();
    m_loadedMediaURL.reset();
    m_currentImage = QImage();
    m_imageUnreadable = false;
    m_isLoadingMedia = true;
    m_isPlaying = false;
    m_rotation = 0;
    refresh();
    if (file.mediaType == MediaKind::image) {
        loadImage(file);
        return;
    }
    // The route and the picture's turn are read off the GUI thread; the
    // result is dropped when the viewer has moved on meanwhile.
    [](QPointer<FullScreenMediaView> self, FCPMediaFile file) -> QCoro::Task<> {
        const PreviewServices services = self->m_services;
        auto routeOf = services.route;
        const bool isVideo = file.mediaType == MediaKind::video;
        struct Routed {
            QString target;
            PreviewFile opened;
            PlaybackRoute route = PlaybackRoute::qtBackend;
        };
        auto pending1 = QtConcurrent::run([file, routeOf, isVideo] {
            Routed routed;
            routed.target = previewTargetPath(file);
            routed.opened = PreviewFile::open(routed.target);
            if (routed.opened.state == PreviewFile::State::opened)
                routed.route = routeOf(routed.opened.file->path(), isVideo);
            else if (routed.opened.state == PreviewFile::State::missing)
                routed.route = routeOf(routed.target, isVideo); // its player says it cannot play it
            return routed;
        });
        const Routed routed = co_await pending1;
        const QString target = routed.target;
        const PlaybackRoute route = routed.route;
        if (!self || self->m_currentFile.url != file.url)
            co_return;
        if (routed.opened.state == PreviewFile::State::unreadable) {
            // Neither played nor waited for: a FIFO or a device is no media.
            self->m_isLoadingMedia = false;
            self->refresh();
            co_return;
        }
        const bool opened = routed.opened.state == PreviewFile::State::opened;
        self->m_currentPlayer = services.playbackFactory(opened ? routed.opened.file->path() : target, route);
        if (opened)
            self->m_currentPlayer->holdFile(routed.opened.file);
        self->m_loadedMediaURL = target;
        self->m_isLoadingMedia = false;
        self->observePlaybackEnd();
        self->refresh();
        if (!isVideo)
            co_return;
        const auto g = co_await services.videoGeometry(target);
        if (self && g && self->m_loadedMediaURL == target) {
            self->m_rotation = g->rotation;
            self->refresh();
        }
    }(QPointer<FullScreenMediaView>(this), file);
}

void FullScreenMediaView::loadImage(const FCPMediaFile &file)
{
    m_isLoadingMedia = true;
    refresh();
    [](QPointer<FullScreenMediaView> self, FCPMediaFile file) -> QCoro::Task<> {
        auto pending2 = QtConcurrent::run([file] {
            const QString target = previewTargetPath(file);
            const PreviewFile opened = PreviewFile::open(target);
            return opened.state == PreviewFile::State::opened ? PreviewFile::readImage(*opened.file, target) : QImage();
        });
        const QImage image = co_await pending2;
        if (!self || self->m_currentFile.url != file.url)
            co_return;
        self->m_currentImage = image;
        self->m_imageUnreadable = image.isNull();
        self->m_isLoadingMedia = false;
        self->refresh();
    }(QPointer<FullScreenMediaView>(this), file);
}

void FullScreenMediaView::showPreviousFile()
{
    const qsizetype index = currentFileIndex();
    if (index < 1)
        return;
    m_currentFile = m_allFiles[index - 1];
    loadMedia(m_currentFile);
    scheduleHUDHide();
}

void FullScreenMediaView::showNextFile()
{
    const qsizetype index = currentFileIndex();
    if (index >= m_allFiles.size() - 1)
        return;
    m_currentFile = m_allFiles[index + 1];
    loadMedia(m_currentFile);
    scheduleHUDHide();
}

void FullScreenMediaView::playOrPause()
{
    if (!m_currentPlayer)
        return;
    const bool wasPlaying = m_currentPlayer->isPlaying();
    if (!wasPlaying) {
        if (isAtEnd(m_currentPlayer->position() / 1000.0, m_currentPlayer->duration() / 1000.0))
            m_currentPlayer->seek(0);
        m_currentPlayer->play();
    } else {
        m_currentPlayer->pause();
    }
    m_isPlaying = !wasPlaying;
    scheduleHUDHide();
    refresh();
}

void FullScreenMediaView::stepVolume(float step)
{
    if (!m_currentPlayer)
        return;
    m_currentPlayer->setVolume(std::clamp(m_currentPlayer->volume() + step, 0.0f, 1.0f));
    scheduleHUDHide();
}

void FullScreenMediaView::showHUD()
{
    m_hudVisible = true;
    m_hud->setBarsVisible(true);
    scheduleHUDHide();
}

void FullScreenMediaView::scheduleHUDHide()
{
    if (m_hideTask)
        m_hideTask->cancel();
    CancellationToken token;
    m_hideTask = token;
    [](QPointer<FullScreenMediaView> self, Clock *clock, CancellationToken token) -> QCoro::Task<> {
        co_await clock->sleep(std::chrono::milliseconds(2000), token);
        if (!self || token.isCancelled())
            co_return;
        self->m_hudVisible = false;
        self->m_hud->setBarsVisible(false);
    }(QPointer<FullScreenMediaView>(this), m_services.clock, token);
}

void FullScreenMediaView::observePlaybackEnd()
{
    stopObservingPlaybackEnd();
    // A file the player cannot open says so when the player finds out.
    if (m_currentPlayer)
        m_itemStatus = connect(m_currentPlayer.get(), &MediaPlayback::itemStatusChanged, this,
                               &FullScreenMediaView::refresh);
    if (m_currentPlayer)
        m_endOfPlayback = connect(m_currentPlayer.get(), &MediaPlayback::endOfMedia, this, [this] {
            m_isPlaying = false;
            refresh();
        });
}

void FullScreenMediaView::stopObservingPlaybackEnd()
{
    disconnect(m_endOfPlayback);
    disconnect(m_itemStatus);
}

void FullScreenMediaView::releaseMediaOnUnmount(const QString &volume)
{
    if (!m_loadedMediaURL || !isURLWithinOrEqual(*m_loadedMediaURL, volume))
        return;
    if (m_currentPlayer)
        m_currentPlayer->release();
    m_currentPlayer.reset();
    m_loadedMediaURL.reset();
    m_isPlaying = false;
    refresh();
}

void FullScreenMediaView::closeViewer()
{
    if (m_closed)
        return;
    m_closed = true;
    if (m_currentPlayer != m_inputs.initialPlayer && m_currentPlayer)
        m_currentPlayer->release();
    if (m_inputs.onClose)
        m_inputs.onClose(m_currentFile);
}

void FullScreenMediaView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter: closeViewer(); return;
    case Qt::Key_Space:
        if (m_currentPlayer) {
            playOrPause();
            return;
        }
        event->ignore();
        return;
    case Qt::Key_Left: showPreviousFile(); return;
    case Qt::Key_Right: showNextFile(); return;
    case Qt::Key_Up: stepVolume(0.05f); return;
    case Qt::Key_Down: stepVolume(-0.05f); return;
    default: QWidget::keyPressEvent(event);
    }
}

void FullScreenMediaView::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    showHUD();
}

void FullScreenMediaView::mouseDoubleClickEvent(QMouseEvent *)
{
    closeViewer();
}

void FullScreenMediaView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    refresh();
}

void FullScreenMediaView::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Qt::black);
}

void FullScreenMediaView::refresh()
{
    const Surface shown = surface();
    m_playerView->setVisible(shown == Surface::video);
    m_playerView->setPlayer(shown == Surface::video ? m_currentPlayer : nullptr);
    m_playerView->setRotation(m_rotation);
    m_playerView->setGeometry(rect());
    m_waveform->setVisible(shown == Surface::audio);
    m_waveform->setPlayer(shown == Surface::audio ? m_currentPlayer : nullptr);
    m_waveform->setFile(shown == Surface::audio ? std::optional(m_currentFile) : std::nullopt);
    const int pad = qRound(60 * uiFontScaleOf(this));
    const int waveHeight = int(height() * 0.45);
    m_waveform->setGeometry(pad, (height() - waveHeight) / 2, std::max(0, width() - 2 * pad), waveHeight);
    m_imageView->setVisible(shown == Surface::image);
    m_imageView->setImage(shown == Surface::image ? m_currentImage : QImage());
    m_imageView->setGeometry(rect());
    m_unplayable->setVisible(shown == Surface::unplayable);
    m_unplayable->setGeometry(rect());
    m_loading->setVisible(shown == Surface::loading);
    m_loading->move((width() - m_loading->width()) / 2, (height() - m_loading->height()) / 2);
    m_hud->setGeometry(rect());
    m_hud->raise();
    m_hud->setFile(m_currentFile.name, m_currentFile.mediaType);
    m_hud->setPlayer(m_currentPlayer);
    m_hud->setNavigation(hasPrevious(), hasNext());
    m_hud->setPlaying(m_isPlaying);
}

} // namespace rc
