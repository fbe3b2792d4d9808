// Offscreen pictures of the preview, kept as test artefacts for a person to
// look at: the inline box after the first frame of a colour-bar clip, a
// waveform of known levels and the information panel's sections.
#include "core/Localizable.h"
#include "core/VolumeEventService.h"
#include "metadata/WaveformCacheStore.h"
#include "platform/MountMonitor.h"
#include "preview/AudioWaveformView.h"
#include "preview/MediaInfoPanel.h"
#include "preview/MediaPlayback.h"
#include "preview/PlayerViews.h"
#include "preview/VideoPlayerBox.h"
#include "support/FakeClock.h"
#include "support/FakeMountTable.h"
#include "support/TestEnvironment.h"
#include "support/media/MediaClipBuilder.h"
#include "storage/GlobalFileMetadataCache.h"
#include "metadata/ReverseGeocodingService.h"

#include <QApplication>
#include <QDir>
#include <QtTest>

using namespace rc;
using namespace std::chrono_literals;
using rc::test::FakeClock;
using rc::test::MediaClipBuilder;

namespace {

void keep(const QImage &image, const QString &name)
{
    QDir().mkpath(QStringLiteral(RC_ARTEFACT_DIR));
    image.save(QStringLiteral(RC_ARTEFACT_DIR) + u'/' + name);
}

bool near(const QColor &a, const QColor &b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class TestPreviewPictures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setLocalizationLanguage(QLocale::English); }

