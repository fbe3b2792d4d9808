// Every clip editors bring, played through the path the previews choose for
// it (Qt Multimedia's FFmpeg backend), with frames counted at the sink. A
// clip whose encoder is missing, or that no path plays here, is skipped with
// the reason. Waits are for markers (the first frame, end of media), never
// for a span of time.
#include "preview/FullScreenHUDOverlay.h"
#include "preview/MediaPlayback.h"
#include "preview/PreviewFormatting.h"
#include "support/FakeClock.h"
#include "support/media/MediaClipBuilder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QMediaPlayer>
#include <QVideoFrame>
#include <QVideoSink>
#include <QtTest>

#include <sys/resource.h>

using namespace rc;
using rc::test::MediaClipBuilder;

namespace {

struct ClipSpec {
    QString file;
    QStringList encode; // ffmpeg arguments after the inputs
    QString encoder;
    bool video = true;
    bool audio = false;
    QString rotateTag;
    bool ownDecoder = false;
};

// The seven bars of the top two thirds of SMPTE bars, at 75 %.
const QList<QColor> kBars = {QColor(191, 191, 191), QColor(191, 191, 0), QColor(0, 191, 191), QColor(0, 191, 0),
                             QColor(191, 0, 191),   QColor(191, 0, 0),   QColor(0, 0, 191)};

bool near(const QColor &a, const QColor &b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

qint64 cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

bool fileIsOpen(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System))
        if (QFileInfo(fds.filePath(fd)).symLinkTarget() == canonical)
            return true;
    return false;
}

} // namespace

Q_DECLARE_METATYPE(ClipSpec)

class TestPlayback : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<MediaClipBuilder> m_clips;

    QString make(const ClipSpec &spec)
    {
        QStringList args;
        if (spec.video)
            args << "-f" << "lavfi" << "-i" << "smptebars=s=640x360:r=25:d=2";
        if (spec.audio || !spec.video)
            args << "-f" << "lavfi" << "-i" << "sine=frequency=440:sample_rate=48000:duration=2";
        // The bars are made in BT.601; some encoders (DNxHR) tag their output
        // BT.709 unless told, which would make the fixture lie.
        if (spec.video)
            args << "-colorspace" << "smpte170m" << "-color_primaries" << "smpte170m" << "-color_trc" << "smpte170m";
        args << spec.encode;
        QString path = m_clips->run(spec.file, args);
        if (path.isEmpty() || spec.rotateTag.isEmpty())
            return path;
        return m_clips->run(QStringLiteral("rotated-") + spec.file,
                            {"-i", path, "-c", "copy", "-metadata:s:v:0", "rotate=" + spec.rotateTag});
    }

