#include "FakePlayback.h"

#include "core/Localizable.h"
#include "core/VolumeEventService.h"
#include "metadata/WaveformCacheStore.h"
#include "platform/MountMonitor.h"
#include "preview/VideoPlayerBox.h"
#include "ui/UITextSizeScaling.h"
#include "support/FakeClock.h"
#include "support/FakeMountTable.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QtTest>

using namespace rc;
using namespace std::chrono_literals;
using rc::test::FakeClock;
using rc::test::FakePlayback;

Q_DECLARE_METATYPE(VideoPlayerBox::Content)

namespace {

FCPMediaFile mediaFile(const QString &path, MediaKind kind, bool link = false)
{
    FCPMediaFile f;
    f.id = QUuid::createUuid();
    f.url = path;
    f.name = path.section(u'/', -1);
    f.mediaType = kind;
    f.isSymlink = link;
    return f;
}

void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

} // namespace

class TestInlinePreview : public QObject
{
    Q_OBJECT

private:
    struct Rig {
        test::TestEnvironment env;
        QTemporaryDir dir;
        FakeClock clock;
        test::FakeMountTable table;
        platform::MountMonitor monitor{table, QString()};
        VolumeEventService volumes{monitor};
        WaveformCacheStore waveforms{WaveformCacheStore::Options{.folder = dir.filePath("waveforms"), .extractor = {}}};
        QList<std::shared_ptr<FakePlayback>> made;
        std::function<void(const QString &)> whileMaking; // called as a player is made, with its path
        std::optional<VideoGeometry> geometry = VideoGeometry{QSize(640, 360), 0};
        QList<std::optional<double>> aspects;
        std::unique_ptr<VideoPlayerBox> box;

        Rig()
        {
            PreviewServices services;
            services.clock = &clock;
            services.volumes = &volumes;
            services.waveforms = &waveforms;
            services.route = [](const QString &, bool) { return PlaybackRoute::qtBackend; };
            services.playbackFactory = [this](const QString &opened, PlaybackRoute) {
                // The player is given the opened file ("/proc/self/fd/N"),
                // which leads to the file itself.
                const QString path = QFileInfo(opened).canonicalFilePath();
                auto p = std::make_shared<FakePlayback>(path);
                made << p;
                if (whileMaking)
                    whileMaking(path);
                return std::static_pointer_cast<MediaPlayback>(p);
            };
            services.videoGeometry = [this](QString) -> QCoro::Task<std::optional<VideoGeometry>> {
                co_return geometry;
            };
            box = std::make_unique<VideoPlayerBox>(services);
            box->setOnMediaAspectChanged([this](std::optional<double> a) { aspects << a; });
            box->resize(320, 180);
        }
        QString path(const QString &name) const { return dir.filePath(name); }
        // Past the settle delay, then until the load has come back.
        void settle() { clock.advance(150ms); }
    };

private slots:
    void initTestCase() { qputenv("REELCASK_VOLUMES_DIR", QByteArray()); }

    // Selecting a file and then nothing within the settle delay loads nothing.
    void settleDelay()
    {
        Rig rig;
        const QString clip = rig.path("a.mov");
        touch(clip);
        rig.box->show();
        QCOMPARE(rig.aspects, QList<std::optional<double>>{std::nullopt});
        rig.box->setSelectedFile(mediaFile(clip, MediaKind::video));
        rig.clock.advance(60ms);
        rig.box->setSelectedFile(std::nullopt);
        rig.clock.advance(200ms);
        test::drainEvents();
        QVERIFY(rig.made.isEmpty());
        QCOMPARE(rig.box->content(), VideoPlayerBox::Content::idle);
        QCOMPARE(rig.aspects.last(), std::optional<double>());
    }

