#include "core/Localizable.h"
#include "preview/PreviewFormatting.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <optional>

using namespace rc;

Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestFormatting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setLocalizationLanguage(QLocale::English); }

    // The HUD and waveform pad their minutes; the metadata sections do not.
    void times_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("duration");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("zero") << 0.0 << "00:00" << "0:00";
        QTest::newRow("59.9 truncates") << 59.9 << "00:59" << "0:59";
        QTest::newRow("61") << 61.0 << "01:01" << "1:01";
        QTest::newRow("75.9") << 75.9 << "01:15" << "1:15";
        QTest::newRow("3599") << 3599.0 << "59:59" << "59:59";
        QTest::newRow("3599.9") << 3599.9 << "59:59" << "59:59";
        QTest::newRow("an hour") << 3600.0 << "1:00:00" << "1:00:00";
        QTest::newRow("3725.4") << 3725.4 << "1:02:05" << "1:02:05";
        QTest::newRow("ten hours") << 36000.0 << "10:00:00" << "10:00:00";
        QTest::newRow("negative") << -1.0 << "00:00" << "00:00";
        QTest::newRow("infinite") << inf << "00:00" << "00:00";
        QTest::newRow("not a number") << nan << "00:00" << "00:00";
        QTest::newRow("beyond whole seconds") << 1e300 << "00:00" << "00:00";
    }
    void times()
    {
        QFETCH(double, seconds);
        QTEST(formatTime(seconds), "time");
        QTEST(formatDuration(seconds), "duration");
    }

    void atEnd_data()
    {
        QTest::addColumn<double>("current");
        QTest::addColumn<double>("duration");
        QTest::addColumn<bool>("atEnd");
        QTest::newRow("100 s item, 2 s before the end") << 98.0 << 100.0 << true;
        QTest::newRow("100 s item, 2.01 s before the end") << 97.99 << 100.0 << false;
        QTest::newRow("1 s item, 0.05 s before the end") << 0.95 << 1.0 << true;
        QTest::newRow("1 s item, 0.06 s before the end") << 0.94 << 1.0 << false;
        QTest::newRow("unknown duration") << 5.0 << 0.0 << false;
        QTest::newRow("infinite duration") << 5.0 << std::numeric_limits<double>::infinity() << false;
        QTest::newRow("time not a number") << std::numeric_limits<double>::quiet_NaN() << 10.0 << false;
    }
    void atEnd()
    {
        QFETCH(double, current);
        QFETCH(double, duration);
        QTEST(isAtEnd(current, duration), "atEnd");
    }

    void rates_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("bitRate");
        QTest::addColumn<QString>("sampleRate");
        QTest::newRow("0") << qint64(0) << "0 Kbps" << "0 Hz";
        QTest::newRow("999") << qint64(999) << "1 Kbps" << "999 Hz";
        QTest::newRow("1000") << qint64(1000) << "1 Kbps" << "1.0 kHz";
        QTest::newRow("44100") << qint64(44100) << "44 Kbps" << "44.1 kHz";
        QTest::newRow("128000") << qint64(128000) << "128 Kbps" << "128.0 kHz";
        QTest::newRow("999999") << qint64(999999) << "1000 Kbps" << "1000.0 kHz";
        QTest::newRow("1000000") << qint64(1000000) << "1.0 Mbps" << "1000.0 kHz";
    }
    void rates()
    {
        QFETCH(qint64, value);
        QTEST(formatBitRate(value), "bitRate");
        QTEST(formatSampleRate(value), "sampleRate");
    }

    void channels_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << qint64(1) << localized("mono");
        QTest::newRow("2") << qint64(2) << localized("stereo");
        QTest::newRow("4") << qint64(4) << "4 ch";
        QTest::newRow("6") << qint64(6) << "5.1";
        QTest::newRow("8") << qint64(8) << "7.1";
        QTest::newRow("0") << qint64(0) << "0 ch";
    }
    void channels()
    {
        QFETCH(qint64, count);
        QTEST(channelDescription(count), "text");
    }

    void exposure_data()
    {
        QTest::addColumn<std::optional<qint64>>("iso");
        QTest::addColumn<std::optional<double>>("fNumber");
        QTest::addColumn<std::optional<double>>("time");
        QTest::addColumn<std::optional<QString>>("text");
        const std::optional<qint64> noIso;
        const std::optional<double> none;
        QTest::newRow("all three") << std::optional<qint64>(100) << std::optional(2.8) << std::optional(0.004)
                                   << std::optional<QString>("ISO 100 \u00B7 f/2.8 \u00B7 1/250s");
        QTest::newRow("a third") << noIso << none << std::optional(0.3333) << std::optional<QString>("1/3s");
        QTest::newRow("half a second") << noIso << none << std::optional(0.5) << std::optional<QString>("1/2s");
        QTest::newRow("exactly one") << noIso << none << std::optional(1.0) << std::optional<QString>("1.0s");
        QTest::newRow("zero") << noIso << none << std::optional(0.0) << std::optional<QString>("0.0s");
        QTest::newRow("negative") << noIso << none << std::optional(-2.0) << std::optional<QString>("-2.0s");
        QTest::newRow("too short for whole numbers")
            << noIso << none << std::optional(1e-300) << std::optional<QString>("0.0s");
        QTest::newRow("none") << noIso << none << none << std::optional<QString>();
    }
    void exposure()
    {
        QFETCH(std::optional<qint64>, iso);
        QFETCH(std::optional<double>, fNumber);
        QFETCH(std::optional<double>, time);
        QTEST(exposureSummary(iso, fNumber, time), "text");
    }

    void camera_data()
    {
        QTest::addColumn<std::optional<QString>>("make");
        QTest::addColumn<std::optional<QString>>("model");
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<bool>("apple");
        using S = std::optional<QString>;
        QTest::newRow("model holds the make") << S("Canon") << S("Canon EOS R5") << S("Canon EOS R5") << false;
        QTest::newRow("model holds it in another case") << S("CANON") << S("Canon EOS R5") << S("Canon EOS R5")
                                                        << false;
        QTest::newRow("make and model") << S("SONY") << S("ILCE-7M4") << S("SONY ILCE-7M4") << false;
        QTest::newRow("Apple is not in the model") << S("Apple") << S("iPhone 15 Pro") << S("Apple iPhone 15 Pro")
                                                   << true;
        QTest::newRow("apple in lower case") << S("apple") << S() << S("apple") << true;
        QTest::newRow("Apple Inc. is not Apple") << S("Apple Inc.") << S() << S("Apple Inc.") << false;
        QTest::newRow("model alone") << S() << S("X-T5") << S("X-T5") << false;
        QTest::newRow("neither") << S() << S() << S() << false;
    }
    void camera()
    {
        QFETCH(std::optional<QString>, make);
        QFETCH(std::optional<QString>, model);
        QTEST(cameraDescription(make, model), "text");
        QTEST(isAppleMake(make), "apple");
    }

    void coordinates_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<QString>("text");
        QTest::newRow("south and east") << -33.8688 << 151.2093 << "33.8688\u00B0S, 151.2093\u00B0E";
        QTest::newRow("north and west") << 40.7128 << -74.006 << "40.7128\u00B0N, 74.0060\u00B0W";
        QTest::newRow("minus zero is north and east") << -0.0 << -0.0 << "0.0000\u00B0N, 0.0000\u00B0E";
    }
    void coordinates()
    {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QTEST(coordinateText(latitude, longitude), "text");
    }

    void speaker_data()
    {
        QTest::addColumn<float>("volume");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("muted at 0.5") << 0.5f << true << "speaker.slash.fill";
        QTest::newRow("volume 0") << 0.0f << false << "speaker.slash.fill";
        QTest::newRow("0.32") << 0.32f << false << "speaker.wave.1.fill";
        QTest::newRow("0.33") << 0.33f << false << "speaker.wave.2.fill";
        QTest::newRow("0.65") << 0.65f << false << "speaker.wave.2.fill";
        QTest::newRow("0.66") << 0.66f << false << "speaker.wave.3.fill";
        QTest::newRow("1") << 1.0f << false << "speaker.wave.3.fill";
    }
    void speaker()
    {
        QFETCH(float, volume);
        QFETCH(bool, muted);
        QTEST(speakerSymbol(volume, muted), "symbol");
    }

    void muteLogic()
    {
        VolumeState state;
        state.setFromSlider(0.5f);
        state.toggleMute();
        QVERIFY(state.muted);
        QCOMPARE(state.volume, 0.0f);
        QCOMPARE(state.playerVolume(), 0.0f);
        state.toggleMute();
        QCOMPARE(state.volume, 0.5f);
        QCOMPARE(state.playerVolume(), 0.5f);

        // Muting at 0 and unmuting gives full volume.
        state.setFromSlider(0.0f);
        state.toggleMute();
        state.toggleMute();
        QCOMPARE(state.volume, 1.0f);

        // The slider unmutes at its value.
        state.toggleMute();
        state.setFromSlider(0.3f);
        QVERIFY(!state.muted);
        QCOMPARE(state.playerVolume(), 0.3f);

        // A player's volume is taken over beyond 0.01 only; 0 reads as muted.
        state.syncFromPlayer(0.305f);
        QCOMPARE(state.volume, 0.3f);
        state.syncFromPlayer(0.8f);
        QCOMPARE(state.volume, 0.8f);
        state.syncFromPlayer(0.0f);
        QVERIFY(state.muted);
    }
};

QTEST_MAIN(TestFormatting)
#include "tst_formatting.moc"
