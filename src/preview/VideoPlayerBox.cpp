#include "preview/VideoPlayerBox.h"

#include "platform/RegularFile.h"
#include "preview/PreviewFile.h"
#include "preview/PreviewLayout.h"

#include "core/Clock.h"
#include "core/Localizable.h"
#include "core/VolumeEventService.h"
#include "core/VolumePaths.h"
#include "preview/AudioWaveformView.h"
#include "preview/MediaPlayback.h"
#include "preview/PlayerViews.h"
#include "preview/PreviewFormatting.h"
#include "preview/PreviewPlaceholder.h"
#include "ui/DonutProgressView.h"
#include "ui/ScaleFollower.h"
#include "ui/ScaledFont.h"
#include "ui/ScaledLayouts.h"
#include "ui/ShellColors.h"
#include "ui/SymbolIcons.h"
#include "ui/UITextSizeScaling.h"

#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStackedLayout>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

namespace rc {

namespace {

const QColor kBackdrop = QColor::fromRgbF(0.09f, 0.09f, 0.09f);
constexpr double kDefaultAspect = 16.0 / 9.0;

// Holds the player view at the video's aspect, fitted into the box.
class AspectHolder final : public QWidget
{
public:
    AspectHolder(QWidget *child, QWidget *parent) : QWidget(parent), m_child(child) { child->setParent(this); }
    void setAspect(double aspect)
    {
        m_aspect = aspect;
        layoutChild();
    }

protected:
    void resizeEvent(QResizeEvent *) override { layoutChild(); }

private:
    void layoutChild() { m_child->setGeometry(fittedRect(rect(), m_aspect).toAlignedRect()); }
    QWidget *m_child;
    double m_aspect = kDefaultAspect;
};

struct Probe {
    QString target;
    PreviewFile opened;
    PlaybackRoute route = PlaybackRoute::qtBackend;
};

} // namespace

VideoPlayerBox::VideoPlayerBox(PreviewServices services, QWidget *parent)
    : QWidget(parent), m_services(services.resolved())
{
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_fullScreenPage = previewPlaceholder(this, QStringLiteral("arrow.up.left.and.arrow.down.right"), 36,
                                   QStringLiteral("fullscreen_active"));
    m_waveform = new AudioWaveformView(m_services, this);
    m_waveform->setShowsControls(true);
    m_playerView = new HoverControlsPlayerView();
    connect(m_playerView, &HoverControlsPlayerView::togglePlaybackRequested, this, &VideoPlayerBox::togglePlayback);
    m_videoPage = new AspectHolder(m_playerView, this);
    m_imageView = new FittedImageView(this);
    m_loadingPage = new QWidget(this);
    {
        auto *column = vstackOn(m_loadingPage, 10, Qt::AlignCenter);
        auto *progress = new DonutProgressView(20 * 1.15, 2, *m_services.clock, m_loadingPage);
        auto *text = new QLabel(localized(QStringLiteral("loading_media_preview")), m_loadingPage);
        new ScaleFollower(m_loadingPage, [this, text] { text->setFont(scaledFont(this, TextStyle::caption)); });
        text->setStyleSheet(QStringLiteral("color: %1;").arg(shellcolors::secondaryText().name()));
        column->addWidget(progress, 0, Qt::AlignCenter);
        column->addWidget(text, 0, Qt::AlignCenter);
    }
    m_idlePage = previewPlaceholder(this, QStringLiteral("video"), 48, QStringLiteral("select_file_to_preview"));
    m_unplayablePage = previewPlaceholder(this, QStringLiteral("exclamationmark.triangle"), 36,
                                   QStringLiteral("preview_cannot_be_played"));
    m_unplayableText = m_unplayablePage->findChildren<QLabel *>().last();
    m_unplayableText->setWordWrap(true);
    for (QWidget *page : {m_fullScreenPage, static_cast<QWidget *>(m_waveform), m_videoPage,
                          static_cast<QWidget *>(m_imageView), m_loadingPage, m_unplayablePage, m_idlePage})
        m_stack->addWidget(page);
    if (m_services.volumes)
        connect(m_services.volumes, &VolumeEventService::volumeWillUnmount, this,
                &VideoPlayerBox::handleVolumeWillUnmount);
    refreshContent();
}

VideoPlayerBox::~VideoPlayerBox()
{
    cancelLoad();
    if (m_controlsTick)
        m_controlsTick->cancel();
}

void VideoPlayerBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(shape, kBackdrop);
}

void VideoPlayerBox::setSelectedFile(const std::optional<FCPMediaFile> &file)
{
    const std::optional<QString> oldPath = m_selectedFile ? std::optional(m_selectedFile->url) : std::nullopt;
    const std::optional<QString> newPath = file ? std::optional(file->url) : std::nullopt;
    m_selectedFile = file;
    if (oldPath != newPath && m_appeared)
        startLoad();
    else
        refreshContent(); // the kind test reads the current record
}

bool VideoPlayerBox::stillSelected(const FCPMediaFile &file) const
{
    return m_selectedFile && m_selectedFile->url == file.url;
}

