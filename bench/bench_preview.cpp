// The media preview's speed figures beside their anchors, alternating
// rounds, medians, as ratios, with the load average printed:
//   - selection to first frame of a 1080p H.264 clip (after the settle
//     delay) against `ffmpeg -i CLIP -frames:v 1 -f null -`;
//   - a 4K ProRes 422 HQ clip played on its path (our decoding) against
//     `ffmpeg -i CLIP -f null -` decode speed, with the CPU of each;
//   - an exact seek in a 1080p H.264 clip with 2 s between key frames;
//   - a waveform repaint of 600 buckets.
// Run by hand: build/default/bench/bench_preview [first|seek|prores|waveform]
// (no word: all of them). Scratch clips live in a temporary folder removed at
// the end.
#include "BenchFigures.h"
#include "metadata/VideoFrameDecoder.h"
#include "preview/AudioWaveformView.h"
#include "preview/MediaPlayback.h"
#include "support/media/MediaClipBuilder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QVideoFrame>
#include <QVideoSink>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

using namespace rc;

namespace {

using rc::bench::loadAverage;

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

double cpuMs()
{
    rusage self{};
    rusage children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    auto ms = [](const rusage &u) {
        return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
    };
    return ms(self) + ms(children);
}

// Runs the event loop until `done` holds or `timeoutMs` passes.
template<typename F>
bool spinUntil(F done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return true;
}

double ffmpegMs(const QStringList &args)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-nostdin"} + args);
    p.waitForFinished(600000);
    return t.elapsed();
}

