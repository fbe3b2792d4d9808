// The sound of the clips our own decoding plays (ProRes and DNxHR with PCM
// or AAC): samples reach the output, at the time the pictures are at, and
// mute, pause and seek reach it too. The output is a fake that takes samples
// when the test says, so no sound card is needed; waits are for markers.
#include "preview/DecodedPlayback.h"
#include "support/media/MediaClipBuilder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QVideoFrame>
#include <QVideoSink>
#include <QtTest>

#include <cmath>

using namespace rc;
using rc::test::MediaClipBuilder;

namespace {

struct FakeSoundPort final : SoundPort {
    struct Log {
        int starts = 0;
        int stops = 0;
        PcmFormat format;
        float volume = -1;
        PcmQueue *queue = nullptr;
        QByteArray taken;
    };
    explicit FakeSoundPort(std::shared_ptr<Log> log) : log(std::move(log)) {}

    bool start(const PcmFormat &format, PcmQueue *queue) override
    {
        ++log->starts;
        log->format = format;
        log->queue = queue;
        log->taken.clear();
        return true;
    }
    void stop() override
    {
        ++log->stops;
        log->queue = nullptr;
    }
    void setVolume(float volume) override { log->volume = volume; }
    qint64 latencyMs() const override { return 0; }

    std::shared_ptr<Log> log;
};

// Takes `ms` of sound from the queue the output was started on, as its
// device would; how much it got.
qint64 take(FakeSoundPort::Log &log, qint64 ms)
{
    if (!log.queue || !log.format.isValid())
        return 0;
    QByteArray chunk(qsizetype(ms * log.format.sampleRate / 1000 * log.format.bytesPerFrame()), Qt::Uninitialized);
    const qint64 got = log.queue->read(chunk.data(), chunk.size());
    log.taken.append(chunk.constData(), got);
    return got;
}

// Takes `stepMs` at a time until `done` holds (at most 10 s); QTRY would
// take again each time it evaluates its condition.
template<typename Done>
bool takeUntil(FakeSoundPort::Log &log, qint64 stepMs, Done done)
{
    return QTest::qWaitFor([&] { return take(log, stepMs), done(); }, 10000);
}

// Sign changes of the first channel per second.
double crossingsPerSecond(const QByteArray &pcm, const PcmFormat &format)
{
    const auto *samples = reinterpret_cast<const qint16 *>(pcm.constData());
    const qsizetype frames = pcm.size() / format.bytesPerFrame();
    int crossings = 0;
    for (qsizetype i = 1; i < frames; ++i)
        if ((samples[(i - 1) * format.channels] < 0) != (samples[i * format.channels] < 0))
            ++crossings;
    return frames ? crossings * double(format.sampleRate) / double(frames) : 0;
}

int peak(const QByteArray &pcm)
{
    const auto *samples = reinterpret_cast<const qint16 *>(pcm.constData());
    int top = 0;
    for (qsizetype i = 0; i < pcm.size() / 2; ++i)
        top = std::max(top, std::abs(int(samples[i])));
    return top;
}

} // namespace

class TestDecodedSound : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<MediaClipBuilder> m_clips;

    // A 2 s ProRes clip of bars with a 440 Hz tone in `audioCodec`; none
    // for an empty codec.
    QString clip(const QString &name, const QStringList &audio)
    {
        QStringList args{"-f", "lavfi", "-i", "smptebars=s=320x180:r=25:d=2"};
        if (!audio.isEmpty())
            args << "-f" << "lavfi" << "-i" << "sine=frequency=440:sample_rate=48000:duration=2";
        args << "-c:v" << "prores_ks" << "-profile:v" << "3" << "-pix_fmt" << "yuv422p10le" << audio;
        return m_clips->run(name, args);
    }

    std::shared_ptr<FakeSoundPort::Log> m_log;
    SoundPortFactory fakePort()
    {
        m_log = std::make_shared<FakeSoundPort::Log>();
        auto log = m_log;
        return [log] { return std::make_unique<FakeSoundPort>(log); };
    }

