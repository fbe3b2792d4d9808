#include "FakePlayback.h"

#include "core/VolumeEventService.h"
#include "metadata/WaveformCacheStore.h"
#include "platform/MountMonitor.h"
#include "preview/FullScreenHUDOverlay.h"
#include "preview/FullScreenMediaView.h"
#include "support/FakeClock.h"
#include "support/FakeMountTable.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QtTest>

using namespace rc;
using namespace std::chrono_literals;
using rc::test::FakeClock;
using rc::test::FakePlayback;

namespace {

FCPMediaFile mediaFile(const QString &path, MediaKind kind = MediaKind::video)
{
    FCPMediaFile f;
    f.id = QUuid::createUuid();
    f.url = path;
    f.name = path.section(u'/', -1);
    f.mediaType = kind;
    return f;
}

} // namespace

class TestFullScreen : public QObject
{
    Q_OBJECT

private:
    struct Rig {
        test::TestEnvironment env;
        FakeClock clock;
        test::FakeMountTable table;
        platform::MountMonitor monitor{table, QString()};
        VolumeEventService volumes{monitor};
        WaveformCacheStore waveforms{WaveformCacheStore::Options{.folder = env.root() + "/waveforms", .extractor = {}}};
        QList<std::shared_ptr<FakePlayback>> made;
        std::shared_ptr<FakePlayback> inline_ = std::make_shared<FakePlayback>("/v/a.mov");
        QList<FCPMediaFile> closed;
        QList<bool> interaction;
        std::unique_ptr<FullScreenMediaView> view;

        void open(QList<FCPMediaFile> files, FCPMediaFile initial, bool handOver = true)
        {
            PreviewServices services;
            services.clock = &clock;
            services.volumes = &volumes;
            services.waveforms = &waveforms;
            services.route = [](const QString &, bool) { return PlaybackRoute::qtBackend; };
            services.playbackFactory = [this](const QString &path, PlaybackRoute) {
                auto p = std::make_shared<FakePlayback>(path);
                made << p;
                return std::static_pointer_cast<MediaPlayback>(p);
            };
            services.videoGeometry = [](QString) -> QCoro::Task<std::optional<VideoGeometry>> {
                co_return std::nullopt;
            };
            FullScreenMediaView::Inputs inputs;
            inputs.initialFile = initial;
            inputs.allFiles = files;
            if (handOver)
                inputs.initialPlayer = inline_;
            inputs.onClose = [this](const FCPMediaFile &f) { closed << f; };
            inputs.setHighPriorityUIInteraction = [this](bool on) { interaction << on; };
            view = std::make_unique<FullScreenMediaView>(inputs, services);
            view->resize(800, 450);
            view->show();
        }
    };

    QList<FCPMediaFile> files(const QStringList &paths)
    {
        QList<FCPMediaFile> list;
        for (const QString &p : paths)
            list << mediaFile(p);
        return list;
    }

private slots:
    // The current position is the first entry with the file's URL; a file
    // outside the list stands at 0.
    void position_data()
    {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("current");
        QTest::addColumn<qsizetype>("index");
        QTest::addColumn<bool>("previous");
        QTest::addColumn<bool>("next");
        QTest::newRow("middle") << QStringList{"/v/x.mov", "/v/a.mov", "/v/y.mov"} << "/v/a.mov" << qsizetype(1)
                                << true << true;
        QTest::newRow("a repeated URL takes the first") << QStringList{"/v/x.mov", "/v/a.mov", "/v/a.mov"}
                                                        << "/v/a.mov" << qsizetype(1) << true << true;
        QTest::newRow("outside the list") << QStringList{"/v/x.mov", "/v/y.mov"} << "/v/a.mov" << qsizetype(0)
                                          << false << true;
        QTest::newRow("empty list") << QStringList{} << "/v/a.mov" << qsizetype(0) << false << false;
        QTest::newRow("last entry") << QStringList{"/v/x.mov", "/v/a.mov"} << "/v/a.mov" << qsizetype(1) << true
                                    << false;
    }
    void position()
    {
        QFETCH(QStringList, list);
        QFETCH(QString, current);
        Rig rig;
        rig.open(files(list), mediaFile(current));
        QTEST(rig.view->currentFileIndex(), "index");
        QTEST(rig.view->hasPrevious(), "previous");
        QTEST(rig.view->hasNext(), "next");
    }

