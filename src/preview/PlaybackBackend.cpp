#include "preview/PlaybackBackend.h"

#include "core/Log.h"
#include "platform/ProgramModule.h"

namespace rc {
namespace {

// A player of a program without its playback module: it holds the file it
// was given and reports it as one it cannot play.
class UnavailablePlayer final : public BackendPlayer
{
public:
    explicit UnavailablePlayer(Listener listener) : m_listener(std::move(listener)) {}

    void setSource(const QString &path) override { m_hasSource = !path.isEmpty(); }
    bool hasSource() const override { return m_hasSource; }
    void play() override {}
    void pause() override {}
    void stop() override {}
    void setPosition(qint64) override {}
    qint64 position() const override { return 0; }
    qint64 duration() const override { return 0; }
    State state() const override { return State::stopped; }
    Status status() const override { return m_hasSource ? Status::invalid : Status::noMedia; }
    bool hasError() const override { return m_hasSource; }
    float volume() const override { return 1; }
    void setVolume(float) override {}
    QVideoSink *videoSink() const override { return nullptr; }

private:
    Listener m_listener;
    bool m_hasSource = false;
};

// What stands in for the module when it cannot be opened: nothing plays,
// nothing sounds, no picture is made; images and metadata do without it.
class UnavailablePlaybackBackend final : public PlaybackBackend
{
public:
    bool hasAudioOutput() override { return false; }
    std::unique_ptr<BackendPlayer> makePlayer(BackendPlayer::Listener listener) override
    {
        return std::make_unique<UnavailablePlayer>(std::move(listener));
    }
    std::unique_ptr<SoundOutput> makeSoundOutput() override { return nullptr; }
    QVideoSink *makeVideoSink(QObject *) override { return nullptr; }
    std::shared_ptr<WritableVideoFrame> makeFrame(QSize) override { return nullptr; }
    void present(QVideoSink *, const std::shared_ptr<WritableVideoFrame> &, qint64) override {}
    QMetaObject::Connection watchPictures(QVideoSink *, QObject *, std::function<void(const QImage &)>) override
    {
        return {};
    }
    QImage currentPicture(const QVideoSink *) override { return {}; }
};

struct OpenedBackend {
    PlaybackBackend *backend = nullptr;
    bool available = false;
};

OpenedBackend openModule()
{
    const auto entry = platform::programModuleEntry(QStringLiteral(RC_PLAYBACK_MODULE_FILE),
                                                    QStringLiteral(RC_PLAYBACK_MODULE_PATH), kPlaybackBackendEntry);
    if (!entry) {
        // The previews go on without playing: a file to play says why it
        // cannot be, images still show.
        logLine(QStringLiteral("❌ [Preview] 재생 모듈을 열 수 없음, 재생 없이 계속: ") + entry.error());
        static UnavailablePlaybackBackend unavailable;
        return {&unavailable, false};
    }
    return {reinterpret_cast<PlaybackBackendEntry>(*entry)(), true};
}

const OpenedBackend &openedBackend()
{
    static const OpenedBackend opened = openModule();
    return opened;
}

} // namespace

PlaybackBackend &playbackBackend()
{
    return *openedBackend().backend;
}

bool isPlaybackAvailable()
{
    return openedBackend().available;
}

} // namespace rc
