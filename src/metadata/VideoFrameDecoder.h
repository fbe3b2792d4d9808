#pragma once

#include "core/CancellationToken.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace rc {

// Our own decoding of a video file's pictures into Qt images, for the
// previews' fallback path: the pixel formats that Qt Multimedia 6.4 cannot
// show (10-bit and 4:2:2 / 4:4:4 pictures: HEVC Main 10, ProRes, DNxHR) come
// out as 32-bit RGB here. Blocking: one worker owns an instance at a time.
// The file is opened with the readers' safe open (MediaInput).
class VideoFrameDecoder
{
public:
    struct Frame {
        QImage image; // RGB32, the size as stored (no rotation); null when converted into a target
        qint64 ptsMs = 0;
        bool converted = false;
    };
    // Memory of the caller's (a mapped video frame) that a picture is
    // converted straight into: 32-bit pixels as QImage::Format_RGB32 lays
    // them out, rows `bytesPerLine` apart. Sparing a 4K picture's extra copy
    // is a third of its frame time.
    struct PixelTarget {
        uchar *bits = nullptr;
        qsizetype bytesPerLine = 0;
    };
    // Asked for the picture's size (as stored) when one is to be converted;
    // none: the picture is not converted.
    using TargetFor = std::function<std::optional<PixelTarget>(QSize size)>;

    static std::unique_ptr<VideoFrameDecoder> open(const QString &path, CancellationToken token, QString *error);
    ~VideoFrameDecoder();
    VideoFrameDecoder(const VideoFrameDecoder &) = delete;
    VideoFrameDecoder &operator=(const VideoFrameDecoder &) = delete;

    qint64 durationMs() const { return m_durationMs; }
    // The nominal frame interval, 40 ms when the file states no rate.
    qint64 frameIntervalMs() const { return m_frameIntervalMs; }

    // The next picture in presentation order, none at the end or on an
    // error; converted only when `convertWhen` holds for the picture's time
    // (a player that runs late skips converting what it would drop).
    // With a target, the picture goes into it instead of into an image.
    std::optional<Frame> nextIf(const std::function<bool(qint64)> &convertWhen, const TargetFor &target = {});
    // The picture shown at `ms`: from the key frame before it, decoding up to
    // the frame whose span holds the time. Later nextIf() calls go on from there.
    std::optional<Frame> seekExact(qint64 ms, const TargetFor &target = {});

    // Whether the decoder's pixel format is one that Qt's own video path shows
    // correctly (8-bit 4:2:0); the router sends the others here.
    static bool qtShowsPixelFormat(const QString &path);

    // The file's duration as its container states it, 0 when unknown.
    static qint64 probeDurationMs(const QString &path);

private:
    struct State;
    explicit VideoFrameDecoder(std::unique_ptr<State> state);
    // The next picture, converted only when `convertWhen` holds for its time.
    std::optional<Frame> receive(const std::function<bool(qint64)> &convertWhen, const TargetFor &target);

    std::unique_ptr<State> m_state;
    qint64 m_durationMs = 0;
    qint64 m_frameIntervalMs = 40;
};

// Converts one planar Y'CbCr picture (8 to 16 bits per sample, any chroma
// subsampling) to RGB32 with the BT.709 or BT.601 matrix in limited or full
// range. Exposed for its table test.
struct PlanarPicture {
    const quint8 *planes[3] = {};
    int strides[3] = {};
    int width = 0;
    int height = 0;
    int bits = 8;            // significant bits per sample
    int chromaShiftX = 1;    // log2 of the horizontal subsampling
    int chromaShiftY = 1;
    bool bt709 = true;
    bool fullRange = false;
};
QImage convertPlanarToRgb(const PlanarPicture &picture);
// The same into memory of the caller's, `bytesPerLine` apart.
void convertPlanarInto(const PlanarPicture &picture, uchar *bits, qsizetype bytesPerLine);

} // namespace rc