    // Opening keeps the handed-over player as it is; stepping stops and
    // empties it and opens the next file paused; closing leaves a handed-over
    // player untouched and empties one of the viewer's own.
    void handOverAndStepping()
    {
        Rig rig;
        rig.inline_->playing = true;
        rig.inline_->positionMs = 4000;
        rig.open(files({"/v/a.mov", "/v/b.mov"}), mediaFile("/v/a.mov"));
        QCOMPARE(rig.interaction, QList<bool>{true});
        QCOMPARE(rig.view->currentPlayer().get(), rig.inline_.get());
        QVERIFY(rig.view->isPlaying());
        QCOMPARE(rig.inline_->seeks.size(), 0);

        QTest::keyClick(rig.view.get(), Qt::Key_Right);
        QCOMPARE(rig.inline_->releases, 1);
        QTRY_COMPARE(rig.made.size(), 1);
        QTRY_COMPARE(rig.view->currentPlayer().get(), rig.made[0].get());
        QVERIFY(!rig.made[0]->isPlaying());
        QVERIFY(!rig.view->isPlaying());
        QTest::keyClick(rig.view.get(), Qt::Key_Right); // at the last entry: consumed, nothing changes
        QCOMPARE(rig.view->currentFile().url, QStringLiteral("/v/b.mov"));

        rig.view->closeViewer();
        QCOMPARE(rig.made[0]->releases, 1);
        QCOMPARE(rig.closed.size(), 1);
        QCOMPARE(rig.closed[0].url, QStringLiteral("/v/b.mov"));
    }