// From a new playback object on the file to its first picture at the sink.
double firstFrameMs(const QString &path)
{
    QElapsedTimer t;
    t.start();
    const PlaybackRoute route = choosePlaybackRoute(path, true);
    auto playback = defaultPlaybackFactory()(path, route);
    bool got = false;
    QObject::connect(playback->videoSink(), &QVideoSink::videoFrameChanged,
                     [&](const QVideoFrame &f) { got = got || f.isValid(); });
    spinUntil([&] { return got; }, 20000);
    const double ms = t.elapsed();
    playback->release();
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    selectMediaBackend();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    rc::test::MediaClipBuilder clips(dir.path());
    const int rounds = 9;
    const QStringList only = app.arguments().mid(1);
    auto wanted = [&](const char *part) { return only.isEmpty() || only.contains(QLatin1String(part)); };
    std::printf("load average before: %s\n", qPrintable(loadAverage()));

    const QString hd = clips.run("hd.mov", {"-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=25:d=4", "-c:v", "libx264",
                                            "-pix_fmt", "yuv420p", "-g", "50", "-keyint_min", "50"});
    if (hd.isEmpty()) {
        std::printf("no clip: %s\n", qPrintable(clips.lastError()));
        return 1;
    }
    if (wanted("first")) {
        QList<double> ours, anchor;
        for (int r = 0; r < rounds; ++r) {
            ours << firstFrameMs(hd);
            anchor << ffmpegMs({"-i", hd, "-frames:v", "1", "-f", "null", "-"});
        }
        std::printf("first frame, 1080p H.264: ours %.0f ms, ffmpeg %.0f ms, ratio %.2f (%d rounds)\n", median(ours),
                    median(anchor), median(ours) / median(anchor), rounds);
    }
    if (wanted("seek")) {
        // Exact seeks while playing, to just before a key frame (the most
        // pictures to decode), beside ffmpeg's own exact seek to the same
        // picture (which includes starting the process).
        QList<double> landed, anchor;
        // Longer than the last target, so that playing on never reaches the end.
        const QString seekClip = clips.run("seek.mov", {"-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=25:d=8", "-c:v",
                                                        "libx264", "-pix_fmt", "yuv420p", "-g", "50", "-keyint_min", "50"});
        auto playback = defaultPlaybackFactory()(seekClip, choosePlaybackRoute(seekClip, true));
        qint64 frameAt = -1;
        QObject::connect(playback->videoSink(), &QVideoSink::videoFrameChanged, [&](const QVideoFrame &f) {
            if (f.isValid())
                frameAt = f.startTime() / 1000;
        });
        spinUntil([&] { return playback->itemStatus() == MediaPlayback::ItemStatus::ready; }, 10000);
        playback->play();
        for (int r = 0; r < rounds; ++r) {
            const qint64 target = r % 2 ? 1960 : 3960;
            frameAt = -1;
            QElapsedTimer t;
            t.start();
            playback->seek(target);
            spinUntil([&] { return frameAt >= target - 40 && frameAt <= target + 80; }, 5000);
            landed << t.elapsed();
            anchor << ffmpegMs({"-ss", QString::number(target / 1000.0), "-i", seekClip, "-frames:v", "1", "-f",
                                "null", "-"});
        }
        playback->release();
        std::printf("exact seek, 1080p H.264, 2 s key frames: median %.0f ms (limit 200 ms), ffmpeg -ss %.0f ms, "
                    "ratio %.2f (%d rounds)\n",
                    median(landed), median(anchor), median(landed) / median(anchor), rounds);
    }
    const QString prores = !wanted("prores") ? QString() : clips.run("uhd.mov", {"-f", "lavfi", "-i", "testsrc2=s=3840x2160:r=25:d=3", "-c:v",
                                                 "prores_ks", "-profile:v", "3", "-pix_fmt", "yuv422p10le"});
    if (!prores.isEmpty()) {
        QList<double> speed, anchorSpeed, cpu, anchorCpu, shown;
        for (int r = 0; r < 3; ++r) {
            auto playback = defaultPlaybackFactory()(prores, choosePlaybackRoute(prores, true));
            int frames = 0;
            // Counted as the views take them: as an image, on the GUI thread.
            QObject::connect(playback->videoSink(), &QVideoSink::videoFrameChanged, [&](const QVideoFrame &f) {
                if (f.isValid() && !f.toImage().isNull())
                    ++frames;
            });
            bool ended = false;
            QObject::connect(playback.get(), &MediaPlayback::endOfMedia, [&] { ended = true; });
            spinUntil([&] { return playback->itemStatus() == MediaPlayback::ItemStatus::ready; }, 20000);
            const double c0 = cpuMs();
            QElapsedTimer t;
            t.start();
            playback->play();
            spinUntil([&] { return ended; }, 60000);
            const double wall = t.elapsed();
            cpu << (cpuMs() - c0) / (wall / 1000.0);
            speed << 3000.0 / wall;
            shown << frames / 75.0;
            playback->release();
            const double c1 = cpuMs();
            const double ms = ffmpegMs({"-i", prores, "-f", "null", "-"});
            anchorSpeed << 3000.0 / ms;
            anchorCpu << (cpuMs() - c1) / (ms / 1000.0);
        }
        std::printf("4K ProRes 422 HQ on %s: %.2fx real time, %.0f%% of frames shown, CPU %.0f ms/s; "
                    "ffmpeg decode %.2fx real time, CPU %.0f ms/s (3 rounds)\n",
                    choosePlaybackRoute(prores, true) == PlaybackRoute::ownDecoder ? "our decoder" : "the backend",
                    median(speed), median(shown) * 100, median(cpu), median(anchorSpeed), median(anchorCpu));
    }
    if (wanted("waveform")) {
        const QList<float> peaks(600, 0.6f);
        QImage canvas(600, 100, QImage::Format_ARGB32_Premultiplied);
        QList<double> perRepaint;
        for (int r = 0; r < rounds; ++r) {
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < 1000; ++i) {
                canvas.fill(Qt::transparent);
                QPainter p(&canvas);
                p.setRenderHint(QPainter::Antialiasing);
                const WaveformGeometry g = waveformGeometry(peaks, 600, 100, i % 100, 100);
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(102, 133, 189));
                p.drawPolygon(g.base);
                p.setBrush(QColor(158, 204, 255));
                p.drawPolygon(g.played);
            }
            perRepaint << t.nsecsElapsed() / 1000.0 / 1000.0 / 1000.0;
        }
        std::printf("waveform repaint, 600 buckets: %.3f ms (limit 1 ms, %d rounds of 1000)\n", median(perRepaint),
                    rounds);
    }
    std::printf("load average after: %s\n", qPrintable(loadAverage()));
    return 0;
}
