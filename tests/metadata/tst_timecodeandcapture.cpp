#include "metadata/CaptureMetadataParsing.h"
#include "metadata/TimecodeText.h"

#include <QTest>

using namespace rc;

namespace {

QDateTime utc(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

CaptureMetadataItem item(const char *identifier, std::optional<QString> text,
                         std::optional<QDateTime> date = std::nullopt)
{
    return {QString::fromLatin1(identifier), std::move(text), std::move(date)};
}

} // namespace

using Items = QList<CaptureMetadataItem>;
Q_DECLARE_METATYPE(Items)
Q_DECLARE_METATYPE(VideoCaptureMetadata)

class TestTimecodeAndCapture : public QObject
{
    Q_OBJECT
private slots:
    void timecode_data()
    {
        QTest::addColumn<quint32>("frame");
        QTest::addColumn<qint64>("fps");
        QTest::addColumn<bool>("dropFrame");
        QTest::addColumn<QString>("text");
        QTest::newRow("29.97 df last frame of the first minute") << 1799u << 30ll << true << "00:00:59;29";
        QTest::newRow("29.97 df first frame of minute 1 skips ;00 and ;01") << 1800u << 30ll << true << "00:01:00;02";
        QTest::newRow("29.97 df the tenth minute keeps ;00") << 17982u << 30ll << true << "00:10:00;00";
        QTest::newRow("29.97 df one frame before ten minutes") << 17981u << 30ll << true << "00:09:59;29";
        QTest::newRow("29.97 df one hour") << 6u * 17982u << 30ll << true << "01:00:00;00";
        QTest::newRow("59.94 df last frame of the first minute") << 3596u << 60ll << true << "00:00:59;56";
        QTest::newRow("59.94 df first frame of minute 1") << 3600u << 60ll << true << "00:01:00;04";
        QTest::newRow("25 fps one hour") << 90000u << 25ll << false << "01:00:00:00";
        QTest::newRow("24 fps with the flag stays colon form") << 86400u << 24ll << true << "01:00:00:00";
        QTest::newRow("30 fps without drop frame, hours not wrapped") << 30u * 86400u << 30ll << false << "24:00:00:00";
        QTest::newRow("30 fps ndf same frame as df row") << 1800u << 30ll << false << "00:01:00:00";
        QTest::newRow("rate below 1") << 1234u << 0ll << true << "00:00:00:00";
        QTest::newRow("frame zero") << 0u << 30ll << true << "00:00:00;00";
    }
    void timecode()
    {
        QFETCH(quint32, frame);
        QFETCH(qint64, fps);
        QFETCH(bool, dropFrame);
        QFETCH(QString, text);
        QCOMPARE(formatTimecode(frame, fps, dropFrame), text);
    }

