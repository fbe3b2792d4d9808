// The waveform (600 peaks) of one hour of 48 kHz stereo audio, beside the
// ffmpeg command doing the same decoding, mix-down and resampling to
// 11025 Hz mono into /dev/null, in one run and alternating. The goal is
// under 3 s for the hour.
//
//   bench_metadatawaveform [rounds=3]

#include "BenchFigures.h"
#include "metadata/WaveformExtractor.h"

#include "support/media/MediaClipBuilder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace rc;
using rc::test::MediaClipBuilder;

namespace {

using rc::bench::median;

double seconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e9;
}

void measure(const QString &label, const QString &path, int rounds)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    QList<double> ours, tool;
    qsizetype peaks = 0;
    for (int round = 0; round < rounds; ++round) {
        ours.append(seconds([&] { peaks = extractWaveform(path, 600, CancellationToken::none())->peaks.size(); }));
        tool.append(seconds([&] {
            QProcess process;
            process.start(ffmpeg, {"-v", "quiet", "-nostdin", "-i", path, "-ac", "1", "-ar", "11025", "-f", "s16le", "-y",
                                   "/dev/null"});
            process.waitForFinished(-1);
        }));
    }
    std::printf("%s: waveform %.3f s (%lld peaks), ffmpeg to 11025 Hz mono %.3f s, ratio %.3f (goal: under 3 s)\n",
                qPrintable(label), median(ours), qlonglong(peaks), median(tool), median(ours) / median(tool));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    if (!MediaClipBuilder::ffmpegAvailable()) {
        std::printf("the ffmpeg command is not installed\n");
        return 0;
    }
    QTemporaryDir dir;
    MediaClipBuilder clips(dir.path());
    // A sine whose loudness changes, so the peaks are not all alike.
    const QStringList source{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=3600", "-af",
                             "volume='0.2+0.8*abs(sin(t/60))':eval=frame", "-ac", "2"};
    const QString wav = clips.run(QStringLiteral("hour.wav"), source + QStringList{"-c:a", "pcm_s16le"});
    if (wav.isEmpty()) {
        std::printf("could not make the hour: %s\n", qPrintable(clips.lastError()));
        return 1;
    }
    measure(QStringLiteral("1 h 48 kHz stereo 16-bit WAV"), wav, rounds);
    return 0;
}
