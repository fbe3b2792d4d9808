#include "metadata/VideoMetadataReader.h"

#include "support/media/MediaClipBuilder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace rc;
using rc::test::MediaClipBuilder;

namespace {

using Clip = MediaClipBuilder::Video;

QString text(const std::optional<QString> &value)
{
    return value.value_or(QStringLiteral("<none>"));
}

} // namespace

Q_DECLARE_METATYPE(MediaClipBuilder::Video)

class TestVideoMetadata : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::unique_ptr<MediaClipBuilder> m_clips;

    // The clip's metadata, or a skip / failure when it cannot be made.
    std::optional<VideoMetadata> readClip(const QString &name, const Clip &clip)
    {
        const QString path = m_clips->video(name, clip);
        if (path.isEmpty()) {
            qWarning("ffmpeg: %s", qPrintable(m_clips->lastError()));
            return std::nullopt;
        }
        const ExtractedMetadata read = readVideoMetadata(path, CancellationToken::none());
        if (!read.metadata.videoData()) {
            qWarning("not video: %s", qPrintable(read.metadata.errorMessage() ? *read.metadata.errorMessage() : QString()));
            return std::nullopt;
        }
        return *read.metadata.videoData();
    }

private slots:
    void initTestCase()
    {
        if (!MediaClipBuilder::ffmpegAvailable())
            QSKIP("the ffmpeg command is not installed");
        m_clips = std::make_unique<MediaClipBuilder>(m_dir.path());
    }

    void technicalFields_data()
    {
        QTest::addColumn<QString>("encoder");
        QTest::addColumn<QString>("file");
        QTest::addColumn<Clip>("clip");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("colorSpace");
        QTest::addColumn<QString>("hdr");
        QTest::addColumn<QString>("scanMode");
        QTest::addColumn<int>("bitDepth");

        Clip hvc1{.codec = QStringLiteral("libx265"), .tag = QStringLiteral("hvc1"), .pixelFormat = QStringLiteral("yuv420p10le")};
        hvc1.videoOptions = {"-color_primaries", "bt2020", "-color_trc", "arib-std-b67", "-colorspace", "bt2020nc"};
        QTest::newRow("HEVC hvc1 HLG in MPEG-4") << "libx265" << "hlg.mp4" << hvc1 << "HEVC (H.265)" << "Rec. 2020"
                                                 << "HDR (HLG)" << "Progressive" << 10;
        Clip hev1 = hvc1;
        hev1.tag = QStringLiteral("hev1");
        hev1.videoOptions = {"-color_primaries", "bt2020", "-color_trc", "smpte2084", "-colorspace", "bt2020nc"};
        QTest::newRow("HEVC hev1 PQ in QuickTime") << "libx265" << "pq.mov" << hev1 << "hev1" << "Rec. 2020"
                                                   << "HDR10 (PQ)" << "Progressive" << 10;
        Clip hevcMkv = hvc1;
        hevcMkv.tag.clear();
        QTest::newRow("HEVC in Matroska has no sample description") << "libx265" << "hevc.mkv" << hevcMkv
                                                                    << "HEVC (H.265)" << "Rec. 2020" << "HDR (HLG)"
                                                                    << "Progressive" << 10;
        Clip bt709{.pixelFormat = QStringLiteral("yuv420p")};
        bt709.videoOptions = {"-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709"};
        QTest::newRow("H.264 Rec. 709 SDR") << "libx264" << "709.mov" << bt709 << "H.264" << "Rec. 709" << QString()
                                            << "Progressive" << 8;
        Clip h264avi{.pixelFormat = QStringLiteral("yuv420p")};
        QTest::newRow("H.264 in AVI is named by its codec, not its tag")
            << "libx264" << "clip.avi" << h264avi << "H.264" << QString() << QString() << "Progressive" << 8;
        QTest::newRow("H.264 in MPEG-TS, whose streams are found by probing")
            << "libx264" << "clip.ts" << h264avi << "H.264" << QString() << QString() << "Progressive" << 8;
        Clip mjpeg{.codec = QStringLiteral("mjpeg"), .pixelFormat = QStringLiteral("yuvj422p")};
        QTest::newRow("Motion JPEG: its first frame is decoded") << "mjpeg" << "mjpeg.mov" << mjpeg << "jpeg" << QString()
                                                                  << QString() << "Progressive" << 8;
        Clip prores4444{.codec = QStringLiteral("prores_ks"), .profile = QStringLiteral("4"),
                        .pixelFormat = QStringLiteral("yuva444p10le")};
        QTest::newRow("ProRes 4444") << "prores_ks" << "4444.mov" << prores4444 << "ProRes 4444" << QString() << QString()
                                     << "Progressive" << 12;
        Clip prores{.codec = QStringLiteral("prores_ks"), .profile = QStringLiteral("3")};
        prores.videoOptions = {"-vf", "setfield=tff", "-flags", "+ildct+ilme", "-top", "1"};
        QTest::newRow("ProRes 422 HQ top field first") << "prores_ks" << "prores.mov" << prores << "ProRes 422 HQ"
                                                       << QString() << QString() << "Interlaced (TFF)" << 10;
        Clip proxy{.codec = QStringLiteral("prores_ks"), .profile = QStringLiteral("0")};
        proxy.videoOptions = {"-vf", "setfield=bff", "-flags", "+ildct+ilme", "-top", "0"};
        QTest::newRow("ProRes 422 Proxy bottom field first") << "prores_ks" << "proxy.mov" << proxy << "ProRes 422 Proxy"
                                                             << QString() << QString() << "Interlaced (BFF)" << 10;
        Clip bff{.pixelFormat = QStringLiteral("yuv420p")};
        bff.videoOptions = {"-flags", "+ildct+ilme", "-x264opts", "bff=1"};
        QTest::newRow("H.264 bottom field first") << "libx264" << "bff.mov" << bff << "H.264" << QString() << QString()
                                                  << "Interlaced (BFF)" << 8;
        Clip tff{.pixelFormat = QStringLiteral("yuv420p")};
        tff.videoOptions = {"-flags", "+ildct+ilme", "-x264opts", "tff=1"};
        QTest::newRow("H.264 top field first") << "libx264" << "tff.mov" << tff << "H.264" << QString() << QString()
                                               << "Interlaced (TFF)" << 8;
    }
    void technicalFields()
    {
        QFETCH(QString, encoder);
        QFETCH(QString, file);
        QFETCH(Clip, clip);
        if (!MediaClipBuilder::hasEncoder(encoder))
            QSKIP(qPrintable(encoder + QStringLiteral(" is not available")));
        const auto video = readClip(file, clip);
        QVERIFY(video);
        QTEST(text(video->codec()), "codec");
        QFETCH(QString, colorSpace);
        QFETCH(QString, hdr);
        QCOMPARE(video->colorSpace().value_or(QString()), colorSpace);
        QCOMPARE(video->hdrFormat().value_or(QString()), hdr);
        QTEST(text(video->scanMode()), "scanMode");
        QFETCH(int, bitDepth);
        QCOMPARE(video->bitDepth(), std::optional<qint64>(bitDepth));
        QCOMPARE(video->width(), 320);
        QCOMPARE(video->height(), 240);
        QCOMPARE(*video->frameRate(), 25.0);
        QVERIFY(qAbs(video->duration() - 1.0) < 0.1);
        QCOMPARE(video->audioCodec(), std::nullopt);
        QCOMPARE(video->audioChannels(), std::nullopt);
        QCOMPARE(video->audioSampleRate(), std::nullopt);
        QCOMPARE(video->capture(), std::nullopt);
        QCOMPARE(video->startTimecode(), std::nullopt);
    }

    void audioTimecodeAndCapture()
    {
        if (!MediaClipBuilder::hasEncoder(QStringLiteral("libx264")))
            QSKIP("libx264 is not available");
        Clip clip{.rate = QStringLiteral("30000/1001"), .pixelFormat = QStringLiteral("yuv420p")};
        clip.audioCodec = QStringLiteral("aac");
        clip.timecode = QStringLiteral("01:00:00;00");
        clip.metadata = {{"com.apple.quicktime.make", "Apple"},
                         {"com.apple.quicktime.model", "iPhone 15 Pro"},
                         {"com.apple.quicktime.software", "17.1"},
                         {"com.apple.quicktime.creationdate", "2023-05-01T12:34:56+0900"},
                         {"com.apple.quicktime.location.ISO6709", "+37.5665+126.9780+012.345/"}};
        const auto video = readClip(QStringLiteral("iphone.mov"), clip);
        QVERIFY(video);
        QCOMPARE(text(video->codec()), QStringLiteral("H.264"));
        QVERIFY(qAbs(*video->frameRate() - 29.97) < 0.001);
        QVERIFY(video->bitRate().value_or(0) > 0);
        QCOMPARE(text(video->startTimecode()), QStringLiteral("01:00:00;00"));
        QCOMPARE(text(video->audioCodec()), QStringLiteral("AAC"));
        QCOMPARE(video->audioChannels(), std::optional<qint64>(2));
        QCOMPARE(video->audioSampleRate(), std::optional<qint64>(48000));
        QVERIFY(video->capture());
        const VideoCaptureMetadata &capture = *video->capture();
        QCOMPARE(text(capture.cameraMake()), QStringLiteral("Apple"));
        QCOMPARE(text(capture.cameraModel()), QStringLiteral("iPhone 15 Pro"));
        QCOMPARE(text(capture.software()), QStringLiteral("17.1"));
        QCOMPARE(capture.captureDate(), std::optional(QDateTime(QDate(2023, 5, 1), QTime(3, 34, 56), Qt::UTC)));
        QCOMPARE(capture.gpsLatitude(), std::optional(37.5665));
        QCOMPARE(capture.gpsLongitude(), std::optional(126.978));
    }

    void timecodes_data()
    {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("timecode");
        QTest::newRow("25 fps") << "25" << "10:00:00:00";
        QTest::newRow("29.97 non-drop") << "30000/1001" << "00:59:59:29";
        QTest::newRow("29.97 drop frame minute boundary") << "30000/1001" << "00:01:00;02";
        QTest::newRow("59.94 drop frame") << "60000/1001" << "00:10:00;00";
        QTest::newRow("24 fps") << "24" << "23:59:59:23";
    }
    void timecodes()
    {
        QFETCH(QString, rate);
        QFETCH(QString, timecode);
        if (!MediaClipBuilder::hasEncoder(QStringLiteral("libx264")))
            QSKIP("libx264 is not available");
        Clip clip{.rate = rate, .seconds = 0.2, .pixelFormat = QStringLiteral("yuv420p")};
        clip.timecode = timecode;
        const auto video = readClip(QStringLiteral("tc.mov"), clip);
        QVERIFY(video);
        QCOMPARE(text(video->startTimecode()), timecode);
    }

    // The display matrix's turn, clockwise, with the size kept as stored and
    // the shown size swapped only for a quarter turn.
    void rotation_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("expected");
        // FFmpeg 5.1's remux writes the tag's angle counter-clockwise: its own
        // auto-rotation turns a clip tagged 90 a quarter to the left, which
        // is three quarters clockwise.
        QTest::newRow("no matrix") << "" << 0;
        QTest::newRow("tagged 90") << "90" << 270;
        QTest::newRow("tagged 180") << "180" << 180;
        QTest::newRow("tagged 270") << "270" << 90;
        QTest::newRow("tagged -90") << "-90" << 90;
    }
    void rotation()
    {
        QFETCH(QString, tag);
        QFETCH(int, expected);
        if (!MediaClipBuilder::hasEncoder(QStringLiteral("libx264")))
            QSKIP("libx264 is not available");
        Clip clip{.size = QSize(320, 180), .seconds = 0.2, .pixelFormat = QStringLiteral("yuv420p")};
        const QString upright = m_clips->video(QStringLiteral("upright.mov"), clip);
        QVERIFY2(!upright.isEmpty(), qPrintable(m_clips->lastError()));
        // FFmpeg 5.1 writes the matrix from the rotate tag only when it
        // copies the stream, not while it encodes.
        QStringList remux{QStringLiteral("-i"), upright, QStringLiteral("-c"), QStringLiteral("copy")};
        if (!tag.isEmpty())
            remux << QStringLiteral("-metadata:s:v:0") << QStringLiteral("rotate=") + tag;
        const QString path = m_clips->run(QStringLiteral("rotated.mov"), remux);
        QVERIFY2(!path.isEmpty(), qPrintable(m_clips->lastError()));
        const ExtractedMetadata read = readVideoMetadata(path, CancellationToken::none());
        const VideoMetadata *video = read.metadata.videoData();
        QVERIFY(video);
        QCOMPARE(video->rotation().value_or(0), qint64(expected));
        QCOMPARE(video->width(), 320);
        QCOMPARE(video->height(), 180);
        const auto decoded = VideoMetadata::fromJson(video->toJson(), QString());
        QVERIFY(decoded);
        QCOMPARE(decoded->rotation(), video->rotation());
    }

    void pcmAudioAndManufacturer()
    {
        if (!MediaClipBuilder::hasEncoder(QStringLiteral("libx264")))
            QSKIP("libx264 is not available");
        Clip clip{.pixelFormat = QStringLiteral("yuv420p"), .audioCodec = QStringLiteral("pcm_s24le"), .audioChannels = 1};
        clip.metadata = {{"com.apple.proapps.manufacturer", "Sony"}, {"com.apple.quicktime.make", "Apple"}};
        const auto video = readClip(QStringLiteral("pcm.mov"), clip);
        QVERIFY(video);
        QCOMPARE(text(video->audioCodec()), QStringLiteral("PCM"));
        QCOMPARE(video->audioChannels(), std::optional<qint64>(1));
        QVERIFY(video->capture());
        QCOMPARE(text(video->capture()->cameraMake()), QStringLiteral("Sony"));
        QCOMPARE(video->capture()->cameraModel(), std::nullopt);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content"); // empty: made by the test body
        QTest::addColumn<bool>("transient");
        QTest::newRow("missing file") << "missing.mov" << QByteArray() << true;
        QTest::newRow("text named like a movie") << "notes.mov" << QByteArray("just some words\n") << false;
        QTest::newRow("HLS playlist pointing at a local clip")
            << "list.m3u8" << QByteArray("#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nclip.ts\n#EXT-X-ENDLIST\n") << false;
        QTest::newRow("concat list named like a movie")
            << "joined.mov" << QByteArray("ffconcat version 1.0\nfile 'real.mov'\n") << false;
        QTest::newRow("DASH manifest")
            << "stream.mpd"
            << QByteArray("<?xml version=\"1.0\"?><MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\"><Period><AdaptationSet>"
                          "<Representation id=\"1\"><BaseURL>real.mov</BaseURL></Representation></AdaptationSet>"
                          "</Period></MPD>")
            << false;
    }
    void failures()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(bool, transient);
        const QString path = m_dir.path() + u'/' + file;
        if (!content.isEmpty()) {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(content);
        }
        // The lists name a real clip beside them: reaching it would read as video.
        if (MediaClipBuilder::hasEncoder(QStringLiteral("libx264"))) {
            Clip real{.seconds = 0.2, .pixelFormat = QStringLiteral("yuv420p")};
            QVERIFY(!m_clips->video(QStringLiteral("real.mov"), real).isEmpty());
            QVERIFY(!m_clips->run(QStringLiteral("clip.ts"), {"-i", m_dir.path() + QStringLiteral("/real.mov"), "-c", "copy"}).isEmpty());
        }
        const ExtractedMetadata read = readVideoMetadata(path, CancellationToken::none());
        QCOMPARE(read.metadata.kind(), MediaMetadata::Case::error);
        QVERIFY(!read.metadata.errorMessage()->isEmpty());
        QCOMPARE(read.transientFailure, transient);
    }

    void fifoIsRefusedWithoutBlocking()
    {
        const QString path = m_dir.path() + QStringLiteral("/pipe.mov");
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        const ExtractedMetadata read = readVideoMetadata(path, CancellationToken::none());
        QCOMPARE(read.metadata.kind(), MediaMetadata::Case::error);
        QCOMPARE(read.transientFailure, false);
    }

    void audioOnlyAndCoverArtAreNotVideo()
    {
        if (!MediaClipBuilder::hasEncoder(QStringLiteral("aac")) || !MediaClipBuilder::hasEncoder(QStringLiteral("mjpeg")))
            QSKIP("aac or mjpeg is not available");
        const QString song = m_clips->audio(QStringLiteral("song.m4a"), {});
        QVERIFY(!song.isEmpty());
        const QString cover = m_clips->run(QStringLiteral("cover.jpg"), {"-f", "lavfi", "-i", "testsrc2=size=64x64:duration=0.04", "-frames:v", "1"});
        QVERIFY(!cover.isEmpty());
        const QString withCover = m_clips->run(QStringLiteral("covered.m4a"),
                                               {"-i", song, "-i", cover, "-map", "0", "-map", "1", "-c", "copy",
                                                "-disposition:v:0", "attached_pic"});
        QVERIFY2(!withCover.isEmpty(), qPrintable(m_clips->lastError()));
        for (const QString &path : {song, withCover}) {
            const ExtractedMetadata read = readVideoMetadata(path, CancellationToken::none());
            QCOMPARE(read.metadata.kind(), MediaMetadata::Case::error);
            QCOMPARE(*read.metadata.errorMessage(), QStringLiteral("No video track found"));
            QCOMPARE(read.transientFailure, false);
        }
    }

    void cancelledReadIsTransient()
    {
        if (!MediaClipBuilder::hasEncoder(QStringLiteral("libx264")))
            QSKIP("libx264 is not available");
        const QString path = m_clips->video(QStringLiteral("cancelled.mov"), Clip{.seconds = 0.2});
        QVERIFY(!path.isEmpty());
        CancellationToken token;
        token.cancel();
        const ExtractedMetadata read = readVideoMetadata(path, token);
        QCOMPARE(read.metadata.kind(), MediaMetadata::Case::error);
        QVERIFY(read.transientFailure);
    }
};

QTEST_GUILESS_MAIN(TestVideoMetadata)
#include "tst_videometadata.moc"
