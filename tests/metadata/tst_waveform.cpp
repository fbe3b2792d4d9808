#include "metadata/WaveformExtractor.h"
#include "metadata/WaveformPeaks.h"

#include "support/media/MediaClipBuilder.h"
#include "support/media/WaveFileWriter.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace rc;
using rc::test::MediaClipBuilder;

class TestWaveform : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    static QList<int16_t> silence(qsizetype n) { return QList<int16_t>(n, 0); }

private slots:
    void buckets_data()
    {
        QTest::addColumn<double>("duration");
        QTest::addColumn<qint64>("wanted");
        QTest::addColumn<qint64>("count"); // -1: no waveform
        QTest::addColumn<qint64>("size");
        QTest::newRow("one second") << 1.0 << 600ll << 600ll << 18ll;
        QTest::newRow("shorter than 600 samples") << 0.01 << 600ll << 110ll << 1ll;
        QTest::newRow("exactly 600 samples") << 600 / 11025.0 << 600ll << 600ll << 1ll;
        QTest::newRow("one sample fewer") << 599 / 11025.0 << 600ll << 599ll << 1ll;
        QTest::newRow("none wanted: one value") << 1.0 << 0ll << 1ll << 11025ll;
        QTest::newRow("fewer than none wanted") << 1.0 << -3ll << 1ll << 11025ll;
        QTest::newRow("one hour") << 3600.0 << 600ll << 600ll << 66150ll;
        QTest::newRow("tiny duration still one sample") << 1e-9 << 600ll << 1ll << 1ll;
        QTest::newRow("zero") << 0.0 << 600ll << -1ll << 0ll;
        QTest::newRow("negative") << -1.0 << 600ll << -1ll << 0ll;
        QTest::newRow("not a number") << qQNaN() << 600ll << -1ll << 0ll;
        QTest::newRow("infinite") << qInf() << 600ll << -1ll << 0ll;
        QTest::newRow("too long for 64 bits") << 1e16 << 600ll << -1ll << 0ll;
    }
    void buckets()
    {
        QFETCH(double, duration);
        QFETCH(qint64, wanted);
        QFETCH(qint64, count);
        QFETCH(qint64, size);
        const auto peaks = WaveformPeaks::forDuration(duration, wanted);
        QCOMPARE(peaks.has_value(), count >= 0);
        if (!peaks)
            return;
        QCOMPARE(peaks->bucketCount(), count);
        QCOMPARE(peaks->bucketSize(), size);
    }

    void peakValues_data()
    {
        QTest::addColumn<int>("peak");
        QTest::addColumn<float>("value");
        QTest::addColumn<float>("tolerance");
        QTest::newRow("silence") << 0 << 0.0f << 0.0f;
        QTest::newRow("just below -40 dBFS") << 327 << 0.0f << 0.0f;
        QTest::newRow("just above -40 dBFS") << 328 << 0.00021f << 0.00001f;
        QTest::newRow("-30 dBFS") << 1036 << 0.25f << 0.001f;
        QTest::newRow("-20 dBFS") << 3277 << 0.5f << 0.001f;
        QTest::newRow("-6 dBFS") << 16384 << 0.849f << 0.001f;
        QTest::newRow("largest positive sample") << 32767 << 0.9999934f << 0.0000005f;
        QTest::newRow("magnitude of the smallest sample") << 32768 << 1.0f << 0.0f;
    }
    void peakValues()
    {
        QFETCH(int, peak);
        QFETCH(float, value);
        QFETCH(float, tolerance);
        const float got = WaveformPeaks::valueOfPeak(peak);
        QVERIFY2(std::abs(got - value) <= tolerance, qPrintable(QString::number(got, 'g', 9)));
    }

    // The last bucket takes every sample left, whatever the decoded length.
    void lastBucketTakesTheRest_data()
    {
        QTest::addColumn<qsizetype>("decoded");
        QTest::addColumn<qsizetype>("loudAt");
        QTest::addColumn<qsizetype>("values");
        QTest::addColumn<qsizetype>("loudValue");
        QTest::newRow("last sample of bucket 598") << qsizetype(11025) << qsizetype(10781) << qsizetype(600) << qsizetype(598);
        QTest::newRow("first sample of the last bucket") << qsizetype(11025) << qsizetype(10782) << qsizetype(600) << qsizetype(599);
        QTest::newRow("last sample of the file") << qsizetype(11025) << qsizetype(11024) << qsizetype(600) << qsizetype(599);
        QTest::newRow("longer audio than stated") << qsizetype(20000) << qsizetype(19999) << qsizetype(600) << qsizetype(599);
        QTest::newRow("shorter audio than stated") << qsizetype(1800) << qsizetype(1799) << qsizetype(100) << qsizetype(99);
    }
    void lastBucketTakesTheRest()
    {
        QFETCH(qsizetype, decoded);
        QFETCH(qsizetype, loudAt);
        QFETCH(qsizetype, values);
        QFETCH(qsizetype, loudValue);
        auto peaks = WaveformPeaks::forDuration(1.0, 600);
        QList<int16_t> samples = silence(decoded);
        samples[loudAt] = -32768;
        peaks->add(samples.constData(), size_t(samples.size()));
        const QList<float> out = peaks->finish();
        QCOMPARE(out.size(), values);
        for (qsizetype i = 0; i < out.size(); ++i)
            QCOMPARE(out[i], i == loudValue ? 1.0f : 0.0f);
    }

    // Chunks of any size give the values of one whole block.
    void chunkingChangesNothing()
    {
        QList<int16_t> samples(30000);
        QRandomGenerator random(7);
        for (int16_t &s : samples)
            s = int16_t(random.bounded(-32768, 32768));
        auto whole = WaveformPeaks::forDuration(2.0, 600);
        whole->add(samples.constData(), size_t(samples.size()));
        const QList<float> expected = whole->finish();
        for (const size_t chunk : {size_t(1), size_t(7), size_t(36), size_t(4096)}) {
            auto pieces = WaveformPeaks::forDuration(2.0, 600);
            for (size_t at = 0; at < size_t(samples.size()); at += chunk)
                pieces->add(samples.constData() + at, std::min(chunk, size_t(samples.size()) - at));
            QCOMPARE(pieces->finish(), expected);
        }
    }

    // A mono 11025 Hz file reaches the loop sample for sample.
    void exactPeaksOfAWaveFile()
    {
        QList<int16_t> samples = silence(11025);
        QList<int> bucketPeaks(600);
        for (int b = 0; b < 600; ++b) {
            const int first = b * 18, count = b < 599 ? 18 : 11025 - 10782;
            const int peak = (b * 55) % 32768;
            // Alternate the sign: the loop takes magnitudes.
            samples[first + (b % count)] = int16_t(b % 2 ? -peak : peak);
            bucketPeaks[b] = peak;
        }
        samples[11024] = -32768; // the very last sample belongs to the last bucket
        bucketPeaks[599] = 32768;
        const QString path = m_dir.path() + QStringLiteral("/exact.wav");
        QVERIFY(rc::test::writeWaveFile(path, samples, 11025, 1));
        const auto waveform = extractWaveform(path, 600, CancellationToken::none());
        QVERIFY(waveform);
        QCOMPARE(waveform->version, 3);
        QCOMPARE(waveform->duration, 1.0);
        QCOMPARE(waveform->peaks.size(), 600);
        for (int b = 0; b < 600; ++b)
            QCOMPARE(waveform->peaks[b], WaveformPeaks::valueOfPeak(bucketPeaks[b]));
    }

    void stereoSilenceIsStillAWaveform()
    {
        const QString path = m_dir.path() + QStringLiteral("/silent.wav");
        QVERIFY(rc::test::writeWaveFile(path, silence(48000 * 2), 48000, 2));
        const auto waveform = extractWaveform(path, 600, CancellationToken::none());
        QVERIFY(waveform);
        QCOMPARE(waveform->peaks.size(), 600);
        QVERIFY(std::all_of(waveform->peaks.cbegin(), waveform->peaks.cend(), [](float v) { return v == 0.0f; }));
    }

    void stereoIsMixedDown()
    {
        // A full-scale square on both channels stays full scale in the mono
        // mix; on one channel only it drops by half (-6 dBFS).
        for (const bool bothChannels : {true, false}) {
            QList<int16_t> samples;
            for (int i = 0; i < 48000; ++i) {
                const int16_t v = (i / 100) % 2 ? 30000 : -30000;
                samples << v << (bothChannels ? v : int16_t(0));
            }
            const QString path = m_dir.path() + QStringLiteral("/square.wav");
            QVERIFY(rc::test::writeWaveFile(path, samples, 48000, 2));
            const auto waveform = extractWaveform(path, 600, CancellationToken::none());
            QVERIFY(waveform);
            const float middle = waveform->peaks[300];
            const float expected = WaveformPeaks::valueOfPeak(bothChannels ? 30000 : 15000);
            QVERIFY2(std::abs(middle - expected) < 0.02f, qPrintable(QString::number(middle)));
        }
    }

    void encodedAudioOfAMovie()
    {
        if (!MediaClipBuilder::hasEncoder(QStringLiteral("aac")) || !MediaClipBuilder::hasEncoder(QStringLiteral("libx264")))
            QSKIP("aac or libx264 is not available");
        MediaClipBuilder clips(m_dir.path());
        const QString withSound = clips.video(QStringLiteral("sound.mov"), {.seconds = 2, .audioCodec = QStringLiteral("aac")});
        QVERIFY(!withSound.isEmpty());
        const auto waveform = extractWaveform(withSound, 600, CancellationToken::none());
        QVERIFY(waveform);
        QCOMPARE(waveform->peaks.size(), 600);
        QVERIFY(qAbs(waveform->duration - 2.0) < 0.1);
        // The sine (1/8 of full scale) is spread over both channels 3 dB down:
        // about -21 dBFS.
        QVERIFY2(std::abs(waveform->peaks[300] - 0.475f) < 0.02f, qPrintable(QString::number(waveform->peaks[300])));

        const QString silent = clips.video(QStringLiteral("mute.mov"), {.seconds = 0.5});
        QVERIFY(!silent.isEmpty());
        QCOMPARE(extractWaveform(silent, 600, CancellationToken::none()), std::nullopt);
    }

    void nothingWhenCancelledOrMissing()
    {
        const QString path = m_dir.path() + QStringLiteral("/cancel.wav");
        QVERIFY(rc::test::writeWaveFile(path, silence(11025), 11025, 1));
        CancellationToken token;
        token.cancel();
        QCOMPARE(extractWaveform(path, 600, token), std::nullopt);
        QCOMPARE(extractWaveform(m_dir.path() + QStringLiteral("/none.wav"), 600, CancellationToken::none()), std::nullopt);
    }

    void emptyDataChunkHasNoDuration()
    {
        const QString path = m_dir.path() + QStringLiteral("/empty.wav");
        QVERIFY(rc::test::writeWaveFile(path, {}, 11025, 1));
        QCOMPARE(extractWaveform(path, 600, CancellationToken::none()), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestWaveform)
#include "tst_waveform.moc"