void VideoPlayerBox::cancelLoad()
{
    if (m_mediaLoadTask)
        m_mediaLoadTask->cancel();
    m_mediaLoadTask.reset();
}

void VideoPlayerBox::aspectChanged(std::optional<double> aspect)
{
    if (m_onMediaAspectChanged)
        m_onMediaAspectChanged(aspect);
}

void VideoPlayerBox::clearShown()
{
    if (m_player)
        m_player->pause();
    m_player.reset();
    m_loadedMediaURL.reset();
    m_previewImage = QImage();
    m_imageUnreadable = false;
    m_videoAspect.reset();
    m_videoRotation = 0;
}

QString VideoPlayerBox::unplayableText() const
{
    return m_content == Content::unplayable ? m_unplayableText->text() : QString();
}

void VideoPlayerBox::startLoad()
{
    cancelLoad();
    m_isMissing = false;
    if (!m_selectedFile) {
        clearShown();
        aspectChanged(std::nullopt);
        m_isLoadingPreview = false;
        refreshContent();
        return;
    }
    m_isLoadingPreview = true;
    CancellationToken token;
    m_mediaLoadTask = token;
    refreshContent();
    loadMedia(*m_selectedFile, token);
}

void VideoPlayerBox::loadMedia(FCPMediaFile file, CancellationToken token)
{
    [](QPointer<VideoPlayerBox> self, FCPMediaFile file, CancellationToken token) -> QCoro::Task<> {
        const PreviewServices services = self->m_services;
        // The settle delay: a selection passed over starts no work.
        const bool waited = co_await services.clock->sleep(std::chrono::milliseconds(100), token);
        if (!self || !waited || token.isCancelled())
            co_return;
        if (self->stillSelected(file)) {
            self->clearShown();
            self->aspectChanged(std::nullopt);
            self->m_isLoadingPreview = true;
            self->refreshContent();
        }
        const bool isVideo = file.mediaType == MediaKind::video;
        const bool wantsRoute = file.mediaType != MediaKind::image;
        auto routeOf = services.route;
        // The future is named before it is awaited: GCC 12 destroys a
        // temporary awaited inside an initializer once too often.
        auto pending1 = QtConcurrent::run([file, isVideo, wantsRoute, routeOf] {
            Probe p;
            p.target = previewTargetPath(file);
            p.opened = PreviewFile::open(p.target);
            if (p.opened.state == PreviewFile::State::opened && wantsRoute)
                p.route = routeOf(p.opened.file->path(), isVideo);
            return p;
        });
        const Probe probe = co_await pending1;
        if (!self)
            co_return;
        if (probe.opened.state != PreviewFile::State::opened) {
            if (self->stillSelected(file)) {
                // A FIFO, a device or a file that cannot be opened is not
                // played: it says so instead.
                self->m_isMissing = probe.opened.state == PreviewFile::State::missing;
                self->m_imageUnreadable = probe.opened.state == PreviewFile::State::unreadable;
                self->m_isLoadingPreview = false;
                self->refreshContent();
            }
            co_return;
        }
        if (file.mediaType == MediaKind::image) {
            const std::shared_ptr<platform::RegularFile> opened = probe.opened.file;
            const QString name = probe.target;
            auto pending2 = QtConcurrent::run([opened, name] { return PreviewFile::readImage(*opened, name); });
            const QImage image = co_await pending2;
            if (!self || !self->stillSelected(file))
                co_return;
            if (!image.isNull()) {
                self->m_previewImage = image;
                self->aspectChanged(image.height() > 0 ? std::optional(double(image.width()) / image.height())
                                                       : std::nullopt);
            } else {
                self->m_imageUnreadable = true;
            }
            self->m_isLoadingPreview = false;
            self->refreshContent();
            co_return;
        }
        std::shared_ptr<MediaPlayback> player = services.playbackFactory(probe.opened.file->path(), probe.route);
        player->holdFile(probe.opened.file);
        if (!self->stillSelected(file)) {
            // Made for a file no longer shown: close it again.
            player->release();
            co_return;
        }
        self->m_player = player;
        // A file the player cannot decode says so in the player's place
        // instead of leaving it blank.
        connect(player.get(), &MediaPlayback::itemStatusChanged, self.data(), [self, weak = std::weak_ptr(player)] {
            if (self && self->m_player == weak.lock())
                self->refreshContent();
        });
        self->m_loadedMediaURL = probe.target;
        self->m_isLoadingPreview = false;
        self->refreshContent();
        if (!isVideo)
            co_return;
        const std::optional<VideoGeometry> geometry = co_await services.videoGeometry(probe.target);
        if (!self || !geometry)
            co_return;
        const std::optional<double> aspect = geometry->displayAspect();
        if (!aspect || !self->stillSelected(file) || self->m_player != player)
            co_return;
        self->m_videoAspect = std::abs(*aspect);
        self->m_videoRotation = geometry->rotation;
        self->aspectChanged(self->m_videoAspect);
        self->refreshContent();
    }(QPointer<VideoPlayerBox>(this), std::move(file), std::move(token));
}

