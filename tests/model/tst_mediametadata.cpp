#include "core/JsonCoding.h"
#include "model/MediaMetadata.h"

#include <QtTest>

#include <limits>

Q_DECLARE_METATYPE(rc::MediaMetadata)

using namespace rc;
using namespace rc::json;

namespace {

QJsonObject parsed(const char *text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture JSON: %s", text);
    return doc.object();
}

QDateTime utc(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

VideoMetadata fullVideo()
{
    return VideoMetadata({
        .width = 3840,
        .height = 2160,
        .frameRate = 23.976,
        .codec = "ProRes 422",
        .bitRate = 147000000,
        .duration = 12.5,
        .colorSpace = "Rec. 2020",
        .bitDepth = 10,
        .audioChannels = 2,
        .audioSampleRate = 48000,
        .audioCodec = "Linear PCM",
        .capture = VideoCaptureMetadata({.cameraMake = "Apple",
                                         .cameraModel = "iPhone 15 Pro",
                                         .software = "17.4",
                                         .captureDate = utc(2024, 5, 1, 9, 30, 0),
                                         .gpsLatitude = 37.5665,
                                         .gpsLongitude = 126.978}),
        .hdrFormat = "Dolby Vision",
        .startTimecode = "01:00:00;00",
        .scanMode = "Progressive",
    });
}

const char *fullVideoJson = R"({"type":"video","videoData":{
    "width":3840,"height":2160,"frameRate":23.976,"codec":"ProRes 422","bitRate":147000000,
    "duration":12.5,"colorSpace":"Rec. 2020","bitDepth":10,"audioChannels":2,"audioSampleRate":48000,
    "audioCodec":"Linear PCM",
    "capture":{"cameraMake":"Apple","cameraModel":"iPhone 15 Pro","software":"17.4",
               "captureDate":"2024-05-01T09:30:00Z","gpsLatitude":37.5665,"gpsLongitude":126.978},
    "hdrFormat":"Dolby Vision","startTimecode":"01:00:00;00","scanMode":"Progressive"}})";

ImageMetadata fullImage()
{
    return ImageMetadata({
        .width = 6000,
        .height = 4000,
        .colorSpace = "Adobe RGB (1998)",
        .bitDepth = 14,
        .dpi = 300.0,
        .hasAlpha = false,
        .capture = ImageCaptureMetadata({.cameraMake = "SONY",
                                         .cameraModel = "ILCE-7M4",
                                         .cameraSoftware = "ILCE-7M4 v2.00",
                                         .lensModel = "FE 24-70mm F2.8 GM II",
                                         .captureDate = utc(2023, 11, 2, 6, 15, 42),
                                         .isoSpeed = 400,
                                         .fNumber = 2.8,
                                         .exposureTime = 0.004,
                                         .focalLength = 35.0,
                                         .gpsLatitude = -33.8688,
                                         .gpsLongitude = 151.2093}),
    });
}

const char *fullImageJson = R"j({"type":"image","imageData":{
    "width":6000,"height":4000,"colorSpace":"Adobe RGB (1998)","bitDepth":14,"dpi":300,"hasAlpha":false,
    "capture":{"cameraMake":"SONY","cameraModel":"ILCE-7M4","cameraSoftware":"ILCE-7M4 v2.00",
               "lensModel":"FE 24-70mm F2.8 GM II","captureDate":"2023-11-02T06:15:42Z","isoSpeed":400,
               "fNumber":2.8,"exposureTime":0.004,"focalLength":35,"gpsLatitude":-33.8688,"gpsLongitude":151.2093}}})j";

AudioMetadata fullAudio()
{
    return AudioMetadata({.duration = 182.25, .sampleRate = 44100, .channels = 2, .bitRate = 320000,
                          .codec = "MP3", .bitDepth = std::nullopt});
}

const char *fullAudioJson =
    R"({"type":"audio","audioData":{"duration":182.25,"sampleRate":44100,"channels":2,"bitRate":320000,"codec":"MP3"}})";

} // namespace

