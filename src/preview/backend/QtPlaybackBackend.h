#pragma once

#include "preview/PlaybackBackend.h"

namespace rc {

// The module's backend: Qt Multimedia's FFmpeg backend for players, its
// sinks and frames for pictures, a QAudioSink for our own decoder's sound.
class QtPlaybackBackend final : public PlaybackBackend
{
public:
    static bool audioOutputExists();

    bool hasAudioOutput() override { return audioOutputExists(); }
    std::unique_ptr<BackendPlayer> makePlayer(BackendPlayer::Listener listener) override;
    std::unique_ptr<SoundOutput> makeSoundOutput() override;
    QVideoSink *makeVideoSink(QObject *parent) override;
    std::shared_ptr<WritableVideoFrame> makeFrame(QSize size) override;
    void present(QVideoSink *sink, const std::shared_ptr<WritableVideoFrame> &frame, qint64 ptsMs) override;
    QMetaObject::Connection watchPictures(QVideoSink *sink, QObject *receiver,
                                          std::function<void(const QImage &)> shown) override;
    QImage currentPicture(const QVideoSink *sink) override;
};

} // namespace rc
