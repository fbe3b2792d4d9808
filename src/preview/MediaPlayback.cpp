#include "preview/MediaPlayback.h"

#include "core/Localizable.h"
#include "metadata/VideoFrameDecoder.h"
#include "preview/DecodedPlayback.h"
#include "preview/PlaybackBackend.h"

namespace rc {

bool hasAudioOutput()
{
    return playbackBackend().hasAudioOutput();
}

QtMediaPlayback::QtMediaPlayback(const QString &path, QObject *parent) : MediaPlayback(parent), m_path(path)
{
    BackendPlayer::Listener listener;
    listener.stateChanged = [this](BackendPlayer::State state) {
        emit playingChanged(state == BackendPlayer::State::playing);
    };
    listener.durationChanged = [this](qint64 ms) { emit durationChanged(ms); };
    listener.statusChanged = [this](BackendPlayer::Status status) {
        // A paused player shows its first picture, as the previews expect;
        // the backend renders nothing while it stands stopped.
        if (status == BackendPlayer::Status::loaded && m_player->state() == BackendPlayer::State::stopped
            && !m_leavingTheEnd)
            m_player->pause();
        emit itemStatusChanged();
        if (status == BackendPlayer::Status::endOfMedia)
            emit endOfMedia();
    };
    listener.errorOccurred = [this] { emit itemStatusChanged(); };
    m_player = playbackBackend().makePlayer(std::move(listener));
    m_player->setSource(path);
}

// The player goes before the rest of the object.
QtMediaPlayback::~QtMediaPlayback() = default;

QVideoSink *QtMediaPlayback::videoSink() const
{
    return m_player->videoSink();
}

bool QtMediaPlayback::isPlaying() const
{
    return m_player->state() == BackendPlayer::State::playing;
}

void QtMediaPlayback::play()
{
    if (hasItem())
        m_player->play();
}

void QtMediaPlayback::pause()
{
    m_player->pause();
}

void QtMediaPlayback::seek(qint64 ms)
{
    // At the end of media the backend stands stopped and renders nothing, so
    // a seek there moved the position under a still picture of the last
    // frame. Stopped again (its item loaded anew) and paused, it shows the
    // picture at the new position, as after loading.
    const bool atEnd = hasItem() && m_player->state() == BackendPlayer::State::stopped
                       && m_player->status() == BackendPlayer::Status::endOfMedia;
    if (!atEnd) {
        m_player->setPosition(std::max<qint64>(0, ms));
        return;
    }
    // Without the pause that loading makes, which would show the first
    // picture before the one sought.
    m_leavingTheEnd = true;
    m_player->stop();
    m_leavingTheEnd = false;
    m_player->setPosition(std::max<qint64>(0, ms));
    m_player->pause();
}

qint64 QtMediaPlayback::position() const
{
    // At the end the backend reports the last picture's time, short of the
    // duration by up to a frame: the elapsed time would read a second less
    // than the total. Played to the end is at the end.
    if (hasItem() && m_player->status() == BackendPlayer::Status::endOfMedia
        && m_player->state() == BackendPlayer::State::stopped && m_player->duration() > 0)
        return m_player->duration();
    return m_player->position();
}

qint64 QtMediaPlayback::duration() const
{
    return m_player->duration();
}

float QtMediaPlayback::volume() const
{
    return m_player->volume();
}

void QtMediaPlayback::setVolume(float volume)
{
    m_player->setVolume(std::clamp(volume, 0.0f, 1.0f));
}

bool QtMediaPlayback::hasItem() const
{
    return m_player->hasSource();
}

MediaPlayback::ItemStatus QtMediaPlayback::itemStatus() const
{
    if (!hasItem())
        return ItemStatus::none;
    if (m_player->hasError())
        return ItemStatus::failed;
    switch (m_player->status()) {
    case BackendPlayer::Status::noMedia:
    case BackendPlayer::Status::loading: return ItemStatus::loading;
    case BackendPlayer::Status::invalid: return ItemStatus::failed;
    default: return ItemStatus::ready;
    }
}

QString QtMediaPlayback::failureText() const
{
    return itemStatus() == ItemStatus::failed && !isPlaybackAvailable()
               ? localized(QStringLiteral("preview_playback_unavailable"))
               : QString();
}

void QtMediaPlayback::release()
{
    m_player->pause();
    // An empty source makes the backend close its demuxer and the file.
    m_player->setSource(QString());
    m_path.clear();
    letGoOfFile();
}

PlaybackRoute choosePlaybackRoute(const QString &path, bool isVideo)
{
    // The playback module is opened here, on the worker that chooses, rather
    // than on the GUI thread that then makes the player.
    PlaybackBackend &backend = playbackBackend();
    // Without the module the backend's player is the one that says so.
    if (!isPlaybackAvailable())
        return PlaybackRoute::qtBackend;
    if (!isVideo)
        return backend.hasAudioOutput() ? PlaybackRoute::qtBackend : PlaybackRoute::silentClock;
    return VideoFrameDecoder::qtShowsPixelFormat(path) ? PlaybackRoute::qtBackend : PlaybackRoute::ownDecoder;
}

PlaybackFactory defaultPlaybackFactory()
{
    return [](const QString &path, PlaybackRoute route) -> std::shared_ptr<MediaPlayback> {
        if (route == PlaybackRoute::ownDecoder)
            return std::make_shared<DecodedPlayback>(path);
        if (route == PlaybackRoute::silentClock)
            return std::make_shared<SilentPlayback>(path);
        return std::make_shared<QtMediaPlayback>(path);
    };
}

void selectMediaBackend()
{
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

} // namespace rc