void VideoPlayerBox::togglePlayback()
{
    if (!m_player)
        return;
    if (m_player->isPlaying()) {
        m_player->pause();
    } else {
        if (isAtEnd(m_player->position() / 1000.0, m_player->duration() / 1000.0))
            m_player->seek(0);
        m_player->play();
    }
    m_playerView->refreshControls();
}

void VideoPlayerBox::requestFullScreen()
{
    if (!m_selectedFile || m_showingFullScreen)
        return;
    m_showingFullScreen = true;
    refreshContent();
    if (m_onRequestFullScreen) {
        QPointer<VideoPlayerBox> self(this);
        m_onRequestFullScreen(m_player, m_previewImage, m_selectedFile, [self] {
            if (self)
                self->dismissFullScreen();
        });
    }
}

void VideoPlayerBox::dismissFullScreen()
{
    if (!m_showingFullScreen)
        return;
    m_showingFullScreen = false;
    // A viewer that stepped to another file emptied the handed-over player:
    // the box opens its own file again rather than show an empty player.
    if (m_player && !m_player->hasItem() && m_appeared) {
        startLoad();
        return;
    }
    refreshContent();
}

void VideoPlayerBox::handleVolumeWillUnmount(const QString &volume)
{
    if (!m_loadedMediaURL || !isURLWithinOrEqual(*m_loadedMediaURL, volume))
        return;
    cancelLoad();
    if (m_player)
        m_player->release();
    m_player.reset();
    m_loadedMediaURL.reset();
    m_previewImage = QImage();
    m_videoAspect.reset();
    m_isLoadingPreview = false;
    refreshContent();
}

void VideoPlayerBox::handleDisappear()
{
    cancelLoad();
    if (m_player)
        m_player->pause();
    m_player.reset();
    m_loadedMediaURL.reset();
    m_previewImage = QImage();
    m_isLoadingPreview = false;
    m_isMissing = false;
    refreshContent();
}

void VideoPlayerBox::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_appeared) {
        m_appeared = true;
        startLoad();
    }
}

void VideoPlayerBox::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_appeared && !isVisible()) {
        m_appeared = false;
        handleDisappear();
    }
}

void VideoPlayerBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        requestFullScreen();
    else
        QWidget::mouseDoubleClickEvent(event);
}

void VideoPlayerBox::startControlsTick()
{
    if (m_controlsTick)
        return;
    CancellationToken token;
    m_controlsTick = token;
    [](QPointer<VideoPlayerBox> self, Clock *clock, CancellationToken token) -> QCoro::Task<> {
        for (;;) {
            const bool slept = co_await clock->sleep(std::chrono::milliseconds(250), token);
            if (!slept || !self)
                co_return;
            if (self->m_playerView->isHovering())
                self->m_playerView->refreshControls();
        }
    }(QPointer<VideoPlayerBox>(this), m_services.clock, token);
}

void VideoPlayerBox::refreshContent()
{
    Content content = Content::idle;
    if (m_showingFullScreen)
        content = Content::fullScreen;
    else if ((m_player && m_player->itemStatus() == MediaPlayback::ItemStatus::failed) || m_imageUnreadable)
        content = Content::unplayable;
    else if (m_player && m_selectedFile && m_selectedFile->mediaType == MediaKind::audio)
        content = Content::waveform;
    else if (m_player)
        content = Content::video;
    else if (!m_previewImage.isNull())
        content = Content::image;
    else if (m_isLoadingPreview)
        content = Content::loading;
    m_content = content;

    // Only the shown case holds the player: the views of the other cases let
    // go of it.
    m_playerView->setPlayer(content == Content::video ? m_player : nullptr);
    m_playerView->setRotation(m_videoRotation);
    static_cast<AspectHolder *>(m_videoPage)->setAspect(m_videoAspect.value_or(kDefaultAspect));
    if (content == Content::waveform) {
        m_waveform->setPlayer(m_player);
        m_waveform->setFile(m_selectedFile);
    } else {
        m_waveform->setPlayer(nullptr);
        m_waveform->setFile(std::nullopt);
    }
    m_imageView->setImage(content == Content::image ? m_previewImage : QImage());
    QWidget *page = m_idlePage;
    switch (content) {
    case Content::fullScreen: page = m_fullScreenPage; break;
    case Content::waveform: page = m_waveform; break;
    case Content::video: page = m_videoPage; break;
    case Content::image: page = m_imageView; break;
    case Content::loading: page = m_loadingPage; break;
    case Content::unplayable: page = m_unplayablePage; break;
    case Content::idle: page = m_idlePage; break;
    }
    if (content == Content::unplayable) {
        const QString why = m_player && !m_imageUnreadable ? m_player->failureText() : QString();
        m_unplayableText->setText(why.isEmpty() ? localized(QStringLiteral("preview_cannot_be_played")) : why);
    }
    m_stack->setCurrentWidget(page);
    if (content == Content::video)
        startControlsTick();
}

} // namespace rc