class TestMediaMetadata : public QObject
{
    Q_OBJECT

private slots:
    void goldenForms_data()
    {
        QTest::addColumn<MediaMetadata>("value");
        QTest::addColumn<QString>("json");
        QTest::newRow("video, every field") << MediaMetadata::video(fullVideo()) << fullVideoJson;
        QTest::newRow("video, required fields only")
            << MediaMetadata::video(VideoMetadata({.width = 1920, .height = 1080, .duration = 3}))
            << R"({"type":"video","videoData":{"width":1920,"height":1080,"duration":3}})";
        QTest::newRow("image, every field") << MediaMetadata::image(fullImage()) << fullImageJson;
        QTest::newRow("image, no alpha is written as false")
            << MediaMetadata::image(ImageMetadata({.width = 10, .height = 20}))
            << R"({"type":"image","imageData":{"width":10,"height":20,"hasAlpha":false}})";
        QTest::newRow("audio") << MediaMetadata::audio(fullAudio()) << fullAudioJson;
        QTest::newRow("error") << MediaMetadata::error("moov atom not found")
                               << R"({"type":"error","errorMessage":"moov atom not found"})";
        QTest::newRow("none") << MediaMetadata::none() << R"({"type":"none"})";
    }
    void goldenForms()
    {
        QFETCH(MediaMetadata, value);
        QFETCH(QString, json);
        const QJsonObject golden = parsed(json.toUtf8().constData());
        QCOMPARE(value.toJson().toObject(), golden);
        auto back = MediaMetadata::fromJson(golden, {});
        QVERIFY2(back, qPrintable(back ? QString() : back.error().toString()));
        QCOMPARE(*back, value);

        // Through the shared coder too: bytes out, same value back.
        auto bytes = sharedJSONEncoder().encode(value);
        QVERIFY(bytes);
        auto decoded = sharedJSONDecoder().decode<MediaMetadata>(*bytes);
        QVERIFY(decoded);
        QCOMPARE(*decoded, value);
    }

    void loadingIsStoredAsNone()
    {
        const MediaMetadata loading = MediaMetadata::loading();
        QCOMPARE(loading.toJson().toObject(), parsed(R"({"type":"none"})"));
        auto back = MediaMetadata::fromJson(loading.toJson(), {});
        QVERIFY(back);
        QCOMPARE(back->kind(), MediaMetadata::Case::none);
    }

    void decoding_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("kind"); // MediaMetadata::Case when ok

        const int none = int(MediaMetadata::Case::none);
        const int video = int(MediaMetadata::Case::video);
        const int error = int(MediaMetadata::Case::error);
        const int audio = int(MediaMetadata::Case::audio);
        const int image = int(MediaMetadata::Case::image);

