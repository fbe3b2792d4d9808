#include "preview/backend/QtPlaybackBackend.h"

#include "preview/backend/QtBackendPlayer.h"
#include "preview/backend/QtSoundOutput.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QPointer>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

namespace rc {
namespace {

class MappedVideoFrame final : public WritableVideoFrame
{
public:
    explicit MappedVideoFrame(QSize size) : m_frame(QVideoFrameFormat(size, QVideoFrameFormat::Format_BGRX8888)) {}
    ~MappedVideoFrame() override { unmap(); }

    bool map() { return m_frame.map(QVideoFrame::WriteOnly); }
    void unmap()
    {
        if (m_frame.isMapped())
            m_frame.unmap();
    }
    uchar *bits() override { return m_frame.bits(0); }
    qsizetype bytesPerLine() const override { return m_frame.bytesPerLine(0); }
    // The frame itself: copies share its pixels.
    QVideoFrame &frame() { return m_frame; }

private:
    QVideoFrame m_frame;
};

} // namespace

bool QtPlaybackBackend::audioOutputExists()
{
    return !QMediaDevices::defaultAudioOutput().isNull();
}

std::unique_ptr<BackendPlayer> QtPlaybackBackend::makePlayer(BackendPlayer::Listener listener)
{
    return std::make_unique<QtBackendPlayer>(std::move(listener));
}

std::unique_ptr<SoundOutput> QtPlaybackBackend::makeSoundOutput()
{
    return std::make_unique<QtSoundOutput>();
}

QVideoSink *QtPlaybackBackend::makeVideoSink(QObject *parent)
{
    return new QVideoSink(parent);
}

std::shared_ptr<WritableVideoFrame> QtPlaybackBackend::makeFrame(QSize size)
{
    auto frame = std::make_shared<MappedVideoFrame>(size);
    if (!frame->map())
        return nullptr;
    return frame;
}

void QtPlaybackBackend::present(QVideoSink *sink, const std::shared_ptr<WritableVideoFrame> &written, qint64 ptsMs)
{
    auto *mapped = static_cast<MappedVideoFrame *>(written.get());
    mapped->unmap();
    QVideoFrame frame = mapped->frame();
    frame.setStartTime(ptsMs * 1000);
    QPointer<QVideoSink> target = sink;
    QMetaObject::invokeMethod(
        sink, [target, frame] {
            if (target)
                target->setVideoFrame(frame);
        },
        Qt::QueuedConnection);
}

QMetaObject::Connection QtPlaybackBackend::watchPictures(QVideoSink *sink, QObject *receiver,
                                                         std::function<void(const QImage &)> shown)
{
    return QObject::connect(sink, &QVideoSink::videoFrameChanged, receiver,
                            [shown = std::move(shown)](const QVideoFrame &frame) {
                                if (frame.isValid())
                                    shown(frame.toImage());
                            });
}

QImage QtPlaybackBackend::currentPicture(const QVideoSink *sink)
{
    const QVideoFrame current = sink->videoFrame();
    return current.isValid() ? current.toImage() : QImage();
}

} // namespace rc

extern "C" Q_DECL_EXPORT rc::PlaybackBackend *rc_playbackBackend()
{
    static rc::QtPlaybackBackend backend;
    return &backend;
}