    void boxShowsTheFirstFrame_data()
    {
        QTest::addColumn<QStringList>("encode");
        QTest::addColumn<QString>("encoder");
        QTest::newRow("H.264 on the backend") << QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p"} << "libx264";
        QTest::newRow("ProRes on our decoder")
            << QStringList{"-c:v", "prores_ks", "-profile:v", "3", "-pix_fmt", "yuv422p10le"} << "prores_ks";
    }
    void boxShowsTheFirstFrame()
    {
        QFETCH(QStringList, encode);
        QFETCH(QString, encoder);
        if (!MediaClipBuilder::ffmpegAvailable() || !MediaClipBuilder::hasEncoder(encoder))
            QSKIP("ffmpeg or its encoder is missing");
        test::TestEnvironment env;
        MediaClipBuilder clips(env.root());
        const QString clip = clips.run(QStringLiteral("bars-%1.mov").arg(encoder),
                                       QStringList{"-f", "lavfi", "-i", "smptebars=s=640x360:r=25:d=1", "-colorspace",
                                                   "smpte170m", "-color_primaries", "smpte170m", "-color_trc",
                                                   "smpte170m"}
                                           + encode);
        QVERIFY2(!clip.isEmpty(), qPrintable(clips.lastError()));
        FakeClock clock;
        test::FakeMountTable table;
        platform::MountMonitor monitor(table, QString());
        VolumeEventService volumes(monitor);
        PreviewServices services;
        services.clock = &clock;
        services.volumes = &volumes;
        VideoPlayerBox box(services);
        box.resize(640, 360);
        box.show();
        FCPMediaFile file;
        file.id = QUuid::createUuid();
        file.url = clip;
        file.mediaType = MediaKind::video;
        box.setSelectedFile(file);
        clock.advance(150ms);
        QTRY_VERIFY_WITH_TIMEOUT(box.player(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(box.playerView()->hasPicture(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(box.videoAspect().has_value(), 10000);
        const QImage picture = box.grab().toImage();
        keep(picture, QStringLiteral("inline-box-%1.png").arg(encoder));
        // The bars at the centre of the picture's top third: grey, then cyan
        // and blue further right.
        const QRect shown = box.playerView()->geometry().translated(box.playerView()->parentWidget()->pos());
        auto at = [&](double fx, double fy) {
            return picture.pixelColor(shown.left() + int(fx * shown.width()), shown.top() + int(fy * shown.height()));
        };
        QVERIFY2(near(at(0.5 / 7, 0.33), QColor(191, 191, 191), 28), qPrintable(at(0.5 / 7, 0.33).name()));
        QVERIFY2(near(at(2.5 / 7, 0.33), QColor(0, 191, 191), 28), qPrintable(at(2.5 / 7, 0.33).name()));
        QVERIFY2(near(at(6.5 / 7, 0.33), QColor(0, 0, 191), 28), qPrintable(at(6.5 / 7, 0.33).name()));
        box.setSelectedFile(std::nullopt);
        clock.advance(150ms);
    }

    // Levels 0.25, 1 and 0.5 fill a 300 x 100 area from the bottom to 75, 0
    // and 50.
    void waveformHeights()
    {
        test::TestEnvironment env;
        FakeClock clock;
        WaveformCacheStore store({.folder = env.root() + "/w",
                                  .extractor = [](const QString &, qint64, const CancellationToken &) {
                                      return std::optional(WaveformData{{0.25f, 1.0f, 0.5f}, 3, 3});
                                  }});
        FCPMediaFile file;
        file.url = test::TestEnvironment::writeFile(env.root() + "/a.wav", 10);
        file.mediaType = MediaKind::audio;
        PreviewServices services;
        services.clock = &clock;
        services.waveforms = &store;
        AudioWaveformView view(services);
        view.setFile(file);
        view.resize(300, 100);
        view.show();
        QTRY_VERIFY(view.isWaitingForPlayer());
        clock.advance(8100ms);
        clock.advance(900ms);
        QTRY_COMPARE_WITH_TIMEOUT(view.peaks().size(), 3, 20000);
        const QImage picture = view.canvas()->grab().toImage();
        keep(picture, QStringLiteral("waveform.png"));
        const QColor base = QColor::fromRgbF(0.40f, 0.52f, 0.74f);
        auto filled = [&](int x, int y) { return near(picture.pixelColor(x, y), base, 12); };
        // Bucket 1 (x 100..200) reaches the top; bucket 0 only from 75 down;
        // the line between bucket points slopes, so sample at the left edges.
        QVERIFY(filled(101, 2));
        QVERIFY(!filled(2, 70));
        QVERIFY(filled(2, 80));
        QVERIFY(filled(290, 55));
        QVERIFY(!filled(290, 45));
    }

    void panelSections()
    {
        test::TestEnvironment env;
        FakeClock clock;
        GlobalFileMetadataCache cache(clock);
        PreviewServices services;
        services.clock = &clock;
        services.metadataCache = &cache;
        services.preloaderExtracting = [](const QString &) { return false; };
        services.extract = [](FCPMediaFile) -> QCoro::Task<MediaMetadata> {
            VideoMetadata::Fields f;
            f.width = 3840;
            f.height = 2160;
            f.frameRate = 25;
            f.codec = QStringLiteral("Apple ProRes 422 HQ");
            f.bitRate = 737000000;
            f.duration = 75.9;
            f.audioChannels = 2;
            f.audioSampleRate = 48000;
            f.capture = VideoCaptureMetadata({.cameraMake = QStringLiteral("Canon"),
                                              .cameraModel = QStringLiteral("Canon EOS R5"),
                                              .gpsLatitude = -33.8688,
                                              .gpsLongitude = 151.2093});
            co_return MediaMetadata::video(VideoMetadata(f));
        };
        MediaInfoPanel panel(services);
        panel.resize(280, 520);
        panel.show();
        FCPMediaFile file;
        file.url = test::TestEnvironment::writeFile(env.root() + "/a.mov", 10);
        file.mediaType = MediaKind::video;
        panel.setSelectedFile(file);
        clock.advance(60ms);
        QTRY_COMPARE(panel.finishedRuns(), 1);
        QCOMPARE(panel.shownSections().size(), 3);
        QTest::qWait(0);
        keep(panel.grab().toImage(), QStringLiteral("info-panel.png"));
    }
};

int main(int argc, char **argv)
{
    selectMediaBackend();
    QApplication app(argc, argv);
    TestPreviewPictures test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_previewpictures.moc"
