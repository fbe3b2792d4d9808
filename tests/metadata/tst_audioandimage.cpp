#include "metadata/AudioMetadataReader.h"
#include "metadata/ImageMetadataReader.h"
#include "metadata/ImageProperties.h"

#include "support/media/ExifImageWriter.h"
#include "support/media/MediaClipBuilder.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace rc;
using rc::test::MediaClipBuilder;

using Tags = QList<std::pair<QString, QString>>;
Q_DECLARE_METATYPE(Tags)
Q_DECLARE_METATYPE(ImageCaptureMetadata)

namespace {

quint32 crc32(QByteArrayView bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// One PNG chunk whose length field states `statedLength` (its true length
// when negative); the checksum covers what is really there.
QByteArray pngChunk(const char *type, const QByteArray &data, qint64 statedLength = -1)
{
    QByteArray chunk(4, '\0');
    qToBigEndian(quint32(statedLength < 0 ? data.size() : statedLength), chunk.data());
    const QByteArray body = QByteArray(type) + data;
    chunk += body;
    QByteArray crc(4, '\0');
    qToBigEndian(crc32(body), crc.data());
    return chunk + crc;
}

// Offset of the first JPEG marker `code` (0xC0 the frame header, 0xDA the
// scan header), -1 when there is none.
qsizetype jpegMarker(const QByteArray &jpeg, uchar code)
{
    return jpeg.indexOf(QByteArray("\xFF") + char(code), 2);
}

// The growth of this process's resident size while `work` runs, in bytes;
// nothing when the kernel keeps no resettable peak.
template<typename Work>
std::optional<qint64> peakGrowth(Work work)
{
    const auto statusKb = [](QByteArrayView field) -> qint64 {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith(field))
                return line.mid(field.size()).trimmed().split(' ').value(0).toLongLong();
        return -1;
    };
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (!refs.open(QIODevice::WriteOnly) || refs.write("5") != 1)
        return std::nullopt;
    refs.close();
    const qint64 before = statusKb("VmRSS:");
    work();
    const qint64 peak = statusKb("VmHWM:");
    if (before < 0 || peak < 0)
        return std::nullopt;
    return (peak - before) * 1024;
}

// A reader that takes a header's claims at their word allocates them.
constexpr qint64 kHostileMediaMemoryBound = 64 * 1024 * 1024;

} // namespace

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

    // A JPEG cut short: what its intact headers hold, never what a failed
    // header read left behind.
    void damagedJpeg_data()
    {
        QTest::addColumn<int>("marker");
        QTest::addColumn<int>("extra"); // bytes kept past the marker
        QTest::addColumn<int>("width"); // 0: no size, depth or alpha
        QTest::addColumn<bool>("exif"); // EXIF's reader ended well (the JFIF header still gives the density)
        QTest::newRow("cut before the frame header") << 0xC0 << 0 << 0 << true;
        QTest::newRow("cut inside the frame header") << 0xC0 << 5 << 0 << false;
        QTest::newRow("cut after the scan header") << 0xDA << -1 << 40 << true;
    }
    void damagedJpeg()
    {
        QFETCH(int, marker);
        QFETCH(int, extra);
        QFETCH(int, width);
        QFETCH(bool, exif);
        const QString path = m_dir.path() + QStringLiteral("/damaged.jpg");
        QVERIFY(rc::test::writeTaggedImage(path, QSize(40, 30), {{"Exif.Image.Make", "Canon"}}));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QByteArray whole = file.readAll();
        qsizetype at = jpegMarker(whole, uchar(marker));
        QVERIFY(at > 0);
        // The scan header's own length: cut right after it, before any pixel data.
        at += extra >= 0 ? extra : 2 + qFromBigEndian<quint16>(whole.constData() + at + 2);
        QVERIFY(file.resize(at));
        file.close();

        const ExtractedMetadata read = readImageMetadata(path);
        QVERIFY(read.metadata.imageData());
        const ImageMetadata &image = *read.metadata.imageData();
        QCOMPARE(image.width(), width);
        QCOMPARE(image.height(), width ? 30 : 0);
        QCOMPARE(image.bitDepth(), width ? std::optional<qint64>(8) : std::nullopt);
        QCOMPARE(image.hasAlpha(), false);
        // The EXIF segment lies before the cut.
        QCOMPARE(image.capture().has_value(), exif);
        if (exif)
            QCOMPARE(image.capture()->cameraMake(), std::optional<QString>("Canon"));
    }

    // A PNG chunk before the image data that states more than the file holds
    // costs nothing; the header chunks before it still give the size.
    void pngChunkClaims_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<qint64>("claim"); // the stated length; -1 true, -2 one past the end, -3 exactly to the end
        QTest::addColumn<int>("width"); // 0: none
        QTest::newRow("zTXt claiming 2 GiB") << QByteArray("zTXt") << qint64(0x7FFFFFFF) << 40;
        QTest::newRow("tEXt claiming 2 GiB") << QByteArray("tEXt") << qint64(0x7FFFFFFF) << 40;
        QTest::newRow("iTXt claiming 2 GiB") << QByteArray("iTXt") << qint64(0x7FFFFFFF) << 40;
        QTest::newRow("eXIf claiming 2 GiB") << QByteArray("eXIf") << qint64(0x7FFFFFFF) << 40;
        QTest::newRow("zTXt one byte past the end") << QByteArray("zTXt") << qint64(-2) << 40;
        QTest::newRow("zTXt exactly to the end") << QByteArray("zTXt") << qint64(-3) << 0;
        QTest::newRow("zTXt as stated") << QByteArray("zTXt") << qint64(-1) << 40;
    }
    void pngChunkClaims()
    {
        QFETCH(QByteArray, type);
        QFETCH(qint64, claim);
        QFETCH(int, width);
        QImage picture(40, 30, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        QByteArray png;
        {
            QBuffer buffer(&png);
            QVERIFY(buffer.open(QIODevice::WriteOnly));
            QVERIFY(picture.save(&buffer, "PNG"));
        }
        // After the signature and the header chunk: a text of a few hundred
        // bytes, the rest of the file after it.
        constexpr qsizetype afterHeader = 8 + 12 + 13;
        QVERIFY(png.sliced(12, 4) == "IHDR");
        QByteArray words;
        for (int i = 0; i < 300; ++i)
            words += char('a' + (i * 7919) % 26);
        const QByteArray text = QByteArray("Comment") + '\0' + '\0' + qCompress(words).sliced(4);
        const QByteArray rest = png.sliced(afterHeader);
        const qint64 toTheEnd = text.size() + 4 + rest.size(); // its checksum, the chunks after it
        const qint64 stated = claim == -2 ? toTheEnd + 1 : claim == -3 ? toTheEnd : claim;
        const QByteArray crafted = png.first(afterHeader) + pngChunk(type.constData(), text, stated) + rest;
        const QString path = m_dir.path() + QStringLiteral("/crafted.png");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(crafted), crafted.size());
        }

        ExtractedMetadata read;
        const auto growth = peakGrowth([&] { read = readImageMetadata(path); });
        if (growth)
            QVERIFY2(*growth < kHostileMediaMemoryBound, qPrintable(QString::number(*growth)));
        if (width) {
            QVERIFY(read.metadata.imageData());
            QCOMPARE(read.metadata.imageData()->width(), width);
            QCOMPARE(read.metadata.imageData()->height(), 30);
            QCOMPARE(read.metadata.imageData()->hasAlpha(), true);
        } else {
            // Read to the end and found no checksum: the reader gives up.
            QVERIFY(!read.metadata.imageData() || read.metadata.imageData()->width() == 0);
        }
        if (!growth)
            QSKIP("this kernel keeps no resettable peak of the resident size");
    }

    // A WAV whose text entry claims more than the file holds costs nothing;
    // the same file as stated reads.
    void wavInfoClaims_data()
    {
        QTest::addColumn<bool>("claims");
        QTest::newRow("an INFO entry claiming 1.4 GiB") << true;
        QTest::newRow("as stated") << false;
    }
    void wavInfoClaims()
    {
        QFETCH(bool, claims);
        const auto le32 = [](quint32 v) {
            QByteArray b(4, '\0');
            qToLittleEndian(v, b.data());
            return b;
        };
        const QByteArray software("Lavf59.27.100\0", 14);
        const QByteArray entry = "ISFT" + le32(claims ? 0x58BA0000u : quint32(software.size())) + software;
        const QByteArray list = "LIST" + le32(claims ? 0x8000001Au : quint32(4 + entry.size())) + "INFO" + entry;
        QByteArray fmt = "fmt " + le32(16);
        fmt += QByteArray::fromHex("01000100" "22560000" "44ac0000" "0200" "1000"); // PCM, mono, 22050 Hz, 16 bit
        const QByteArray samples(22050 / 10 * 2, '\0');
        const QByteArray data = "data" + le32(quint32(samples.size())) + samples;
        const QByteArray body = "WAVE" + fmt + list + data;
        const QByteArray wav = "RIFF" + le32(quint32(body.size())) + body;
        const QString path = m_dir.path() + QStringLiteral("/claims.wav");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(wav), wav.size());
        }

        ExtractedMetadata read;
        const auto growth = peakGrowth([&] { read = readAudioMetadata(path, CancellationToken::none()); });
        if (growth)
            QVERIFY2(*growth < kHostileMediaMemoryBound, qPrintable(QString::number(*growth)));
        if (!claims) {
            QVERIFY(read.metadata.audioData());
            QCOMPARE(read.metadata.audioData()->sampleRate(), 22050);
            QCOMPARE(read.metadata.audioData()->channels(), 1);
        } else {
            QCOMPARE(read.metadata.kind(), MediaMetadata::Case::error);
        }
        if (!growth)
            QSKIP("this kernel keeps no resettable peak of the resident size");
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
