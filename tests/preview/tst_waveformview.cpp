#include "FakePlayback.h"

#include "metadata/WaveformCacheStore.h"
#include "preview/AudioWaveformView.h"
#include "support/FakeClock.h"
#include "support/TestEnvironment.h"

#include <QtTest>

using namespace rc;
using namespace std::chrono_literals;
using rc::test::FakeClock;
using rc::test::FakePlayback;

class TestWaveformView : public QObject
{
    Q_OBJECT

private slots:
    void geometry()
    {
        // One bucket of level 0 in 300 x 100: a 1-point strip along the bottom.
        WaveformGeometry g = waveformGeometry({0.0f}, 300, 100, 0, 0);
        QCOMPARE(g.base, QPolygonF({{0, 100}, {0, 99}, {300, 99}, {300, 100}}));
        QVERIFY(g.played.isEmpty());
        QVERIFY(!g.playheadX);

        // Nothing at all without peaks, not even the playhead.
        g = waveformGeometry({}, 300, 100, 5, 10);
        QVERIFY(g.base.isEmpty() && !g.playheadX);

        // Length unknown: progress 0, no played part, no playhead.
        g = waveformGeometry({0.5f, 0.5f}, 300, 100, 5, 0);
        QVERIFY(g.played.isEmpty() && !g.playheadX);

        // At the end the whole figure is played and the playhead is gone.
        g = waveformGeometry({0.5f, 0.5f}, 300, 100, 10, 10);
        QCOMPARE(g.played, g.base);
        QVERIFY(!g.playheadX);
    }

    // 600 buckets: 300.24 rounds to 300 played buckets, 300.54 to 301.
    void playedBuckets_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<int>("buckets");
        QTest::newRow("0.5004") << 0.5004 << 300;
        QTest::newRow("0.5009") << 0.5009 << 301;
    }
    void playedBuckets()
    {
        QFETCH(double, progress);
        QFETCH(int, buckets);
        const QList<float> peaks(600, 0.5f);
        const WaveformGeometry g = waveformGeometry(peaks, 600, 100, progress * 100, 100);
        // Start, one point per bucket, the closing edge's two points.
        QCOMPARE(g.played.size(), buckets + 3);
        QCOMPARE(g.played.last().x(), double(buckets));
        QVERIFY(qFuzzyCompare(*g.playheadX, 600 * progress));
    }

    void taps_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("duration");
        QTest::addColumn<std::optional<double>>("seconds");
        QTest::newRow("left of the area") << -5.0 << 10.0 << std::optional<double>(0);
        QTest::newRow("beyond the right edge") << 350.0 << 10.0 << std::optional<double>(10);
        QTest::newRow("the middle") << 150.0 << 10.0 << std::optional<double>(5);
        QTest::newRow("length unknown") << 150.0 << 0.0 << std::optional<double>();
    }
    void taps()
    {
        QFETCH(double, x);
        QFETCH(double, duration);
        QTEST(waveformTapSeconds(x, 300, duration), "seconds");
    }

    // The playhead follows the player on the
    // 0.05 s tick; pressing play at the end starts again from zero.
    void followsThePlayer()
    {
        test::TestEnvironment env;
        FakeClock clock;
        std::atomic<int> extractions{0};
        WaveformCacheStore store({.folder = env.root() + "/w",
                                  .extractor = [&](const QString &, qint64, const CancellationToken &) {
                                      ++extractions;
                                      return std::optional(WaveformData{{0.2f, 0.8f}, 10, 3});
                                  }});
        FCPMediaFile file;
        file.url = test::TestEnvironment::writeFile(env.root() + "/a.wav", 10);
        file.mediaType = MediaKind::audio;
        PreviewServices services;
        services.clock = &clock;
        services.waveforms = &store;
        AudioWaveformView view(services);
        view.setShowsControls(true);
        auto player = std::make_shared<FakePlayback>(file.url);
        view.setPlayer(player);
        view.setFile(file);
        view.resize(300, 130);
        view.show();
        // Nothing stored: the full load waits for the ready player and 0.8 s.
        QTRY_VERIFY(view.isWaitingForPlayer());
        clock.advance(700ms);
        QCOMPARE(extractions.load(), 0);
        clock.advance(150ms);
        QTRY_COMPARE(view.peaks().size(), 2);
        QCOMPARE(view.duration(), 10.0);
        QVERIFY(!view.isLoading());
        player->positionMs = 2500;
        clock.advance(50ms);
        QCOMPARE(view.currentTime(), 2.5);
        player->finish();
        QCOMPARE(view.currentTime(), 10.0);
        view.togglePlayPause();
        QCOMPARE(player->seeks, QList<qint64>{0});
        QVERIFY(player->isPlaying());
        QCOMPARE(view.currentTime(), 0.0);
    }
};

Q_DECLARE_METATYPE(std::optional<double>)
QTEST_MAIN(TestWaveformView)
#include "tst_waveformview.moc"