private slots:
    void initTestCase()
    {
        if (!MediaClipBuilder::ffmpegAvailable() || !MediaClipBuilder::hasEncoder("prores_ks"))
            QSKIP("ffmpeg with prores_ks is not installed");
        m_clips = std::make_unique<MediaClipBuilder>(m_dir.path());
    }

    void toneReachesTheOutput_data()
    {
        QTest::addColumn<QStringList>("audio");
        QTest::addColumn<int>("channels");
        QTest::newRow("16-bit PCM, stereo") << QStringList{"-c:a", "pcm_s16le", "-ac", "2"} << 2;
        QTest::newRow("24-bit PCM, mono") << QStringList{"-c:a", "pcm_s24le", "-ac", "1"} << 1;
        QTest::newRow("AAC, stereo") << QStringList{"-c:a", "aac", "-ac", "2"} << 2;
        QTest::newRow("24-bit PCM, 5.1 mixed to two") << QStringList{"-c:a", "pcm_s24le", "-ac", "6"} << 2;
    }
    void toneReachesTheOutput()
    {
        QFETCH(QStringList, audio);
        QFETCH(int, channels);
        const QString path = clip(QStringLiteral("tone-%1.mov").arg(QTest::currentDataTag()).replace(u' ', u'_'), audio);
        QVERIFY2(!path.isEmpty(), qPrintable(m_clips->lastError()));
        DecodedPlayback playback(path, fakePort());
        QTRY_VERIFY_WITH_TIMEOUT(playback.soundFormat().isValid(), 10000);
        QCOMPARE(playback.soundFormat().sampleRate, 48000);
        QCOMPARE(playback.soundFormat().channels, channels);
        // Paused, nothing is sent.
        QCOMPARE(m_log->starts, 0);

        playback.play();
        QCOMPARE(m_log->starts, 1);
        QCOMPARE(m_log->format.channels, channels);
        // Half a second of the tone, taken as a device would.
        const qint64 wanted = qint64(48000) / 2 * 2 * channels;
        QVERIFY(takeUntil(*m_log, 100, [&] { return m_log->taken.size() >= wanted; }));
        QVERIFY(peak(m_log->taken) > 1000);
        QVERIFY2(std::abs(crossingsPerSecond(m_log->taken, m_log->format) - 880) < 20,
                 qPrintable(QString::number(crossingsPerSecond(m_log->taken, m_log->format))));
        const auto heard = m_log->queue->heardMs(0);
        QVERIFY(heard);
        QVERIFY(*heard >= 500);
    }

    void muteAndVolumeReachTheOutput()
    {
        const QString path = clip("volume.mov", {"-c:a", "pcm_s16le"});
        DecodedPlayback playback(path, fakePort());
        QTRY_VERIFY_WITH_TIMEOUT(playback.soundFormat().isValid(), 10000);
        // A volume set while paused is the one the output starts with.
        playback.setVolume(0.25f);
        playback.play();
        QCOMPARE(m_log->volume, 0.25f);
        playback.setVolume(0.0f); // mute
        QCOMPARE(m_log->volume, 0.0f);
        playback.setVolume(1.5f);
        QCOMPARE(m_log->volume, 1.0f);
    }

    void pauseAndSeekFlushTheOutput()
    {
        const QString path = clip("seek.mov", {"-c:a", "pcm_s16le"});
        DecodedPlayback playback(path, fakePort());
        QTRY_VERIFY_WITH_TIMEOUT(playback.soundFormat().isValid(), 10000);
        playback.play();
        QVERIFY(takeUntil(*m_log, 100, [&] { return m_log->queue->heardMs(0).value_or(0) >= 400; }));

        // A seek while playing drops what the output held and goes on from
        // the sample at the time.
        const int stopsBefore = m_log->stops;
        playback.seek(1500);
        QVERIFY(m_log->stops > stopsBefore);
        QCOMPARE(m_log->starts, 2);
        QVERIFY(m_log->taken.isEmpty());
        QVERIFY(takeUntil(*m_log, 100, [&] { return !m_log->taken.isEmpty(); }));
        QCOMPARE(*m_log->queue->heardMs(0, PcmQueue::SteadyClock::time_point()), 1600);

        // Paused: the output stops and the queue is empty, so nothing more
        // is heard; playing again starts at the paused picture's time.
        playback.pause();
        QVERIFY(!m_log->queue);
        const qint64 pausedAt = playback.position();
        playback.play();
        QCOMPARE(m_log->starts, 3);
        QVERIFY(takeUntil(*m_log, 10, [&] { return !m_log->taken.isEmpty(); }));
        QCOMPARE(*m_log->queue->heardMs(0, PcmQueue::SteadyClock::time_point()), pausedAt + 10);

        // A seek while paused sends nothing.
        playback.pause();
        playback.seek(200);
        QCOMPARE(m_log->starts, 3);

        playback.release();
        QVERIFY(!m_log->queue);
    }

    void picturesFollowTheSound()
    {
        const QString path = clip("follow.mov", {"-c:a", "pcm_s16le"});
        DecodedPlayback playback(path, fakePort());
        QTRY_VERIFY_WITH_TIMEOUT(playback.soundFormat().isValid(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(playback.itemStatus(), MediaPlayback::ItemStatus::ready, 10000);
        qint64 lastShown = -1;
        connect(playback.videoSink(), &QVideoSink::videoFrameChanged, this, [&](const QVideoFrame &frame) {
            if (frame.isValid())
                lastShown = frame.startTime() / 1000;
        });
        QElapsedTimer wall;
        wall.start();
        playback.play();
        // The device takes 1.5 s of sound at once: the pictures are at that
        // time long before 1.5 s of the steady clock have passed.
        QVERIFY(takeUntil(*m_log, 300, [&] { return m_log->queue->heardMs(0).value_or(0) >= 1500; }));
        QTRY_VERIFY_WITH_TIMEOUT(lastShown >= 1440, 10000);
        QVERIFY2(wall.elapsed() < 1440, qPrintable(QString::number(wall.elapsed())));
    }

    void clipWithoutSoundSendsNothing()
    {
        const QString path = clip("silent.mov", {});
        DecodedPlayback playback(path, fakePort());
        QSignalSpy ended(&playback, &MediaPlayback::endOfMedia);
        QTRY_COMPARE_WITH_TIMEOUT(playback.itemStatus(), MediaPlayback::ItemStatus::ready, 10000);
        playback.play();
        QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 15000);
        QCOMPARE(m_log->starts, 0);
        QVERIFY(!playback.soundFormat().isValid());
    }

    void theEndStopsTheOutput()
    {
        const QString path = clip("end.mov", {"-c:a", "pcm_s16le"});
        DecodedPlayback playback(path, fakePort());
        QSignalSpy ended(&playback, &MediaPlayback::endOfMedia);
        QTRY_VERIFY_WITH_TIMEOUT(playback.soundFormat().isValid(), 10000);
        playback.seek(1800);
        playback.play();
        QVERIFY(takeUntil(*m_log, 50, [&] { return !ended.isEmpty(); }));
        QVERIFY(!playback.isPlaying());
        QVERIFY(!m_log->queue);
    }
};

int main(int argc, char **argv)
{
    rc::selectMediaBackend();
    QApplication app(argc, argv);
    TestDecodedSound test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_decodedsound.moc"