    void closingLeavesAHandedOverPlayer()
    {
        Rig rig;
        rig.inline_->playing = true;
        rig.open(files({"/v/a.mov"}), mediaFile("/v/a.mov"));
        QTest::keyClick(rig.view.get(), Qt::Key_Escape);
        QCOMPARE(rig.closed.size(), 1);
        QCOMPARE(rig.inline_->releases, 0);
        QVERIFY(rig.inline_->isPlaying());
        rig.view->hide();
        QCOMPARE(rig.interaction, (QList<bool>{true, false}));
    }

    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("withPlayer");
        QTest::addColumn<float>("volume");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<bool>("closes");
        QTest::newRow("space plays") << int(Qt::Key_Space) << true << 0.5f << true << false;
        QTest::newRow("up steps the volume") << int(Qt::Key_Up) << true << 0.55f << false << false;
        QTest::newRow("down steps the volume") << int(Qt::Key_Down) << true << 0.45f << false << false;
        QTest::newRow("return closes") << int(Qt::Key_Return) << true << 0.5f << false << true;
        QTest::newRow("space without a player does nothing") << int(Qt::Key_Space) << false << 0.5f << false
                                                             << false;
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(bool, withPlayer);
        QFETCH(float, volume);
        Rig rig;
        rig.inline_->volumeValue = 0.5f;
        rig.open(files({"/v/a.mov"}), mediaFile("/v/a.mov"), withPlayer);
        QTest::keyClick(rig.view.get(), Qt::Key(key));
        QVERIFY(std::abs(rig.inline_->volume() - volume) < 1e-4);
        QTEST(rig.inline_->isPlaying(), "playing");
        QTEST(!rig.closed.isEmpty(), "closes");
    }

    // The volume clamps at both ends.
    void volumeClamps()
    {
        Rig rig;
        rig.inline_->volumeValue = 0.98f;
        rig.open(files({"/v/a.mov"}), mediaFile("/v/a.mov"));
        rig.view->stepVolume(0.05f);
        QCOMPARE(rig.inline_->volume(), 1.0f);
        rig.inline_->volumeValue = 0.03f;
        rig.view->stepVolume(-0.05f);
        QCOMPARE(rig.inline_->volume(), 0.0f);
    }

    // Space at the end seeks to zero and plays; the end of media stops the
    // play state and stays on the file.
    void playAtTheEnd()
    {
        Rig rig;
        rig.inline_->positionMs = 9900;
        rig.open(files({"/v/a.mov"}), mediaFile("/v/a.mov"));
        rig.view->playOrPause();
        QCOMPARE(rig.inline_->seeks, QList<qint64>{0});
        QVERIFY(rig.view->isPlaying());
        rig.inline_->finish();
        QVERIFY(!rig.view->isPlaying());
        QCOMPARE(rig.view->currentFile().url, QStringLiteral("/v/a.mov"));
    }

    // The HUD hides 2 s after the last arming; keys postpone a visible HUD's
    // hide but do not show a hidden one; a mouse movement shows it.
    void hudTiming()
    {
        Rig rig;
        rig.open(files({"/v/a.mov", "/v/b.mov"}), mediaFile("/v/a.mov"));
        QVERIFY(rig.view->hudVisible());
        rig.clock.advance(1500ms);
        rig.view->playOrPause(); // re-arms
        rig.clock.advance(1900ms);
        QVERIFY(rig.view->hudVisible());
        rig.clock.advance(200ms);
        QVERIFY(!rig.view->hudVisible());
        QVERIFY(!rig.view->hud()->barsVisible());
        rig.view->playOrPause();
        QVERIFY(!rig.view->hudVisible());
        QMouseEvent move(QEvent::MouseMove, QPointF(100, 100), QPointF(100, 100), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(rig.view.get(), &move);
        QVERIFY(rig.view->hudVisible());
        rig.clock.advance(2000ms);
        QVERIFY(!rig.view->hudVisible());
    }

    // A file that cannot be opened says so under the HUD, whether the player
    // finds out later or the picture cannot be read; the next file that can
    // be shown takes the text away.
    void aFileThatCannotBePlayedSaysSo_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a video the player cannot open") << "video";
        QTest::newRow("an image that cannot be read") << "image";
    }
    void aFileThatCannotBePlayedSaysSo()
    {
        QFETCH(QString, kind);
        Rig rig;
        QFile picture(rig.env.root() + "/p.png");
        QVERIFY(picture.open(QIODevice::WriteOnly));
        picture.write("not a picture");
        picture.close();
        const FCPMediaFile broken = kind == "video" ? mediaFile("/v/gone.mov")
                                                    : mediaFile(picture.fileName(), MediaKind::image);
        rig.open({mediaFile("/v/a.mov"), broken, mediaFile("/v/b.mov")}, mediaFile("/v/a.mov"));
        QVERIFY(rig.view->unplayableText().isEmpty());
        rig.view->showNextFile();
        if (kind == "video") {
            QTRY_COMPARE(rig.made.size(), 1);
            QCOMPARE(rig.view->surface(), FullScreenMediaView::Surface::video); // not known yet
            rig.made.last()->status = MediaPlayback::ItemStatus::failed;
            emit rig.made.last()->itemStatusChanged();
        }
        QTRY_COMPARE(rig.view->surface(), FullScreenMediaView::Surface::unplayable);
        QCOMPARE(rig.view->unplayableText(), QStringLiteral("This file cannot be played."));
        QCOMPARE(rig.view->hud()->isVisible(), true);
        rig.view->showNextFile();
        QTRY_COMPARE(rig.view->surface(), FullScreenMediaView::Surface::video);
        QVERIFY(rig.view->unplayableText().isEmpty());
    }

    // Unmounting the playing file's volume blackens the surface and keeps the
    // viewer open; a sibling whose name shares the prefix changes nothing.
    void unmountReleases()
    {
        Rig rig;
        rig.inline_ = std::make_shared<FakePlayback>("/V/Media/a.mov");
        rig.open({mediaFile("/V/Media/a.mov")}, mediaFile("/V/Media/a.mov"));
        emit rig.volumes.volumeWillUnmount("/V/Media 2");
        QVERIFY(rig.view->currentPlayer());
        emit rig.volumes.volumeWillUnmount("/V/Media");
        QVERIFY(!rig.view->currentPlayer());
        QCOMPARE(rig.inline_->releases, 1);
        QCOMPARE(rig.view->surface(), FullScreenMediaView::Surface::empty);
        QVERIFY(rig.closed.isEmpty());
    }

    // The HUD carries volume and mute to the next player and shows 00:00
    // until a duration is read; an image shows no playback controls.
    void hudCarriesVolumeAndMute()
    {
        Rig rig;
        rig.inline_->volumeValue = 0.5f;
        QList<FCPMediaFile> list = files({"/v/a.mov", "/v/b.mov"});
        list << mediaFile("/v/c.png", MediaKind::image);
        rig.open(list, mediaFile("/v/a.mov"));
        FullScreenHUDOverlay *hud = rig.view->hud();
        QCOMPARE(hud->volumeState().volume, 0.5f);
        hud->toggleMute();
        QCOMPARE(rig.inline_->volume(), 0.0f);
        QCOMPARE(hud->speakerSymbolName(), QStringLiteral("speaker.slash.fill"));
        rig.view->showNextFile();
        QTRY_COMPARE(rig.made.size(), 1);
        QTRY_COMPARE(rig.made[0]->volume(), 0.0f);
        hud->toggleMute();
        QCOMPARE(rig.made[0]->volume(), 0.5f);
        QVERIFY(!hud->previousEnabled() == false);

        // Slider seeks coalesce to the latest value, one seek per turn.
        hud->seekFromSlider(1.0);
        hud->seekFromSlider(2.0);
        hud->seekFromSlider(3.0);
        test::drainEvents();
        QCOMPARE(rig.made[0]->seeks, QList<qint64>{3000});
        // A drag holds back the tick's position.
        hud->setSliderDragging(true);
        rig.made[0]->positionMs = 7000;
        hud->tick();
        QCOMPARE(hud->currentTime(), 3.0);
        hud->setSliderDragging(false);
        hud->tick();
        QCOMPARE(hud->currentTime(), 7.0);

        rig.view->showNextFile();
        QTRY_VERIFY(!rig.view->isLoadingMedia());
        QVERIFY(!hud->playbackControlsShown());
        QCOMPARE(hud->elapsedText(), QStringLiteral("00:00"));
        QCOMPARE(hud->totalText(), QStringLiteral("00:00"));
        QVERIFY(!hud->nextEnabled());
    }
};

QTEST_MAIN(TestFullScreen)
#include "tst_fullscreen.moc"
