#pragma once

#include "preview/MediaPlayback.h"

#include <QVideoSink>

namespace rc::test {

// A playback object whose state the test sets; it records what was asked.
class FakePlayback final : public MediaPlayback
{
public:
    explicit FakePlayback(QString path) : m_path(std::move(path)), m_sink(new QVideoSink(this)) {}

    bool isPlaying() const override { return playing; }
    void play() override
    {
        ++plays;
        if (!playing) {
            playing = true;
            emit playingChanged(true);
        }
    }
    void pause() override
    {
        ++pauses;
        if (playing) {
            playing = false;
            emit playingChanged(false);
        }
    }
    void seek(qint64 ms) override
    {
        seeks << ms;
        positionMs = ms;
    }
    qint64 position() const override { return positionMs; }
    qint64 duration() const override { return durationMs; }
    float volume() const override { return volumeValue; }
    void setVolume(float v) override { volumeValue = v; }
    bool hasItem() const override { return !m_path.isEmpty(); }
    ItemStatus itemStatus() const override { return hasItem() ? status : ItemStatus::none; }
    void release() override
    {
        ++releases;
        playing = false;
        m_path.clear();
    }
    QVideoSink *videoSink() const override { return m_sink; }
    QString path() const override { return m_path; }

    void finish()
    {
        positionMs = durationMs;
        playing = false;
        emit playingChanged(false);
        emit endOfMedia();
    }

    bool playing = false;
    qint64 positionMs = 0;
    qint64 durationMs = 10000;
    float volumeValue = 1.0f;
    ItemStatus status = ItemStatus::ready;
    int plays = 0;
    int pauses = 0;
    int releases = 0;
    QList<qint64> seeks;

private:
    QString m_path;
    QVideoSink *m_sink;
};

} // namespace rc::test