        // "type" itself
        QTest::newRow("type absent") << "{}" << false << 0;
        QTest::newRow("type null") << R"({"type":null})" << false << 0;
        QTest::newRow("type wrong type") << R"({"type":1})" << false << 0;
        QTest::newRow("type names no case") << R"({"type":"thumbnail"})" << true << none;
        QTest::newRow("type loading") << R"({"type":"loading"})" << true << none;
        QTest::newRow("type in other letter case") << R"({"type":"Video","videoData":{"width":1,"height":1,"duration":1}})"
                                                   << true << none;
        QTest::newRow("type empty") << R"({"type":""})" << true << none;
        QTest::newRow("none ignores payloads") << R"({"type":"none","videoData":{"width":1,"height":1,"duration":1}})"
                                               << true << none;
        // payloads
        QTest::newRow("video without videoData") << R"({"type":"video"})" << false << 0;
        QTest::newRow("video with null videoData") << R"({"type":"video","videoData":null})" << false << 0;
        QTest::newRow("video with videoData of wrong type") << R"({"type":"video","videoData":[]})" << false << 0;
        QTest::newRow("video reads only its own payload")
            << R"({"type":"video","videoData":{"width":1,"height":1,"duration":1},"audioData":5})" << true << video;
        QTest::newRow("error without message") << R"({"type":"error"})" << false << 0;
        QTest::newRow("error with empty message") << R"({"type":"error","errorMessage":""})" << true << error;
        QTest::newRow("error message wrong type") << R"({"type":"error","errorMessage":404})" << false << 0;
        // members of the records
        QTest::newRow("video width absent") << R"({"type":"video","videoData":{"height":1,"duration":1}})" << false << 0;
        QTest::newRow("video width null") << R"({"type":"video","videoData":{"width":null,"height":1,"duration":1}})"
                                          << false << 0;
        QTest::newRow("video width wrong type")
            << R"({"type":"video","videoData":{"width":"1920","height":1,"duration":1}})" << false << 0;
        QTest::newRow("video width with a fraction")
            << R"({"type":"video","videoData":{"width":1920.5,"height":1,"duration":1}})" << false << 0;
        QTest::newRow("video extra member") << R"({"type":"video","videoData":{"width":1,"height":1,"duration":1,"rotation":90}})"
                                            << true << video;
        QTest::newRow("video optional null")
            << R"({"type":"video","videoData":{"width":1,"height":1,"duration":1,"codec":null,"capture":null}})" << true
            << video;
        QTest::newRow("video optional wrong type")
            << R"({"type":"video","videoData":{"width":1,"height":1,"duration":1,"frameRate":"25"}})" << false << 0;
        QTest::newRow("capture date not ISO-8601")
            << R"({"type":"video","videoData":{"width":1,"height":1,"duration":1,"capture":{"captureDate":"yesterday"}}})"
            << false << 0;
        QTest::newRow("capture with nothing is accepted")
            << R"({"type":"video","videoData":{"width":1,"height":1,"duration":1,"capture":{}}})" << true << video;
        QTest::newRow("image hasAlpha absent") << R"({"type":"image","imageData":{"width":1,"height":1}})" << false << 0;
        QTest::newRow("image hasAlpha wrong type")
            << R"({"type":"image","imageData":{"width":1,"height":1,"hasAlpha":0}})" << false << 0;
        QTest::newRow("image capture iso wrong type")
            << R"({"type":"image","imageData":{"width":1,"height":1,"hasAlpha":true,"capture":{"isoSpeed":"100"}}})"
            << false << 0;
        QTest::newRow("image extra member") << R"({"type":"image","imageData":{"width":1,"height":1,"hasAlpha":true,"orientation":6}})"
                                            << true << image;
        QTest::newRow("audio channels absent") << R"({"type":"audio","audioData":{"duration":1,"sampleRate":48000}})"
                                               << false << 0;
        QTest::newRow("audio sampleRate null")
            << R"({"type":"audio","audioData":{"duration":1,"sampleRate":null,"channels":2}})" << false << 0;
        QTest::newRow("audio bitDepth wrong type")
            << R"({"type":"audio","audioData":{"duration":1,"sampleRate":48000,"channels":2,"bitDepth":"24"}})" << false
            << 0;
        QTest::newRow("audio minimal") << R"({"type":"audio","audioData":{"duration":12.5,"sampleRate":48000,"channels":2}})"
                                       << true << audio;
    }
    void decoding()
    {
        QFETCH(QString, json);
        QFETCH(bool, ok);
        QFETCH(int, kind);
        auto decoded = MediaMetadata::fromJson(parsed(json.toUtf8().constData()), QStringLiteral("metadata"));
        QCOMPARE(bool(decoded), ok);
        if (ok)
            QCOMPARE(int(decoded->kind()), kind);
        else
            QVERIFY(decoded.error().path.startsWith(QLatin1String("metadata")));
    }

    void nullOptionalReadsAbsentAndIsNotWrittenBack()
    {
        auto decoded = MediaMetadata::fromJson(
            parsed(R"({"type":"audio","audioData":{"duration":1,"sampleRate":0,"channels":0,"codec":null}})"), {});
        QVERIFY(decoded);
        QVERIFY(!decoded->audioData()->codec());
        QVERIFY(!decoded->toJson().toObject().value("audioData").toObject().contains("codec"));
    }

    void equality()
    {
        const MediaMetadata a = MediaMetadata::video(fullVideo());
        VideoMetadata::Fields changed = fullVideo().fields();
        VideoCaptureMetadata::Fields capture = changed.capture->fields();
        capture.captureDate = capture.captureDate->addSecs(1);
        changed.capture = VideoCaptureMetadata(capture);
        QVERIFY(a == MediaMetadata::video(fullVideo()));
        QVERIFY(a != MediaMetadata::video(VideoMetadata(changed)));
        QVERIFY(MediaMetadata::loading() == MediaMetadata::loading());
        QVERIFY(MediaMetadata::none() == MediaMetadata::none());
        QVERIFY(MediaMetadata::loading() != MediaMetadata::none());
        QVERIFY(MediaMetadata::error("x") != MediaMetadata::error("y"));
        QVERIFY(MediaMetadata::error("") != MediaMetadata::none());
    }

    void hasAnyValue()
    {
        QVERIFY(!VideoCaptureMetadata().hasAnyValue());
        QVERIFY(VideoCaptureMetadata({.gpsLatitude = 0.0}).hasAnyValue());
        QVERIFY(!ImageCaptureMetadata().hasAnyValue());
        QVERIFY(ImageCaptureMetadata({.isoSpeed = 100}).hasAnyValue());
        QVERIFY(ImageCaptureMetadata({.gpsLongitude = -0.1}).hasAnyValue());
    }

    // A broken file can give NaN or infinity; the shared encoder refuses any
    // value holding one, which would cost the whole metadata cache file.
    void nonFiniteNumbersBecomeAbsent_data()
    {
        QTest::addColumn<double>("bad");
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity();
    }
    void nonFiniteNumbersBecomeAbsent()
    {
        QFETCH(double, bad);
        const VideoMetadata video({.width = 1, .height = 1, .frameRate = bad, .duration = bad,
                                   .capture = VideoCaptureMetadata({.cameraMake = "X", .gpsLatitude = bad, .gpsLongitude = bad})});
        QVERIFY(!video.frameRate());
        QCOMPARE(video.duration(), 0.0);
        QVERIFY(!video.capture()->gpsLatitude());
        QVERIFY(!video.capture()->gpsLongitude());
        QVERIFY(video.capture()->hasAnyValue());

        const ImageCaptureMetadata capture({.fNumber = bad, .exposureTime = bad, .focalLength = bad, .gpsLatitude = bad,
                                            .gpsLongitude = bad});
        QVERIFY(!capture.hasAnyValue());
        const ImageMetadata image({.width = 1, .height = 1, .dpi = bad, .hasAlpha = true, .capture = capture});
        QVERIFY(!image.dpi());
        const AudioMetadata audio({.duration = bad, .sampleRate = 48000, .channels = 2});
        QCOMPARE(audio.duration(), 0.0);

        // The whole cache, with the broken file among good ones, still writes.
        const QList<MediaMetadata> cache{MediaMetadata::video(fullVideo()), MediaMetadata::video(video),
                                         MediaMetadata::image(image), MediaMetadata::audio(audio)};
        auto bytes = sharedJSONEncoder().encode(cache);
        QVERIFY2(bytes, qPrintable(bytes ? QString() : bytes.error().toString()));
        auto back = sharedJSONDecoder().decode<QList<MediaMetadata>>(*bytes);
        QVERIFY(back);
        QCOMPARE(*back, cache);

        // Reading applies the same rule to values that never came from text.
        QJsonObject data{{"width", 1}, {"height", 1}, {"duration", bad}, {"frameRate", bad}};
        auto read = MediaMetadata::fromJson(QJsonObject{{"type", "video"}, {"videoData", data}}, {});
        QVERIFY(read);
        QVERIFY(!read->videoData()->frameRate());
        QCOMPARE(read->videoData()->duration(), 0.0);
        QVERIFY(sharedJSONEncoder().encode(*read));
    }
};

QTEST_GUILESS_MAIN(TestMediaMetadata)
#include "tst_mediametadata.moc"
