#include "preview/MediaPlayback.h"

#include "metadata/VideoFrameDecoder.h"
#include "preview/DecodedPlayback.h"

#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QAudioDevice>
#include <QUrl>
#include <QVideoSink>

namespace rc {

bool hasAudioOutput()
{
    return !QMediaDevices::defaultAudioOutput().isNull();
}

QtMediaPlayback::QtMediaPlayback(const QString &path, QObject *parent)
    : MediaPlayback(parent), m_player(new QMediaPlayer(this)), m_audio(new QAudioOutput(this)),
      m_sink(new QVideoSink(this)), m_path(path)
{
    // Qt 6.4's FFmpeg backend writes to a device that is not there when the
    // machine has no audio output (a CI runner, a server session) and
    // crashes: the output is attached only when a device exists.
    if (hasAudioOutput())
        m_player->setAudioOutput(m_audio);
    m_player->setVideoSink(m_sink);
    connect(m_player, &QMediaPlayer::playbackStateChanged, this,
            [this](QMediaPlayer::PlaybackState state) { emit playingChanged(state == QMediaPlayer::PlayingState); });
    connect(m_player, &QMediaPlayer::durationChanged, this, &MediaPlayback::durationChanged);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        // A paused player shows its first picture, as the previews expect;
        // the backend renders nothing while it stands stopped.
        if (status == QMediaPlayer::LoadedMedia && m_player->playbackState() == QMediaPlayer::StoppedState
            && !m_leavingTheEnd)
            m_player->pause();
        emit itemStatusChanged();
        if (status == QMediaPlayer::EndOfMedia)
            emit endOfMedia();
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this, &MediaPlayback::itemStatusChanged);
    m_player->setSource(backendSourceUrl(path));
}

QUrl QtMediaPlayback::backendSourceUrl(const QString &path)
{
    // Qt 6.4's FFmpeg backend hands the demuxer `toEncoded(PreferLocalFile)`
    // of the source: the decoded local path squeezed into Latin-1, so "é"
    // became one wrong byte and a Korean name a row of '?', and every clip
    // with such a name "cannot be played". Given the path's UTF-8 bytes one
    // per character, the squeeze gives back exactly those bytes.
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
    return QUrl::fromLocalFile(QString::fromLatin1(path.toUtf8()));
#else
    return QUrl::fromLocalFile(path);
#endif
}

QtMediaPlayback::~QtMediaPlayback()
{
    // The player goes before the sink and the output it writes to.
    delete m_player;
    m_player = nullptr;
}

bool QtMediaPlayback::isPlaying() const
{
    return m_player->playbackState() == QMediaPlayer::PlayingState;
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
    const bool atEnd = hasItem() && m_player->playbackState() == QMediaPlayer::StoppedState
                       && m_player->mediaStatus() == QMediaPlayer::EndOfMedia;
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
    if (hasItem() && m_player->mediaStatus() == QMediaPlayer::EndOfMedia
        && m_player->playbackState() == QMediaPlayer::StoppedState && m_player->duration() > 0)
        return m_player->duration();
    return m_player->position();
}

qint64 QtMediaPlayback::duration() const
{
    return m_player->duration();
}

float QtMediaPlayback::volume() const
{
    return m_audio->volume();
}

void QtMediaPlayback::setVolume(float volume)
{
    m_audio->setVolume(std::clamp(volume, 0.0f, 1.0f));
}

bool QtMediaPlayback::hasItem() const
{
    return !m_player->source().isEmpty();
}

MediaPlayback::ItemStatus QtMediaPlayback::itemStatus() const
{
    if (!hasItem())
        return ItemStatus::none;
    if (m_player->error() != QMediaPlayer::NoError)
        return ItemStatus::failed;
    switch (m_player->mediaStatus()) {
    case QMediaPlayer::NoMedia:
    case QMediaPlayer::LoadingMedia: return ItemStatus::loading;
    case QMediaPlayer::InvalidMedia: return ItemStatus::failed;
    default: return ItemStatus::ready;
    }
}

void QtMediaPlayback::release()
{
    m_player->pause();
    // An empty source makes the backend close its demuxer and the file.
    m_player->setSource(QUrl());
    m_path.clear();
}

PlaybackRoute choosePlaybackRoute(const QString &path, bool isVideo)
{
    if (!isVideo)
        return hasAudioOutput() ? PlaybackRoute::qtBackend : PlaybackRoute::silentClock;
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