    // A video plays at 16:9 until its aspect is known; a quarter turn gives the
    // rotated aspect; a new record of the same path does not reload.
    void videoAspect_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<double>("aspect");
        QTest::newRow("upright") << 0 << 640.0 / 360.0;
        QTest::newRow("a quarter turn") << 90 << 360.0 / 640.0;
        QTest::newRow("three quarters") << 270 << 360.0 / 640.0;
        QTest::newRow("a half turn") << 180 << 640.0 / 360.0;
    }
    void videoAspect()
    {
        QFETCH(int, rotation);
        QFETCH(double, aspect);
        Rig rig;
        rig.geometry = VideoGeometry{QSize(640, 360), rotation};
        const QString clip = rig.path("a.mov");
        touch(clip);
        rig.box->show();
        rig.box->setSelectedFile(mediaFile(clip, MediaKind::video));
        QCOMPARE(rig.box->content(), VideoPlayerBox::Content::loading);
        rig.settle();
        QTRY_VERIFY(rig.box->videoAspect().has_value());
        QCOMPARE(rig.made.size(), 1);
        QVERIFY(!rig.made[0]->isPlaying());
        QCOMPARE(rig.box->content(), VideoPlayerBox::Content::video);
        QVERIFY(qFuzzyCompare(*rig.box->videoAspect(), aspect));
        QVERIFY(qFuzzyCompare(*rig.aspects.last(), aspect));
        QCOMPARE(rig.box->loadedMediaURL(), std::optional<QString>(clip));

        FCPMediaFile again = mediaFile(clip, MediaKind::video);
        again.sizeBytes = 1234;
        rig.box->setSelectedFile(again);
        rig.settle();
        test::drainEvents();
        QCOMPARE(rig.made.size(), 1);
    }

    void imageAspect()
    {
        Rig rig;
        const QString picture = rig.path("p.png");
        QImage(40, 20, QImage::Format_RGB32).save(picture);
        rig.box->show();
        rig.box->setSelectedFile(mediaFile(picture, MediaKind::image));
        rig.settle();
        QTRY_COMPARE(rig.box->content(), VideoPlayerBox::Content::image);
        QCOMPARE(rig.aspects.last(), std::optional<double>(2.0));
        QVERIFY(!rig.box->loadedMediaURL());
        QVERIFY(rig.made.isEmpty());
    }

    // A file that exists but cannot be played or decoded says so in the
    // player's place, whether the player fails after opening it (a video, a
    // sound) or the picture cannot be read; a player that comes up ready
    // shows no message.
    void unreadableFileSaysWhy_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("fails");
        QTest::newRow("video the player cannot decode") << int(MediaKind::video) << true;
        QTest::newRow("sound the player cannot decode") << int(MediaKind::audio) << true;
        QTest::newRow("picture that cannot be read") << int(MediaKind::image) << true;
        QTest::newRow("video that plays") << int(MediaKind::video) << false;
    }
    void unreadableFileSaysWhy()
    {
        QFETCH(int, kind);
        QFETCH(bool, fails);
        setLocalizationLanguage(QLocale::English);
        Rig rig;
        const QString path = rig.path(kind == int(MediaKind::image) ? "broken.png" : "broken.mov");
        touch(path); // one byte: no picture, no stream
        rig.box->show();
        rig.box->setSelectedFile(mediaFile(path, MediaKind(kind)));
        rig.settle();
        QTRY_VERIFY(!rig.box->isLoadingPreview());
        if (kind != int(MediaKind::image)) {
            QCOMPARE(rig.made.size(), 1);
            rig.made[0]->status = fails ? MediaPlayback::ItemStatus::failed : MediaPlayback::ItemStatus::ready;
            emit rig.made[0]->itemStatusChanged();
        }
        test::drainEvents();
        if (!fails) {
            QCOMPARE(rig.box->content(), VideoPlayerBox::Content::video);
            QVERIFY(rig.box->unplayableText().isEmpty());
            return;
        }
        QCOMPARE(rig.box->content(), VideoPlayerBox::Content::unplayable);
        QCOMPARE(rig.box->unplayableText(), QStringLiteral("This file cannot be played."));
        // Another file afterwards starts from a clean box.
        const QString clip = rig.path("fine.mov");
        touch(clip);
        rig.box->setSelectedFile(mediaFile(clip, MediaKind::video));
        rig.settle();
        QTRY_COMPARE(rig.box->content(), VideoPlayerBox::Content::video);
    }

    // The box's hints follow the text size chosen after the box was made, at
    // each of the three sizes, and their text fits the label drawing it.
    void hintsFollowTheTextSize_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("small") << int(UITextSize::small);
        QTest::newRow("medium") << int(UITextSize::medium);
        QTest::newRow("large") << int(UITextSize::large);
    }
    void hintsFollowTheTextSize()
    {
        QFETCH(int, size);
        setLocalizationLanguage(QLocale::English);
        Rig rig;
        rig.box->resize(480, 270);
        rig.box->show();
        const QString path = rig.path("broken.png");
        touch(path);
        rig.box->setSelectedFile(mediaFile(path, MediaKind::image));
        rig.settle();
        QTRY_COMPARE(rig.box->content(), VideoPlayerBox::Content::unplayable);
        QLabel *hint = nullptr;
        for (QLabel *label : rig.box->findChildren<QLabel *>())
            if (label->text() == rig.box->unplayableText() && label->isVisible())
                hint = label;
        QVERIFY(hint);
        const double small = hint->font().pointSizeF();
        applyUITextSize(rig.box.get(), UITextSize(size));
        test::drainEvents();
        const double factor = uiFontScale(UITextSize(size));
        QVERIFY2(qAbs(hint->font().pointSizeF() - small * factor) < 0.6,
                 qPrintable(QString::number(hint->font().pointSizeF())));
        // Not clipped: the text's drawn bounds fit the label's rectangle.
        const QRect drawn = QFontMetrics(hint->font()).boundingRect(hint->rect(), int(hint->alignment()) | Qt::TextWordWrap,
                                                                    hint->text());
        QVERIFY2(hint->rect().contains(drawn), qPrintable(QStringLiteral("%1x%2 in %3x%4").arg(drawn.width()).arg(drawn.height()).arg(hint->width()).arg(hint->height())));
    }

    // B is selected while A's player is being made: A's player is released
    // and never shown, B's is.
    void aPlayerMadeForAFileNoLongerSelectedIsReleased()
    {
        Rig rig;
        const QString a = rig.path("a.mov"), b = rig.path("b.mov");
        touch(a);
        touch(b);
        rig.whileMaking = [&](const QString &path) {
            if (path == a)
                rig.box->setSelectedFile(mediaFile(b, MediaKind::video));
        };
        rig.box->show();
        rig.box->setSelectedFile(mediaFile(a, MediaKind::video));
        rig.settle();
        QTRY_COMPARE(rig.made.size(), 1);
        QCOMPARE(rig.made[0]->releases, 1);
        QVERIFY(!rig.box->player());
        QVERIFY(!rig.box->loadedMediaURL());
        rig.settle();
        QTRY_COMPARE(rig.made.size(), 2);
        QTRY_COMPARE(rig.box->player().get(), rig.made[1].get());
        QCOMPARE(rig.box->loadedMediaURL(), std::optional<QString>(b));
        QCOMPARE(rig.box->content(), VideoPlayerBox::Content::video);
        QCOMPARE(rig.made[0]->releases, 1);
        QCOMPARE(rig.made[1]->releases, 0);
    }

    // A missing file and a link whose target is gone end idle, with no player.
    void missingEndsIdle_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("missing file") << false;
        QTest::newRow("dangling link") << true;
    }
    void missingEndsIdle()
    {
        QFETCH(bool, link);
        Rig rig;
        QString path = rig.path("gone.mov");
        if (link) {
            QVERIFY(QFile::link(rig.path("nowhere.mov"), rig.path("link.mov")));
            path = rig.path("link.mov");
        }
        rig.box->show();
        rig.box->setSelectedFile(mediaFile(path, MediaKind::video, link));
        rig.settle();
        QTRY_VERIFY(!rig.box->isLoadingPreview());
        QVERIFY(rig.box->isMissing());
        QCOMPARE(rig.box->content(), VideoPlayerBox::Content::idle);
        QVERIFY(rig.made.isEmpty());
    }

    // A link plays its target, and the unmount test follows the target's
    // volume; a sibling volume sharing the name's prefix changes nothing.
    void willUnmountReleases()
    {
        Rig rig;
        QVERIFY(QDir(rig.dir.path()).mkpath("Volumes/Media"));
        QVERIFY(QDir(rig.dir.path()).mkpath("Volumes/Media 2"));
        const QString target = rig.path("Volumes/Media/clip.mov");
        touch(target);
        QVERIFY(QFile::link(target, rig.path("Volumes/Media 2/link.mov")));
        rig.box->show();
        rig.box->setSelectedFile(mediaFile(rig.path("Volumes/Media 2/link.mov"), MediaKind::video, true));
        rig.settle();
        QTRY_COMPARE(rig.box->content(), VideoPlayerBox::Content::video);
        QCOMPARE(rig.box->loadedMediaURL(), std::optional<QString>(QFileInfo(target).canonicalFilePath()));

        const QString volumes = QFileInfo(rig.path("Volumes")).canonicalFilePath();
        emit rig.volumes.volumeWillUnmount(volumes + "/Media 2");
        QCOMPARE(rig.made[0]->releases, 0);
        emit rig.volumes.volumeWillUnmount(volumes + "/Medi");
        QCOMPARE(rig.made[0]->releases, 0);
        const int aspectCalls = rig.aspects.size();
        emit rig.volumes.volumeWillUnmount(volumes + "/Media");
        QCOMPARE(rig.made[0]->releases, 1);
        QVERIFY(!rig.box->player());
        QCOMPARE(rig.box->content(), VideoPlayerBox::Content::idle);
        QCOMPARE(rig.aspects.size(), aspectCalls);
        // The same selection stays idle: nothing loads again by itself.
        rig.clock.advance(1000ms);
        test::drainEvents();
        QCOMPARE(rig.made.size(), 1);
    }

    void toggle_data()
    {
        QTest::addColumn<bool>("playing");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<bool>("playsAfter");
        QTest::addColumn<bool>("seeksToZero");
        QTest::newRow("playing pauses") << true << qint64(5000) << false << false;
        QTest::newRow("paused at the end restarts") << false << qint64(9800) << true << true;
        QTest::newRow("paused just before the end resumes") << false << qint64(9790) << true << false;
        QTest::newRow("paused in the middle resumes") << false << qint64(5000) << true << false;
    }
    void toggle()
    {
        QFETCH(bool, playing);
        QFETCH(qint64, position);
        Rig rig;
        rig.box->togglePlayback(); // nothing loaded: nothing happens
        const QString clip = rig.path("a.mov");
        touch(clip);
        rig.box->show();
        rig.box->setSelectedFile(mediaFile(clip, MediaKind::video));
        rig.settle();
        QTRY_VERIFY(rig.box->player());
        FakePlayback &p = *rig.made[0];
        p.playing = playing;
        p.positionMs = position;
        rig.box->togglePlayback();
        QTEST(p.isPlaying(), "playsAfter");
        QTEST(p.seeks == QList<qint64>{0}, "seeksToZero");
    }

    // Full screen hands the same player over and shows it again afterwards.
    void fullScreenHandOver()
    {
        Rig rig;
        int requests = 0;
        std::shared_ptr<MediaPlayback> handed;
        std::function<void()> dismiss;
        rig.box->setOnRequestFullScreen([&](std::shared_ptr<MediaPlayback> player, QImage,
                                            std::optional<FCPMediaFile> file, std::function<void()> done) {
            ++requests;
            handed = player;
            dismiss = done;
            QVERIFY(file);
        });
        rig.box->show();
        rig.box->requestFullScreen(); // no file
        QCOMPARE(requests, 0);
        const QString clip = rig.path("a.mov");
        touch(clip);
        rig.box->setSelectedFile(mediaFile(clip, MediaKind::video));
        rig.settle();
        QTRY_VERIFY(rig.box->player());
        rig.made[0]->playing = true;
        QTest::mouseDClick(rig.box.get(), Qt::LeftButton);
        QCOMPARE(requests, 1);
        QCOMPARE(rig.box->content(), VideoPlayerBox::Content::fullScreen);
        rig.box->requestFullScreen();
        QCOMPARE(requests, 1);
        QCOMPARE(handed.get(), rig.made[0].get());
        QVERIFY(rig.made[0]->isPlaying()); // neither paused nor released
        dismiss();
        QCOMPARE(rig.box->content(), VideoPlayerBox::Content::video);
        QCOMPARE(rig.box->player().get(), rig.made[0].get());
        QCOMPARE(rig.made.size(), 1);

        // A viewer that emptied the player: the box opens its file again.
        rig.box->requestFullScreen();
        rig.made[0]->release();
        dismiss();
        rig.settle();
        QTRY_COMPARE(rig.made.size(), 2);
        QTRY_COMPARE(rig.box->player().get(), rig.made[1].get());
    }

    // An audio file shows the waveform with its controls over the player.
    void audioShowsWaveform()
    {
        Rig rig;
        const QString sound = rig.path("a.wav");
        touch(sound);
        rig.box->show();
        rig.box->setSelectedFile(mediaFile(sound, MediaKind::audio));
        rig.settle();
        QTRY_COMPARE(rig.box->content(), VideoPlayerBox::Content::waveform);
        QVERIFY(!rig.box->videoAspect());
    }
};

QTEST_MAIN(TestInlinePreview)
#include "tst_inlinepreview.moc"
