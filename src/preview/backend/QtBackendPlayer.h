#pragma once

#include "preview/PlaybackBackend.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QVideoSink>

namespace rc {

// BackendPlayer over a QMediaPlayer, its QAudioOutput and its QVideoSink.
class QtBackendPlayer final : public BackendPlayer
{
public:
    explicit QtBackendPlayer(Listener listener);
    ~QtBackendPlayer() override;

    void setSource(const QString &path) override;
    bool hasSource() const override;
    void play() override { m_player->play(); }
    void pause() override { m_player->pause(); }
    void stop() override { m_player->stop(); }
    void setPosition(qint64 ms) override { m_player->setPosition(ms); }
    qint64 position() const override { return m_player->position(); }
    qint64 duration() const override { return m_player->duration(); }
    State state() const override;
    Status status() const override;
    bool hasError() const override { return m_player->error() != QMediaPlayer::NoError; }
    float volume() const override { return m_audio.volume(); }
    void setVolume(float volume) override { m_audio.setVolume(volume); }
    QVideoSink *videoSink() const override { return const_cast<QVideoSink *>(&m_sink); }

private:
    Listener m_listener;
    // Declared before the player, which writes to them: it goes first.
    QAudioOutput m_audio;
    QVideoSink m_sink;
    std::unique_ptr<QMediaPlayer> m_player;
};

} // namespace rc