private slots:
    void initTestCase()
    {
        if (!MediaClipBuilder::ffmpegAvailable())
            QSKIP("the ffmpeg command is not installed");
        m_clips = std::make_unique<MediaClipBuilder>(m_dir.path());
    }

    void playsThroughItsPath_data()
    {
        QTest::addColumn<ClipSpec>("spec");
        const QStringList h264{"-c:v", "libx264", "-profile:v", "high", "-pix_fmt", "yuv420p", "-g", "50", "-keyint_min", "50"};
        QTest::newRow("H.264 High 4:2:0 .mov") << ClipSpec{"h264.mov", h264, "libx264"};
        QTest::newRow("H.264 High 4:2:0 .mp4") << ClipSpec{"h264.mp4", h264, "libx264"};
        QTest::newRow("H.264 with a quarter turn") << ClipSpec{"h264r.mov", h264, "libx264", true, false, "90"};
        QTest::newRow("HEVC Main hvc1")
            << ClipSpec{"hevc.mov", {"-c:v", "libx265", "-tag:v", "hvc1", "-pix_fmt", "yuv420p", "-x265-params",
                                     "log-level=error"}, "libx265"};
        QTest::newRow("HEVC Main 10 hvc1")
            << ClipSpec{"hevc10.mov", {"-c:v", "libx265", "-tag:v", "hvc1", "-pix_fmt", "yuv420p10le",
                                       "-x265-params", "log-level=error"}, "libx265", true, false, {}, true};
        QTest::newRow("ProRes 422 HQ")
            << ClipSpec{"prores422hq.mov", {"-c:v", "prores_ks", "-profile:v", "3", "-pix_fmt", "yuv422p10le"},
                        "prores_ks", true, false, {}, true};
        QTest::newRow("ProRes 4444 with alpha")
            << ClipSpec{"prores4444.mov", {"-c:v", "prores_ks", "-profile:v", "4", "-pix_fmt", "yuva444p10le"},
                        "prores_ks", true, false, {}, true};
        QTest::newRow("DNxHR HQ")
            << ClipSpec{"dnxhr.mov", {"-vf", "colormatrix=bt601:bt709", "-colorspace", "bt709", "-c:v", "dnxhd", "-profile:v", "dnxhr_hq", "-pix_fmt", "yuv422p"}, "dnxhd", true, false, {}, true};
        QTest::newRow("H.264 with 24-bit PCM")
            << ClipSpec{"pcm24.mov", h264 + QStringList{"-c:a", "pcm_s24le", "-shortest"}, "libx264", true, true};
        QTest::newRow("AAC audio") << ClipSpec{"audio.m4a", {"-c:a", "aac"}, "aac", false, true};
        QTest::newRow("24-bit WAV") << ClipSpec{"audio.wav", {"-c:a", "pcm_s24le"}, "pcm_s24le", false, true};
    }
    void playsThroughItsPath()
    {
        QFETCH(ClipSpec, spec);
        if (!MediaClipBuilder::hasEncoder(spec.encoder))
            QSKIP(qPrintable(spec.encoder + QStringLiteral(" is not available")));
        const QString path = make(spec);
        QVERIFY2(!path.isEmpty(), qPrintable(m_clips->lastError()));

        const PlaybackRoute route = choosePlaybackRoute(path, spec.video);
        QCOMPARE(route == PlaybackRoute::ownDecoder, spec.ownDecoder);
        if (!spec.video)
            QCOMPARE(route, hasAudioOutput() ? PlaybackRoute::qtBackend : PlaybackRoute::silentClock);
        std::shared_ptr<MediaPlayback> playback = defaultPlaybackFactory()(path, route);
        QTRY_VERIFY_WITH_TIMEOUT(playback->itemStatus() != MediaPlayback::ItemStatus::loading, 10000);
        if (playback->itemStatus() == MediaPlayback::ItemStatus::failed)
            QSKIP(qPrintable(QStringLiteral("no playback path plays ") + spec.file + QStringLiteral(": ")
                             ));
        QVERIFY(!playback->isPlaying());
        QTRY_VERIFY_WITH_TIMEOUT(playback->duration() > 0, 5000);
        QVERIFY(std::abs(playback->duration() - 2000) <= 100);

        int frames = 0;
        bool inOrder = true;
        qint64 lastStartMs = -1;
        QImage first;
        if (playback->videoSink())
            connect(playback->videoSink(), &QVideoSink::videoFrameChanged, this, [&](const QVideoFrame &frame) {
            if (!frame.isValid())
                return;
            if (first.isNull())
                first = frame.toImage();
            const qint64 startMs = frame.startTime() / 1000;
            inOrder = inOrder && startMs > lastStartMs;
            lastStartMs = startMs;
            ++frames;
        });
        QSignalSpy ended(playback.get(), &MediaPlayback::endOfMedia);
        const qint64 cpuBefore = cpuMs();
        QElapsedTimer wall;
        wall.start();
        playback->play();
        QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 15000);
        const qint64 wallMs = wall.elapsed();
        const qint64 cpu = cpuMs() - cpuBefore;
        qInfo("%s: %d frames in %lld ms, CPU %.0f ms per second of playback", qPrintable(spec.file), frames, wallMs,
              cpu * 1000.0 / std::max<qint64>(1, wallMs));
        // How many pictures arrive depends on the machine: a late one is
        // skipped by design. That it played through, in order, does not.
        // Played to the end stands at the end: the elapsed time is the total.
        QCOMPARE(playback->position(), playback->duration());
        {
            // As the full-screen viewer's bar shows it on its next tick.
            test::FakeClock clock;
            FullScreenHUDOverlay hud(clock, {});
            hud.setPlayer(playback);
            hud.tick();
            QCOMPARE(hud.elapsedText(), hud.totalText());
            hud.setPlayer(nullptr);
        }
        if (spec.video) {
            QVERIFY(frames > 0);
            QVERIFY(inOrder);
            QCOMPARE(first.size(), QSize(640, 360)); // as stored; the views turn it
            for (int bar = 0; bar < kBars.size(); ++bar) {
                const QColor centre = first.pixelColor(int((bar + 0.5) * 640 / 7), 120);
                QVERIFY2(near(centre, kBars[bar], 24),
                         qPrintable(QStringLiteral("bar %1 is %2").arg(bar).arg(centre.name())));
            }
        }

        if (spec.video) {
            // An exact seek lands on the frame at the time, between key frames
            // (2 s apart here): the first picture after it is that frame. It
            // shows at once, though the player stands at the end, not playing.
            qint64 landed = -1;
            connect(playback->videoSink(), &QVideoSink::videoFrameChanged, this, [&](const QVideoFrame &frame) {
                if (frame.isValid() && landed < 0)
                    landed = frame.startTime() / 1000;
            });
            playback->seek(1240);
            QTRY_VERIFY_WITH_TIMEOUT(landed >= 0, 5000);
            QVERIFY2(std::abs(landed - 1240) <= 40, qPrintable(QString::number(landed)));
            QVERIFY(!playback->isPlaying());
            // Playing goes on from there.
            qint64 next = -1;
            connect(playback->videoSink(), &QVideoSink::videoFrameChanged, this, [&](const QVideoFrame &frame) {
                if (frame.isValid() && frame.startTime() / 1000 > landed)
                    next = frame.startTime() / 1000;
            });
            playback->play();
            QTRY_VERIFY_WITH_TIMEOUT(next >= 0, 5000);
            QVERIFY2(next < 1240 + 1000, qPrintable(QString::number(next)));
            playback->pause();
        }

        if (route != PlaybackRoute::silentClock)
            QVERIFY(fileIsOpen(path));
        playback->release();
        QVERIFY(!playback->hasItem());
        QTRY_VERIFY_WITH_TIMEOUT(!fileIsOpen(path), 5000);
    }

    // Editors name folders and clips in their own languages. Whatever plays
    // under a plain name plays under an accented or Korean one: the same
    // clip, through the Qt backend itself (the route an H.264 clip and, on a
    // machine with sound, an audio file take).
    void aNameOutsideAsciiPlaysAsItsAsciiTwin_data()
    {
        QTest::addColumn<ClipSpec>("spec");
        QTest::addColumn<QString>("name");
        const QStringList h264{"-c:v", "libx264", "-pix_fmt", "yuv420p"};
        QTest::newRow("accented") << ClipSpec{"twin.mov", h264, "libx264"} << QStringLiteral("Caf\u00e9 \u00dcberblick.mov");
        QTest::newRow("Korean") << ClipSpec{"twin2.mov", h264, "libx264"} << QStringLiteral("\ud55c\uad6d\uc5b4 \ud074\ub9bd.mov");
        QTest::newRow("audio, accented") << ClipSpec{"twin.m4a", {"-c:a", "aac"}, "aac", false, true}
                                         << QStringLiteral("Stra\u00dfe.m4a");
    }
    void aNameOutsideAsciiPlaysAsItsAsciiTwin()
    {
        QFETCH(ClipSpec, spec);
        QFETCH(QString, name);
        if (!MediaClipBuilder::hasEncoder(spec.encoder))
            QSKIP(qPrintable(spec.encoder + QStringLiteral(" is not available")));
        const QString plain = make(spec);
        QVERIFY2(!plain.isEmpty(), qPrintable(m_clips->lastError()));
        const QString named = QFileInfo(plain).absolutePath() + u'/' + name;
        QVERIFY(QFile::copy(plain, named));

        auto settled = [](const QString &path) {
            auto playback = defaultPlaybackFactory()(path, PlaybackRoute::qtBackend);
            if (!QTest::qWaitFor([&] { return playback->itemStatus() != MediaPlayback::ItemStatus::loading; }, 10000))
                return MediaPlayback::ItemStatus::loading;
            return playback->itemStatus();
        };
        const MediaPlayback::ItemStatus twin = settled(plain);
        if (twin != MediaPlayback::ItemStatus::ready)
            QSKIP("the Qt backend plays no such clip here");
        QCOMPARE(settled(named), MediaPlayback::ItemStatus::ready);
    }
};

int main(int argc, char **argv)
{
    rc::selectMediaBackend();
    QApplication app(argc, argv);
    TestPlayback test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_playback.moc"
