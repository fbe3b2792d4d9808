#include "preview/backend/QtBackendPlayer.h"

#include "preview/backend/QtPlaybackBackend.h"

#include <QUrl>

namespace rc {
namespace {

BackendPlayer::State stateOf(QMediaPlayer::PlaybackState state)
{
    switch (state) {
    case QMediaPlayer::PlayingState: return BackendPlayer::State::playing;
    case QMediaPlayer::PausedState: return BackendPlayer::State::paused;
    case QMediaPlayer::StoppedState: break;
    }
    return BackendPlayer::State::stopped;
}

BackendPlayer::Status statusOf(QMediaPlayer::MediaStatus status)
{
    switch (status) {
    case QMediaPlayer::NoMedia: return BackendPlayer::Status::noMedia;
    case QMediaPlayer::LoadingMedia: return BackendPlayer::Status::loading;
    case QMediaPlayer::LoadedMedia: return BackendPlayer::Status::loaded;
    case QMediaPlayer::StalledMedia: return BackendPlayer::Status::stalled;
    case QMediaPlayer::BufferingMedia: return BackendPlayer::Status::buffering;
    case QMediaPlayer::BufferedMedia: return BackendPlayer::Status::buffered;
    case QMediaPlayer::EndOfMedia: return BackendPlayer::Status::endOfMedia;
    case QMediaPlayer::InvalidMedia: break;
    }
    return BackendPlayer::Status::invalid;
}

} // namespace

QtBackendPlayer::QtBackendPlayer(Listener listener)
    : m_listener(std::move(listener)), m_player(std::make_unique<QMediaPlayer>())
{
    // Qt 6.4's FFmpeg backend writes to a device that is not there when the
    // machine has no audio output (a CI runner, a server session) and
    // crashes: the output is attached only when a device exists.
    if (QtPlaybackBackend::audioOutputExists())
        m_player->setAudioOutput(&m_audio);
    m_player->setVideoSink(&m_sink);
    QMediaPlayer *player = m_player.get();
    QObject::connect(player, &QMediaPlayer::playbackStateChanged, player, [this](QMediaPlayer::PlaybackState state) {
        if (m_listener.stateChanged)
            m_listener.stateChanged(stateOf(state));
    });
    QObject::connect(player, &QMediaPlayer::durationChanged, player, [this](qint64 ms) {
        if (m_listener.durationChanged)
            m_listener.durationChanged(ms);
    });
    QObject::connect(player, &QMediaPlayer::mediaStatusChanged, player, [this](QMediaPlayer::MediaStatus status) {
        if (m_listener.statusChanged)
            m_listener.statusChanged(statusOf(status));
    });
    QObject::connect(player, &QMediaPlayer::errorOccurred, player, [this] {
        if (m_listener.errorOccurred)
            m_listener.errorOccurred();
    });
}

QtBackendPlayer::~QtBackendPlayer()
{
    // Whatever the player says as it goes reaches nobody: its owner is going
    // too. It goes before the sink and the output it writes to.
    m_listener = {};
    m_player.reset();
}

namespace {

QUrl backendSourceUrl(const QString &path)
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

} // namespace

void QtBackendPlayer::setSource(const QString &path)
{
    m_player->setSource(path.isEmpty() ? QUrl() : backendSourceUrl(path));
}

bool QtBackendPlayer::hasSource() const
{
    return !m_player->source().isEmpty();
}

BackendPlayer::State QtBackendPlayer::state() const
{
    return stateOf(m_player->playbackState());
}

BackendPlayer::Status QtBackendPlayer::status() const
{
    return statusOf(m_player->mediaStatus());
}

} // namespace rc