    void captureDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("instant");
        const QDateTime none;
        QTest::newRow("four-digit offset gains its colon") << "2023-05-01T12:34:56+0900" << utc(2023, 5, 1, 3, 34, 56);
        QTest::newRow("colon offset") << "2023-05-01T12:34:56+09:00" << utc(2023, 5, 1, 3, 34, 56);
        QTest::newRow("negative offset") << "2023-05-01T12:34:56-0130" << utc(2023, 5, 1, 14, 4, 56);
        QTest::newRow("zulu") << "2023-05-01T12:34:56Z" << utc(2023, 5, 1, 12, 34, 56);
        QTest::newRow("fractional seconds") << "2023-05-01T12:34:56.5Z" << none;
        QTest::newRow("fractional seconds with four-digit zone") << "2023-05-01T12:34:56.123+0900" << none;
        QTest::newRow("blank instead of T") << "2023-05-01 12:34:56Z" << none;
        QTest::newRow("no zone") << "2023-05-01T12:34:56" << none;
        QTest::newRow("lower-case zulu") << "2023-05-01T12:34:56z" << none;
        QTest::newRow("three-digit zone") << "2023-05-01T12:34:56+090" << none;
        QTest::newRow("impossible day") << "2023-02-30T12:34:56Z" << none;
        QTest::newRow("empty") << "" << none;
    }
    void captureDate()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, instant);
        const auto parsed = parseCaptureDate(text);
        QCOMPARE(parsed.has_value(), instant.isValid());
        if (parsed)
            QCOMPARE(*parsed, instant);
    }

    void iso6709_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("latitude");
        QTest::addColumn<QVariant>("longitude");
        const QVariant none;
        QTest::newRow("altitude ignored") << "+37.5665+126.9780+012.345/" << QVariant(37.5665) << QVariant(126.978);
        QTest::newRow("southern and eastern") << "-33.8688+151.2093/" << QVariant(-33.8688) << QVariant(151.2093);
        QTest::newRow("no slash") << "-33.8688+151.2093" << QVariant(-33.8688) << QVariant(151.2093);
        QTest::newRow("latitude only") << "+37.5665/" << QVariant(37.5665) << none;
        QTest::newRow("slash alone") << "/" << none << none;
        QTest::newRow("empty") << "" << none << none;
        QTest::newRow("only one trailing slash dropped") << "+1+2//" << QVariant(1.0) << none;
        QTest::newRow("broken piece moves the next number up") << "+12.5x-45.0+10/" << QVariant(-45.0) << QVariant(10.0);
        QTest::newRow("sign inside an exponent starts a piece") << "+1e-5+20/" << QVariant(-5.0) << QVariant(20.0);
        QTest::newRow("leading white space refused, though strtod skips it") << "\t5+2/" << QVariant(2.0) << none;
        QTest::newRow("trailing blank refused") << "+1 +2/" << QVariant(2.0) << none;
        QTest::newRow("double sign") << "+-5+7/" << QVariant(-5.0) << QVariant(7.0);
    }
    void iso6709()
    {
        QFETCH(QString, text);
        QFETCH(QVariant, latitude);
        QFETCH(QVariant, longitude);
        const auto [lat, lon] = parseISO6709(text);
        QCOMPARE(lat.has_value(), latitude.isValid());
        QCOMPARE(lon.has_value(), longitude.isValid());
        if (lat)
            QCOMPARE(*lat, latitude.toDouble());
        if (lon)
            QCOMPARE(*lon, longitude.toDouble());
    }

    void captureItems_data()
    {
        using namespace captureIdentifier;
        QTest::addColumn<Items>("items");
        QTest::addColumn<VideoCaptureMetadata>("expected");
        const QString apple = QStringLiteral("Apple"), sony = QStringLiteral("Sony");
        QTest::newRow("no items") << Items{} << VideoCaptureMetadata();
        QTest::newRow("manufacturer after make wins")
            << Items{item(make, apple), item(manufacturer, sony)} << VideoCaptureMetadata({.cameraMake = sony});
        QTest::newRow("manufacturer before make wins")
            << Items{item(manufacturer, sony), item(make, apple)} << VideoCaptureMetadata({.cameraMake = sony});
        QTest::newRow("manufacturer without text leaves the make")
            << Items{item(manufacturer, std::nullopt), item(make, apple)} << VideoCaptureMetadata({.cameraMake = apple});
        QTest::newRow("second model without text clears the first")
            << Items{item(model, QStringLiteral("A")), item(model, std::nullopt)} << VideoCaptureMetadata();
        QTest::newRow("unknown identifier and case differences are ignored")
            << Items{item("common/Make", apple), item("mdta/com.apple.quicktime.make", apple)} << VideoCaptureMetadata();
        QTest::newRow("date text parsed")
            << Items{item(creationDate, QStringLiteral("2023-05-01T12:34:56Z"))}
            << VideoCaptureMetadata({.captureDate = utc(2023, 5, 1, 12, 34, 56)});
        QTest::newRow("unparsable text does not consult the instant")
            << Items{item(creationDate, QStringLiteral("2023-05-01 12:34:56"), utc(2020, 1, 1, 0, 0, 0))}
            << VideoCaptureMetadata();
        QTest::newRow("instant without text")
            << Items{item(creationDate, std::nullopt, utc(2020, 1, 1, 0, 0, 0))}
            << VideoCaptureMetadata({.captureDate = utc(2020, 1, 1, 0, 0, 0)});
        QTest::newRow("neither keeps the earlier date")
            << Items{item(creationDate, QStringLiteral("2023-05-01T12:34:56Z")), item(creationDate, std::nullopt)}
            << VideoCaptureMetadata({.captureDate = utc(2023, 5, 1, 12, 34, 56)});
        QTest::newRow("later unparsable text clears the earlier date")
            << Items{item(creationDate, QStringLiteral("2023-05-01T12:34:56Z")), item(creationDate, QStringLiteral("x"))}
            << VideoCaptureMetadata();
        QTest::newRow("location without text keeps earlier coordinates")
            << Items{item(locationISO6709, QStringLiteral("+1+2/")), item(locationISO6709, std::nullopt)}
            << VideoCaptureMetadata({.gpsLatitude = 1.0, .gpsLongitude = 2.0});
        QTest::newRow("empty location clears earlier coordinates")
            << Items{item(locationISO6709, QStringLiteral("+1+2/")), item(locationISO6709, QStringLiteral("/"))}
            << VideoCaptureMetadata();
        QTest::newRow("software")
            << Items{item(software, QStringLiteral("17.1"))} << VideoCaptureMetadata({.software = QStringLiteral("17.1")});
    }
    void captureItems()
    {
        QFETCH(Items, items);
        QFETCH(VideoCaptureMetadata, expected);
        QCOMPARE(captureMetadataFromItems(items), expected);
    }
};

QTEST_GUILESS_MAIN(TestTimecodeAndCapture)
#include "tst_timecodeandcapture.moc"
