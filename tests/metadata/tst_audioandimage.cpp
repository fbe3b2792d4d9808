#include "metadata/AudioMetadataReader.h"
#include "metadata/ImageMetadataReader.h"
#include "metadata/ImageProperties.h"

#include "support/media/ExifImageWriter.h"
#include "support/media/MediaClipBuilder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace rc;
using rc::test::MediaClipBuilder;

using Tags = QList<std::pair<QString, QString>>;
Q_DECLARE_METATYPE(Tags)
Q_DECLARE_METATYPE(ImageCaptureMetadata)

class TestAudioAndImage : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::unique_ptr<MediaClipBuilder> m_clips;

    std::optional<ImageMetadata> imageOf(const QString &name, const Tags &tags, bool alpha = false)
    {
        const QString path = m_dir.path() + u'/' + name;
        if (!rc::test::writeTaggedImage(path, QSize(40, 30), tags, alpha))
            return std::nullopt;
        const ExtractedMetadata read = readImageMetadata(path);
        if (!read.metadata.imageData())
            return std::nullopt;
        return *read.metadata.imageData();
    }

private slots:
    void initTestCase()
    {
        m_clips = std::make_unique<MediaClipBuilder>(m_dir.path());
    }

    void audioFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("encoder");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("sampleRate");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<int>("bitDepth"); // 0: absent
        QTest::newRow("AAC stereo") << "aac.m4a" << "aac" << 2 << 48000 << "AAC" << 0;
        QTest::newRow("24-bit PCM WAV") << "pcm24.wav" << "pcm_s24le" << 2 << 48000 << "PCM" << 24;
        QTest::newRow("16-bit PCM mono in QuickTime") << "pcm16.mov" << "pcm_s16be" << 1 << 44100 << "PCM" << 16;
        QTest::newRow("FLAC is compressed: no bit depth") << "sound.flac" << "flac" << 2 << 44100 << "FLAC" << 0;
        QTest::newRow("Opus is outside the codec table") << "sound.ogg" << "libopus" << 2 << 48000 << QString() << 0;
    }
    void audioFiles()
    {
        QFETCH(QString, file);
        QFETCH(QString, encoder);
        QFETCH(int, channels);
        QFETCH(int, sampleRate);
        QFETCH(QString, codec);
        QFETCH(int, bitDepth);
        if (!MediaClipBuilder::hasEncoder(encoder))
            QSKIP(qPrintable(encoder + QStringLiteral(" is not available")));
        const QString path = m_clips->audio(file, {.codec = encoder, .channels = channels, .sampleRate = sampleRate});
        QVERIFY2(!path.isEmpty(), qPrintable(m_clips->lastError()));
        const ExtractedMetadata read = readAudioMetadata(path, CancellationToken::none());
        QVERIFY(read.metadata.audioData());
        const AudioMetadata &audio = *read.metadata.audioData();
        QCOMPARE(audio.channels(), channels);
        QCOMPARE(audio.sampleRate(), sampleRate);
        QCOMPARE(audio.codec().value_or(QString()), codec);
        QCOMPARE(audio.bitDepth(), bitDepth ? std::optional<qint64>(bitDepth) : std::nullopt);
        QVERIFY(qAbs(audio.duration() - 1.0) < 0.1);
    }

    void videoOnlyFileHasNoAudioTrack()
    {
        if (!MediaClipBuilder::hasEncoder(QStringLiteral("libx264")))
            QSKIP("libx264 is not available");
        const QString path = m_clips->video(QStringLiteral("silent.mov"), {.seconds = 0.2});
        QVERIFY(!path.isEmpty());
        const ExtractedMetadata read = readAudioMetadata(path, CancellationToken::none());
        QCOMPARE(read.metadata.kind(), MediaMetadata::Case::error);
        QCOMPARE(*read.metadata.errorMessage(), QStringLiteral("No audio track found"));
    }

    void exifOfJpeg_data()
    {
        QTest::addColumn<Tags>("tags");
        QTest::addColumn<QVariant>("latitude");
        QTest::addColumn<QVariant>("longitude");
        const Tags south{{"Exif.GPSInfo.GPSLatitudeRef", "S"}, {"Exif.GPSInfo.GPSLatitude", "33/1 30/1 0/1"},
                         {"Exif.GPSInfo.GPSLongitudeRef", "W"}, {"Exif.GPSInfo.GPSLongitude", "70/1 39/1 36/1"}};
        QTest::newRow("south and west negate") << south << QVariant(-33.5) << QVariant(-70.66);
        const Tags lower{{"Exif.GPSInfo.GPSLatitudeRef", "s"}, {"Exif.GPSInfo.GPSLatitude", "33/1 30/1 0/1"},
                         {"Exif.GPSInfo.GPSLongitudeRef", "w"}, {"Exif.GPSInfo.GPSLongitude", "70/1 39/1 36/1"}};
        QTest::newRow("lower-case references do not negate") << lower << QVariant(33.5) << QVariant(70.66);
        const Tags north{{"Exif.GPSInfo.GPSLatitudeRef", "N"}, {"Exif.GPSInfo.GPSLatitude", "37/1 33/1 5994/100"},
                         {"Exif.GPSInfo.GPSLongitudeRef", "E"}, {"Exif.GPSInfo.GPSLongitude", "126/1 58/1 408/10"}};
        QTest::newRow("north and east") << north << QVariant(37.5666500) << QVariant(126.978);
        const Tags noRef{{"Exif.GPSInfo.GPSLatitude", "10/1 0/1 0/1"}};
        QTest::newRow("latitude without reference or longitude") << noRef << QVariant(10.0) << QVariant();
    }
    void exifOfJpeg()
    {
        QFETCH(Tags, tags);
        QFETCH(QVariant, latitude);
        QFETCH(QVariant, longitude);
        const auto image = imageOf(QStringLiteral("gps.jpg"), tags);
        QVERIFY(image);
        QVERIFY(image->capture());
        const auto lat = image->capture()->gpsLatitude();
        const auto lon = image->capture()->gpsLongitude();
        QCOMPARE(lat.has_value(), latitude.isValid());
        QCOMPARE(lon.has_value(), longitude.isValid());
        if (lat)
            QVERIFY(qAbs(*lat - latitude.toDouble()) < 1e-6);
        if (lon)
            QVERIFY(qAbs(*lon - longitude.toDouble()) < 1e-6);
    }

    void cameraFieldsOfJpeg()
    {
        const Tags tags{{"Exif.Image.Make", "Canon"},
                        {"Exif.Image.Model", "Canon EOS R5"},
                        {"Exif.Image.Software", "Firmware 1.8"},
                        {"Exif.Photo.LensModel", "RF24-70mm F2.8 L IS USM"},
                        {"Exif.Photo.DateTimeOriginal", "2024:05:01 13:45:10"},
                        {"Exif.Photo.ISOSpeedRatings", "400"},
                        {"Exif.Photo.FNumber", "28/10"},
                        {"Exif.Photo.ExposureTime", "1/250"},
                        {"Exif.Photo.FocalLength", "50/1"},
                        {"Exif.Image.XResolution", "300/1"}};
        const auto image = imageOf(QStringLiteral("camera.jpg"), tags);
        QVERIFY(image);
        QCOMPARE(image->width(), 40);
        QCOMPARE(image->height(), 30);
        QCOMPARE(image->bitDepth(), std::optional<qint64>(8));
        QCOMPARE(image->hasAlpha(), false);
        QCOMPARE(image->dpi(), std::optional(300.0));
        QCOMPARE(image->colorSpace(), std::nullopt);
        const ImageCaptureMetadata &c = *image->capture();
        QCOMPARE(c.cameraMake(), std::optional<QString>("Canon"));
        QCOMPARE(c.cameraModel(), std::optional<QString>("Canon EOS R5"));
        QCOMPARE(c.cameraSoftware(), std::optional<QString>("Firmware 1.8"));
        QCOMPARE(c.lensModel(), std::optional<QString>("RF24-70mm F2.8 L IS USM"));
        QCOMPARE(c.captureDate(), std::optional(QDateTime(QDate(2024, 5, 1), QTime(13, 45, 10)).toUTC()));
        QCOMPARE(c.isoSpeed(), std::optional<qint64>(400));
        QCOMPARE(c.fNumber(), std::optional(2.8));
        QCOMPARE(c.exposureTime(), std::optional(0.004));
        QCOMPARE(c.focalLength(), std::optional(50.0));
    }

    void captureOnlyWhenAnyValue()
    {
        const auto bare = imageOf(QStringLiteral("bare.jpg"), {});
        QVERIFY(bare);
        QCOMPARE(bare->capture(), std::nullopt);
        const auto lensOnly = imageOf(QStringLiteral("lens.jpg"), {{"Exif.Photo.LensModel", "XF23mm"}});
        QVERIFY(lensOnly && lensOnly->capture());
        QCOMPARE(lensOnly->capture()->fields(),
                 ImageCaptureMetadata::Fields{.lensModel = QStringLiteral("XF23mm")});
    }

    void pngWithAlpha()
    {
        const auto image = imageOf(QStringLiteral("alpha.png"), {}, true);
        QVERIFY(image);
        QCOMPARE(image->hasAlpha(), true);
        QCOMPARE(image->width(), 40);
        QCOMPARE(image->bitDepth(), std::optional<qint64>(8));
    }

    void jfifDensity_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<QVariant>("dpi");
        QTest::newRow("dots per inch") << 1 << QVariant(72.0);
        QTest::newRow("dots per centimetre") << 2 << QVariant(72 * 2.54);
        QTest::newRow("aspect ratio only") << 0 << QVariant();
    }
    void jfifDensity()
    {
        QFETCH(int, unit);
        QFETCH(QVariant, dpi);
        const QString path = m_dir.path() + QStringLiteral("/jfif.jpg");
        QVERIFY(rc::test::writeTaggedImage(path, QSize(8, 8), {}));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("\xFF\xD8\xFF\xE0") && bytes.mid(6, 4) == "JFIF");
        bytes[13] = char(unit);
        bytes[14] = 0;
        bytes[15] = 72;
        QVERIFY(file.seek(0));
        file.write(bytes);
        file.close();
        const ExtractedMetadata read = readImageMetadata(path);
        QVERIFY(read.metadata.imageData());
        const auto got = read.metadata.imageData()->dpi();
        QCOMPARE(got.has_value(), dpi.isValid());
        if (got)
            QVERIFY(qAbs(*got - dpi.toDouble()) < 1e-9);
    }

    void imageFailures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content"); // null: no file
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("transient");
        QTest::newRow("missing file") << "gone.jpg" << QByteArray() << "Cannot open image" << true;
        QTest::newRow("text named like a photo") << "notes.jpg" << QByteArray("hello") << "Cannot open image" << false;
    }
    void imageFailures()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        const QString path = m_dir.path() + u'/' + file;
        if (!content.isNull()) {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(content);
        }
        const ExtractedMetadata read = readImageMetadata(path);
        QCOMPARE(read.metadata.kind(), MediaMetadata::Case::error);
        QTEST(*read.metadata.errorMessage(), "message");
        QTEST(read.transientFailure, "transient");
    }

    // The rules on the property dictionary itself: types, references, dates.
    void propertyRules_data()
    {
        QTest::addColumn<QVariantMap>("properties");
        QTest::addColumn<ImageCaptureMetadata>("capture");
        const auto gps = [](QVariant lat, QVariant ref) {
            return QVariantMap{{"{GPS}", QVariantMap{{"Latitude", lat}, {"LatitudeRef", ref}}}};
        };
        QTest::newRow("S negates") << gps(33.5, QStringLiteral("S")) << ImageCaptureMetadata({.gpsLatitude = -33.5});
        QTest::newRow("s does not") << gps(33.5, QStringLiteral("s")) << ImageCaptureMetadata({.gpsLatitude = 33.5});
        QTest::newRow("reference of another type") << gps(33.5, 1) << ImageCaptureMetadata({.gpsLatitude = 33.5});
        QTest::newRow("latitude as text is no number") << gps(QStringLiteral("33.5"), QStringLiteral("S"))
                                                       << ImageCaptureMetadata();
        QTest::newRow("GPS not a dictionary") << QVariantMap{{"{GPS}", 5}} << ImageCaptureMetadata();
        QTest::newRow("EXIF date read as local time")
            << QVariantMap{{"{Exif}", QVariantMap{{"DateTimeOriginal", QStringLiteral("2024:05:01 13:45:10")}}}}
            << ImageCaptureMetadata({.captureDate = QDateTime(QDate(2024, 5, 1), QTime(13, 45, 10)).toUTC()});
        QTest::newRow("EXIF date with hyphens")
            << QVariantMap{{"{Exif}", QVariantMap{{"DateTimeOriginal", QStringLiteral("2024-05-01 13:45:10")}}}}
            << ImageCaptureMetadata();
        QTest::newRow("EXIF date without time")
            << QVariantMap{{"{Exif}", QVariantMap{{"DateTimeOriginal", QStringLiteral("2024:05:01")}}}}
            << ImageCaptureMetadata();
        QTest::newRow("ISO list takes its first")
            << QVariantMap{{"{Exif}", QVariantMap{{"ISOSpeedRatings", QVariantList{qint64(800), qint64(1600)}}}}}
            << ImageCaptureMetadata({.isoSpeed = 800});
        QTest::newRow("empty ISO list") << QVariantMap{{"{Exif}", QVariantMap{{"ISOSpeedRatings", QVariantList{}}}}}
                                        << ImageCaptureMetadata();
        QTest::newRow("ISO not a list") << QVariantMap{{"{Exif}", QVariantMap{{"ISOSpeedRatings", qint64(800)}}}}
                                        << ImageCaptureMetadata();
        QTest::newRow("make must be text") << QVariantMap{{"{TIFF}", QVariantMap{{"Make", 42}}}} << ImageCaptureMetadata();
    }
    void propertyRules()
    {
        QFETCH(QVariantMap, properties);
        QFETCH(ImageCaptureMetadata, capture);
        QCOMPARE(imageCaptureMetadata(properties), capture);
    }

    void dpiFallsBackToJfif()
    {
        const QVariantMap jfifOnly{{"{JFIF}", QVariantMap{{"XDensity", 72}}}};
        QCOMPARE(imageMetadataFromProperties(jfifOnly).dpi(), std::optional(72.0));
        const QVariantMap both{{"{TIFF}", QVariantMap{{"XResolution", 300.0}}}, {"{JFIF}", QVariantMap{{"XDensity", 72}}}};
        QCOMPARE(imageMetadataFromProperties(both).dpi(), std::optional(300.0));
        const QVariantMap textWidth{{"PixelWidth", QStringLiteral("40")}, {"HasAlpha", 1}};
        QCOMPARE(imageMetadataFromProperties(textWidth).width(), 0);
        QCOMPARE(imageMetadataFromProperties(textWidth).hasAlpha(), false);
    }
};

QTEST_GUILESS_MAIN(TestAudioAndImage)
#include "tst_audioandimage.moc"
