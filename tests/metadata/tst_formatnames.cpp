#include "metadata/FormatDescription.h"

#include <QTest>

using namespace rc;

Q_DECLARE_METATYPE(VideoFormatDescription)
Q_DECLARE_METATYPE(AudioFormatDescription)

namespace {

VideoFormatDescription video(FourCharCode subtype, std::optional<VideoFormatExtensions> ext = VideoFormatExtensions())
{
    return {subtype, QString(), std::move(ext)};
}

VideoFormatExtensions fields(std::optional<qint64> count, std::optional<QString> detail)
{
    VideoFormatExtensions ext;
    ext.fieldCount = count;
    ext.fieldDetail = std::move(detail);
    return ext;
}

} // namespace

class TestFormatNames : public QObject
{
    Q_OBJECT
private slots:
    void codecName_data()
    {
        QTest::addColumn<VideoFormatDescription>("description");
        QTest::addColumn<QString>("name");
        QTest::newRow("avc1") << video(fourCharCode("avc1")) << "H.264";
        QTest::newRow("avc3 is not in the table") << video(fourCharCode("avc3")) << "avc3";
        QTest::newRow("hvc1") << video(fourCharCode("hvc1")) << "HEVC (H.265)";
        QTest::newRow("hev1 keeps its code") << video(fourCharCode("hev1")) << "hev1";
        QTest::newRow("dvh1 keeps its code") << video(fourCharCode("dvh1")) << "dvh1";
        QTest::newRow("apco") << video(fourCharCode("apco")) << "ProRes 422 Proxy";
        QTest::newRow("apcs") << video(fourCharCode("apcs")) << "ProRes 422 LT";
        QTest::newRow("apcn") << video(fourCharCode("apcn")) << "ProRes 422";
        QTest::newRow("apch") << video(fourCharCode("apch")) << "ProRes 422 HQ";
        QTest::newRow("ap4h") << video(fourCharCode("ap4h")) << "ProRes 4444";
        QTest::newRow("ap4x") << video(fourCharCode("ap4x")) << "ProRes 4444 XQ";
        QTest::newRow("aprn") << video(fourCharCode("aprn")) << "ProRes RAW";
        QTest::newRow("aprh") << video(fourCharCode("aprh")) << "ProRes RAW HQ";
        QTest::newRow("trailing blank stripped") << video(fourCharCode("mp4 ")) << "mp4";
        QTest::newRow("leading blank stripped") << video(fourCharCode(" jpg")) << "jpg";
        QTest::newRow("high bytes as Latin-1") << video(0xE9616263u) << QString::fromUtf8("éabc");
        QTest::newRow("no code: the codec's own name")
            << VideoFormatDescription{0, QStringLiteral("vp8"), std::nullopt} << "vp8";
    }
    void codecName()
    {
        QFETCH(VideoFormatDescription, description);
        QFETCH(QString, name);
        QCOMPARE(videoCodecName(description), name);
    }

    void colorAndHdr_data()
    {
        QTest::addColumn<VideoFormatDescription>("description");
        QTest::addColumn<QString>("colorSpace");
        QTest::addColumn<QString>("hdr");
        const auto with = [](const char *primaries, const char *transfer, const char *logTransfer = nullptr) {
            VideoFormatExtensions ext;
            if (primaries)
                ext.colorPrimaries = QString::fromLatin1(primaries);
            if (transfer)
                ext.transferFunction = QString::fromLatin1(transfer);
            if (logTransfer)
                ext.logTransferFunction = QString::fromLatin1(logTransfer);
            return video(fourCharCode("hvc1"), ext);
        };
        QTest::newRow("709 SDR") << with("ITU_R_709_2", "ITU_R_709_2") << "Rec. 709" << QString();
        QTest::newRow("2020 HLG") << with("ITU_R_2020", "ITU_R_2100_HLG") << "Rec. 2020" << "HDR (HLG)";
        QTest::newRow("2020 PQ") << with("ITU_R_2020", "SMPTE_ST_2084_PQ") << "Rec. 2020" << "HDR10 (PQ)";
        QTest::newRow("P3 D65") << with("P3_D65", nullptr) << "Display P3" << QString();
        QTest::newRow("DCI P3") << with("P3_DCI", nullptr) << "Display P3" << QString();
        QTest::newRow("other primaries unchanged") << with("EBU_3213", nullptr) << "EBU_3213" << QString();
        QTest::newRow("Apple Log before the transfer function")
            << with("ITU_R_2020", "ITU_R_2100_HLG", "AppleLog") << "Rec. 2020" << "Apple Log";
        QTest::newRow("no extensions") << video(fourCharCode("hvc1"), std::nullopt) << QString() << QString();
        QTest::newRow("dvh1 without extensions is Dolby Vision")
            << video(fourCharCode("dvh1"), std::nullopt) << QString() << "Dolby Vision";
    }
    void colorAndHdr()
    {
        QFETCH(VideoFormatDescription, description);
        QFETCH(QString, colorSpace);
        QFETCH(QString, hdr);
        QCOMPARE(colorSpaceName(description).value_or(QString()), colorSpace);
        QCOMPARE(hdrFormatName(description).value_or(QString()), hdr);
    }

