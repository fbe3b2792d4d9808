// The landing picture of our decoding's exact seek, decoded without the
// pictures nothing refers to, and from the group before when the key frame
// opens its group: it is the very picture that playing through shows.
#include "metadata/VideoFrameDecoder.h"
#include "support/media/MediaClipBuilder.h"

#include <QGuiApplication>
#include <QtTest>

using namespace rc;
using rc::test::MediaClipBuilder;

class TestExactSeek : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<MediaClipBuilder> m_clips;

    // 3 s of moving pictures (every frame differs), key frames 2 s apart,
    // with B-frames, most of which nothing refers to.
    QString clip(const QString &name, const QStringList &encode)
    {
        return m_clips->run(name, QStringList{"-f", "lavfi", "-i", "testsrc2=s=320x180:r=25:d=3"} + encode
                                      + QStringList{"-g", "50", "-keyint_min", "50", "-bf", "3"});
    }

private slots:
    void initTestCase()
    {
        if (!MediaClipBuilder::ffmpegAvailable())
            QSKIP("the ffmpeg command is not installed");
        m_clips = std::make_unique<MediaClipBuilder>(m_dir.path());
    }

    void landsOnThePicturePlayingShows_data()
    {
        QTest::addColumn<QString>("encoder");
        QTest::addColumn<QStringList>("encode");
        QTest::addColumn<qint64>("target");
        const QStringList h264{"-c:v", "libx264", "-pix_fmt", "yuv420p"};
        const QStringList hevc10{"-c:v", "libx265", "-tag:v", "hvc1", "-pix_fmt", "yuv420p10le", "-x265-params",
                                 "log-level=error"};
        // The last picture before the next key frame, one in the middle of
        // the group, the key frame and the picture after it.
        for (qint64 target : {1960, 1000, 2000, 2040, 0}) {
            QTest::addRow("H.264 at %lld", target) << "libx264" << h264 << target;
            QTest::addRow("HEVC Main 10 at %lld", target) << "libx265" << hevc10 << target;
        }
    }
    void landsOnThePicturePlayingShows()
    {
        QFETCH(QString, encoder);
        QFETCH(QStringList, encode);
        QFETCH(qint64, target);
        if (!MediaClipBuilder::hasEncoder(encoder))
            QSKIP(qPrintable(encoder + QStringLiteral(" is not available")));
        const QString path = clip(encoder + QStringLiteral(".mov"), encode);
        QVERIFY2(!path.isEmpty(), qPrintable(m_clips->lastError()));

        // Every picture converted: none is skipped as a late player would.
        const auto always = [](qint64) { return true; };
        auto through = VideoFrameDecoder::open(path, CancellationToken::none(), nullptr);
        QVERIFY(through);
        QImage played;
        while (auto frame = through->nextIf(always)) {
            if (frame->ptsMs == target) {
                played = frame->image;
                break;
            }
        }
        QVERIFY(!played.isNull());

        auto seeking = VideoFrameDecoder::open(path, CancellationToken::none(), nullptr);
        QVERIFY(seeking->nextIf(always)); // from somewhere else in the file
        const auto landed = seeking->seekExact(target);
        QVERIFY(landed);
        QCOMPARE(landed->ptsMs, target);
        QVERIFY(landed->image == played);
        // Playing on from there decodes every picture again.
        const auto after = seeking->nextIf(always);
        QVERIFY(after);
        QCOMPARE(after->ptsMs, target + 40);
    }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TestExactSeek test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_exactseek.moc"