    void scanMode_data()
    {
        QTest::addColumn<VideoFormatDescription>("description");
        QTest::addColumn<QString>("mode");
        QTest::newRow("no extensions") << video(fourCharCode("avc1"), std::nullopt) << "Progressive";
        QTest::newRow("no field count") << video(fourCharCode("avc1"), fields(std::nullopt, std::nullopt)) << "Progressive";
        QTest::newRow("one field") << video(fourCharCode("avc1"), fields(1, QStringLiteral("TemporalTopFirst")))
                                   << "Progressive";
        QTest::newRow("top first") << video(fourCharCode("avc1"), fields(2, QStringLiteral("TemporalTopFirst")))
                                   << "Interlaced (TFF)";
        QTest::newRow("bottom first") << video(fourCharCode("avc1"), fields(2, QStringLiteral("TemporalBottomFirst")))
                                      << "Interlaced (BFF)";
        QTest::newRow("spatial detail") << video(fourCharCode("avc1"), fields(2, QStringLiteral("SpatialFirstLineEarly")))
                                        << "Interlaced";
        QTest::newRow("two fields, no detail") << video(fourCharCode("avc1"), fields(2, std::nullopt)) << "Interlaced";
    }
    void scanMode()
    {
        QFETCH(VideoFormatDescription, description);
        QFETCH(QString, mode);
        QCOMPARE(scanModeName(description), mode);
    }

    void bitDepth()
    {
        VideoFormatExtensions ext;
        ext.bitsPerComponent = 10;
        QCOMPARE(videoBitDepth(video(fourCharCode("apch"), ext)), std::optional<qint64>(10));
        QCOMPARE(videoBitDepth(video(fourCharCode("apch"), VideoFormatExtensions())), std::nullopt);
        QCOMPARE(videoBitDepth(video(fourCharCode("apch"), std::nullopt)), std::nullopt);
    }

    void audioCodec_data()
    {
        QTest::addColumn<quint32>("subtype");
        QTest::addColumn<QString>("name");
        QTest::newRow("aac") << fourCharCode("aac ") << "AAC";
        QTest::newRow("aac without its blank is another code") << fourCharCode("aacx") << QString();
        QTest::newRow("mp3") << fourCharCode(".mp3") << "MP3";
        QTest::newRow("ac-3") << fourCharCode("ac-3") << "AC3";
        QTest::newRow("ec-3") << fourCharCode("ec-3") << "E-AC3";
        QTest::newRow("alac") << fourCharCode("alac") << "Apple Lossless";
        QTest::newRow("flac") << fourCharCode("flac") << "FLAC";
        QTest::newRow("lpcm") << fourCharCode("lpcm") << "PCM";
        QTest::newRow("opus") << fourCharCode("opus") << QString();
        QTest::newRow("none") << 0u << QString();
    }
    void audioCodec()
    {
        QFETCH(quint32, subtype);
        QFETCH(QString, name);
        QCOMPARE(audioCodecName(AudioFormatDescription{subtype, std::nullopt}).value_or(QString()), name);
    }

    void rounding_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QVariant>("rounded");
        QTest::newRow("half up") << 2.5 << QVariant(3ll);
        QTest::newRow("half away from zero below zero") << -2.5 << QVariant(-3ll);
        QTest::newRow("just below half") << 47999.49 << QVariant(47999ll);
        QTest::newRow("nan") << qQNaN() << QVariant();
        QTest::newRow("infinite") << qInf() << QVariant();
        QTest::newRow("2^63 does not fit") << 9223372036854775808.0 << QVariant();
        QTest::newRow("-2^63 fits") << -9223372036854775808.0 << QVariant(std::numeric_limits<qint64>::min());
    }
    void rounding()
    {
        QFETCH(double, value);
        QFETCH(QVariant, rounded);
        const auto r = roundedToInt64(value);
        QCOMPARE(r.has_value(), rounded.isValid());
        if (r)
            QCOMPARE(*r, rounded.toLongLong());
    }
};

QTEST_GUILESS_MAIN(TestFormatNames)
#include "tst_formatnames.moc"
