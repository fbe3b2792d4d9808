#include "core/Localizable.h"
#include "metadata/PlaceLookup.h"
#include "metadata/ReverseGeocodingService.h"
#include "preview/MediaInfoPanel.h"
#include "storage/GlobalFileMetadataCache.h"
#include "support/FakeClock.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace rc;
using namespace std::chrono_literals;
using rc::test::FakeClock;

namespace {

FCPMediaFile mediaFile(const QString &path, MediaKind kind, bool link = false)
{
    FCPMediaFile f;
    f.id = QUuid::createUuid();
    f.url = path;
    f.name = path.section(u'/', -1);
    f.mediaType = kind;
    f.isSymlink = link;
    f.sizeBytes = 999999; // the library's recorded size, which the panel must not store
    return f;
}

MediaMetadata video(qint64 width, std::optional<double> latitude = {}, std::optional<double> longitude = {})
{
    VideoMetadata::Fields f;
    f.width = width;
    f.height = 1080;
    f.duration = 12;
    if (latitude || longitude)
        f.capture = VideoCaptureMetadata(VideoCaptureMetadata::Fields{.cameraMake = QStringLiteral("Canon"),
                                                                      .cameraModel = QStringLiteral("Canon EOS R5"),
                                                                      .gpsLatitude = latitude,
                                                                      .gpsLongitude = longitude});
    return MediaMetadata::video(VideoMetadata(f));
}

struct FakePlaces final : PlaceLookup {
    std::atomic<int> asked{0};
    QString name = QStringLiteral("Sydney, Australia"); // set before the first request
    std::optional<QList<Place>> places(double, double, const QLocale &) override
    {
        ++asked;
        return QList<Place>{Place{name, std::nullopt, std::nullopt}};
    }
};

} // namespace

class TestInfoPanel : public QObject
{
    Q_OBJECT

private:
    struct Rig {
        test::TestEnvironment env;
        FakeClock clock;
        GlobalFileMetadataCache cache{clock};
        std::shared_ptr<FakePlaces> places = std::make_shared<FakePlaces>();
        ReverseGeocodingService geocoder{places};
        QSet<QString> extracting;
        QList<QString> extracted;
        MediaMetadata answer = video(3840);
        std::unique_ptr<MediaInfoPanel> panel;

        explicit Rig(bool realExtractor = false)
        {
            PreviewServices services;
            services.clock = &clock;
            services.metadataCache = &cache;
            services.geocoder = &geocoder;
            services.preloaderExtracting = [this](const QString &path) { return extracting.contains(path); };
            if (!realExtractor)
                services.extract = [this](FCPMediaFile file) -> QCoro::Task<MediaMetadata> {
                    extracted << file.url;
                    co_return answer;
                };
            panel = std::make_unique<MediaInfoPanel>(services);
            panel->resize(300, 400);
            panel->show();
        }
        QString write(const QString &name, qint64 size)
        {
            return test::TestEnvironment::writeFile(env.root() + "/media/" + name, size);
        }
        // Past the 50 ms wait, then until the run has written its metadata.
        bool run()
        {
            const int before = panel->finishedRuns();
            clock.advance(60ms);
            return QTest::qWaitFor([&] { return panel->finishedRuns() > before; }, 5000);
        }
        void store(const QString &path, const MediaMetadata &metadata)
        {
            const QFileInfo info(path);
            cache.storeMetadata(path, info.size(), info.lastModified().toUTC(), metadata);
        }
    };

private slots:
    void initTestCase() { setLocalizationLanguage(QLocale::English); }

    // A cached record shows at once; a file replaced since (other size) is
    // read again and the new record replaces the old one.
    void cachedThenReadAgainWhenChanged()
    {
        {
            Rig rig;
            const QString clip = rig.write("a.mov", 100);
            rig.store(clip, video(1920));
            rig.panel->setSelectedFile(mediaFile(clip, MediaKind::video));
            QVERIFY(rig.run());
            QCOMPARE(rig.panel->metadata(), video(1920));
            QVERIFY(rig.extracted.isEmpty());
        }

        Rig again;
        const QString replaced = again.write("b.mov", 100);
        again.store(replaced, video(1920));
        test::TestEnvironment::writeFile(replaced, 200);
        again.panel->setSelectedFile(mediaFile(replaced, MediaKind::video));
        again.clock.advance(60ms);
        QTRY_COMPARE(again.panel->metadata(), video(3840));
        QCOMPARE(again.extracted, QList<QString>{replaced});
        const auto record = GlobalFileMetadataCache::lookupRecord(QFileInfo(replaced).canonicalFilePath());
        QVERIFY(record);
        QCOMPARE(record->sizeBytes, 200);
    }

    // What is stored carries the size and date read from the target, not
    // the library's recorded size, and a link's record is under its target.
    void storedRecordIsTheTargets()
    {
        Rig rig;
        const QString target = rig.write("target.mov", 321);
        const QString link = rig.env.root() + "/media/link.mov";
        QVERIFY(QFile::link(target, link));
        rig.panel->setSelectedFile(mediaFile(link, MediaKind::video, true));
        QVERIFY(rig.run());
        QCOMPARE(rig.panel->metadata(), video(3840));
        const auto record = GlobalFileMetadataCache::lookupRecord(QFileInfo(target).canonicalFilePath());
        QVERIFY(record);
        QCOMPARE(record->sizeBytes, 321);
        QCOMPARE(record->modificationDate.toSecsSinceEpoch(),
                 QFileInfo(target).lastModified().toUTC().toSecsSinceEpoch());
    }

    // A vanished file, or a link whose target is gone (even with a record
    // under the target's path), shows the message.
    void missingShowsItsMessage_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("missing file") << false;
        QTest::newRow("link to a gone target") << true;
    }
    void missingShowsItsMessage()
    {
        QFETCH(bool, link);
        Rig rig;
        QString path = rig.env.root() + "/media/gone.mov";
        QDir().mkpath(rig.env.root() + "/media");
        if (link) {
            const QString target = rig.env.root() + "/media/target.mov";
            rig.cache.storeMetadata(target, 1, QDateTime::currentDateTimeUtc(), video(1920));
            path = rig.env.root() + "/media/link.mov";
            QVERIFY(QFile::link(target, path));
        }
        rig.panel->setSelectedFile(mediaFile(path, MediaKind::video, link));
        QVERIFY(rig.run());
        QCOMPARE(rig.panel->shownMessage(), MediaInfoPanel::missingFileMessage());
        QVERIFY(rig.panel->shownSections().isEmpty());
        // It is on screen, not only kept.
        bool shown = false;
        for (const QLabel *label : rig.panel->findChildren<QLabel *>())
            shown = shown || (label->text() == MediaInfoPanel::missingFileMessage() && label->isVisibleTo(rig.panel.get()));
        QVERIFY(shown);
        QVERIFY(rig.extracted.isEmpty());
    }

    void unreadableSaysWhy_data()
    {
        QTest::addColumn<bool>("realExtractor");
        QTest::newRow("the reader's error") << false;
        QTest::newRow("a clip that is not one, read for real") << true;
    }
    // A file whose metadata cannot be read shows the reader's reason, on
    // screen and whole within the panel's width, instead of a blank panel.
    void unreadableSaysWhy()
    {
        QFETCH(bool, realExtractor);
        Rig rig(realExtractor);
        const QString reason = QStringLiteral("Invalid data found when processing input");
        rig.answer = MediaMetadata::error(reason);
        const QString clip = rig.write("broken.mov", 4096); // zeros, no container
        rig.panel->setSelectedFile(mediaFile(clip, MediaKind::video));
        QVERIFY(rig.run());
        QVERIFY(rig.panel->shownSections().isEmpty());
        QVERIFY(!rig.panel->shownMessage().isEmpty());
        if (!realExtractor)
            QCOMPARE(rig.panel->shownMessage(), reason);
        test::drainEvents();
        auto *label = rig.panel->findChild<QLabel *>(QStringLiteral("infoErrorMessage"));
        QVERIFY(label);
        QVERIFY(label->isVisibleTo(rig.panel.get()));
        QCOMPARE(label->text(), QStringLiteral("This file cannot be read: ") + rig.panel->shownMessage());
        const QRect inPanel(label->mapTo(rig.panel.get(), QPoint(0, 0)), label->size());
        QVERIFY(rig.panel->rect().contains(inPanel));
        QVERIFY(label->height() >= label->heightForWidth(label->width()));
    }

    // While the preloader reads the file the panel polls 20 times, 100 ms
    // apart, and then reads it itself; a record that appears ends the wait.
    void waitsForThePreloader_data()
    {
        QTest::addColumn<int>("recordAfterPolls");
        QTest::newRow("record on the 5th poll") << 5;
        QTest::newRow("no record within 20 polls") << 0;
    }
    void waitsForThePreloader()
    {
        QFETCH(int, recordAfterPolls);
        Rig rig;
        const QString clip = rig.write("a.mov", 100);
        rig.extracting << QDir::cleanPath(clip);
        rig.panel->setSelectedFile(mediaFile(clip, MediaKind::video));
        rig.clock.advance(60ms);
        QCOMPARE(rig.panel->metadata().kind(), MediaMetadata::Case::loading);
        for (int poll = 1; poll <= 19; ++poll) {
            if (poll == recordAfterPolls)
                rig.store(clip, video(1280));
            rig.clock.advance(100ms);
            if (recordAfterPolls && poll >= recordAfterPolls)
                break;
            QCOMPARE(rig.panel->metadata().kind(), MediaMetadata::Case::loading);
        }
        if (recordAfterPolls) {
            QCOMPARE(rig.panel->metadata(), video(1280));
            QVERIFY(rig.extracted.isEmpty());
            return;
        }
        QVERIFY(rig.extracted.isEmpty());
        rig.clock.advance(100ms); // the 20th poll
        QTRY_COMPARE(rig.panel->metadata(), video(3840));
        QCOMPARE(rig.extracted.size(), 1);
    }

    // Both coordinates give a place name under them; one alone gives none.
    void placeName_data()
    {
        QTest::addColumn<std::optional<double>>("longitude");
        QTest::addColumn<bool>("named");
        QTest::newRow("both coordinates") << std::optional<double>(151.2093) << true;
        QTest::newRow("latitude alone") << std::optional<double>() << false;
    }
    void placeName()
    {
        QFETCH(std::optional<double>, longitude);
        QFETCH(bool, named);
        Rig rig;
        rig.answer = video(1920, -33.8688, longitude);
        const QString clip = rig.write("a.mov", 100);
        rig.panel->setSelectedFile(mediaFile(clip, MediaKind::video));
        QVERIFY(rig.run());
        if (named)
            QTRY_COMPARE(rig.panel->locationText(), std::optional<QString>("Sydney, Australia"));
        else
            QCOMPARE(rig.places->asked.load(), 0);
        const MetadataSection capture = rig.panel->shownSections().last();
        QCOMPARE(capture.title, localized("capture_info"));
        QCOMPARE(capture.coordinates.has_value(), named);
        if (named) {
            QCOMPARE(*capture.coordinates, QStringLiteral("33.8688\u00B0S, 151.2093\u00B0E"));
            QCOMPARE(capture.placeName, std::optional<QString>("Sydney, Australia"));
        }
        QCOMPARE(capture.rows.first(), std::pair(localized("camera"), QStringLiteral("Canon EOS R5")));
    }

    // Selecting twice within 50 ms loads only the last file.
    void onlyTheSettledSelectionLoads()
    {
        Rig rig;
        const QString a = rig.write("a.mov", 100);
        const QString b = rig.write("b.mov", 100);
        rig.panel->setSelectedFile(mediaFile(a, MediaKind::video));
        rig.clock.advance(20ms);
        rig.panel->setSelectedFile(mediaFile(b, MediaKind::video));
        QVERIFY(rig.run());
        QCOMPARE(rig.extracted, QList<QString>{b});
    }

    // The sections' rows and the rules that leave rows or sections out.
    void sections()
    {
        VideoMetadata::Fields f;
        f.width = 1920;
        f.height = 1080;
        f.duration = 75.9;
        f.audioCodec = QStringLiteral("AAC");
        QList<MetadataSection> s = videoSections(VideoMetadata(f), std::nullopt);
        QCOMPARE(s.size(), 1); // a codec alone gives no audio section
        QCOMPARE(s[0].rows[0], std::pair(localized("resolution"), QStringLiteral("1920 x 1080")));
        QCOMPARE(s[0].rows[1], std::pair(localized("duration"), QStringLiteral("1:15")));

        ImageMetadata::Fields i;
        i.width = 10;
        i.height = 20;
        i.dpi = 299.6;
        i.capture = ImageCaptureMetadata(ImageCaptureMetadata::Fields{.cameraMake = QStringLiteral("APPLE"),
                                                                      .lensModel = QStringLiteral("Wide")});
        s = imageSections(ImageMetadata(i), std::nullopt);
        QCOMPARE(s[0].rows.last(), std::pair(localized("alpha_channel"), localized("alpha_absent")));
        QVERIFY(s[0].rows.contains(std::pair(QStringLiteral("DPI"), QStringLiteral("300"))));
        QCOMPARE(s[1].rows, (QList<std::pair<QString, QString>>{{localized("camera"), QStringLiteral("APPLE")}}));
        i.capture = ImageCaptureMetadata(ImageCaptureMetadata::Fields{.cameraMake = QStringLiteral("Apple Inc."),
                                                                      .lensModel = QStringLiteral("Wide")});
        s = imageSections(ImageMetadata(i), std::nullopt);
        QVERIFY(s[1].rows.contains(std::pair(localized("lens"), QStringLiteral("Wide"))));
        i.capture = ImageCaptureMetadata(ImageCaptureMetadata::Fields{});
        s = imageSections(ImageMetadata(i), std::nullopt);
        QCOMPARE(s[1].title, localized("capture_info"));
        QVERIFY(s[1].rows.isEmpty());
    }

    // The values can be selected and copied; the lens name shrinks to 0.6 of
    // its size as the panel narrows, and only then is cut, its full text in
    // the tooltip.
    void valuesSelectableAndTheLensShrinks()
    {
        const QString lens = QStringLiteral("RF24-70mm F2.8 L IS USM with a long name");
        MetadataSectionView view(localized("capture_info"));
        view.addRow(localized("camera"), QStringLiteral("Canon EOS R5"));
        view.addRow(localized("lens"), lens);
        view.resize(900, 100);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QLabel *camera = nullptr;
        QLabel *lensLabel = nullptr;
        for (QLabel *label : view.findChildren<QLabel *>()) {
            if (label->text() == QStringLiteral("Canon EOS R5"))
                camera = label;
            if (label->toolTip() == lens)
                lensLabel = label;
        }
        QVERIFY(camera);
        QVERIFY(camera->textInteractionFlags() & Qt::TextSelectableByMouse);
        QVERIFY(lensLabel);
        QVERIFY(lensLabel->textInteractionFlags() & Qt::TextSelectableByMouse);
        const double natural = lensLabel->font().pointSizeF();
        QCOMPARE(lensLabel->text(), lens);

        // Narrower than the name: smaller, still whole.
        const int nameWidth = QFontMetrics(lensLabel->font()).horizontalAdvance(lens);
        const int labelSpare = view.width() - lensLabel->width();
        view.resize(labelSpare + int(nameWidth * 0.8), 100);
        QTRY_VERIFY(lensLabel->font().pointSizeF() < natural * 0.95);
        QVERIFY(lensLabel->font().pointSizeF() >= natural * 0.6 - 0.01);
        QCOMPARE(lensLabel->text(), lens);

        // Far narrower: 0.6 of the size, then cut at the tail.
        view.resize(labelSpare + int(nameWidth * 0.3), 100);
        QTRY_VERIFY(lensLabel->text() != lens);
        QCOMPARE(lensLabel->font().pointSizeF(), natural * 0.6);
        QVERIFY(lensLabel->text().endsWith(QChar(0x2026)));
        QCOMPARE(lensLabel->toolTip(), lens);
    }

    // A narrow panel squeezes its rows rather than scroll sideways.
    // A place name longer than the panel is wide goes on in a second line,
    // all of it on screen.
    void aLongPlaceNameWraps()
    {
        Rig rig;
        rig.places->name = QStringLiteral("Neuilly-sur-Seine, Île-de-France Region, France");
        rig.answer = video(1920, 48.8584, 2.2945);
        rig.panel->setPanelWidth(220);
        const QString clip = rig.write("a.mov", 100);
        rig.panel->setSelectedFile(mediaFile(clip, MediaKind::video));
        QVERIFY(rig.run());
        QTRY_VERIFY(rig.panel->locationText().has_value());
        QLabel *place = nullptr;
        QTRY_VERIFY((place = rig.panel->findChild<QLabel *>(QStringLiteral("infoPlaceName"))) && place->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QFontMetrics metrics(place->font());
        QVERIFY(metrics.horizontalAdvance(place->text()) > place->width()); // too long for one line
        QTRY_VERIFY(place->height() >= 2 * metrics.height());
        auto *scroll = rig.panel->findChild<QScrollArea *>();
        QVERIFY(place->mapTo(scroll->viewport(), QPoint(place->width(), 0)).x() <= scroll->viewport()->width());
    }

    void narrowPanelDoesNotScrollSideways()
    {
        Rig rig;
        rig.answer = video(1920, -33.8688, 151.2093);
        rig.panel->setPanelWidth(150);
        const QString clip = rig.write("a.mov", 100);
        rig.panel->setSelectedFile(mediaFile(clip, MediaKind::video));
        QVERIFY(rig.run());
        QTRY_VERIFY(rig.panel->locationText().has_value());
        auto *scroll = rig.panel->findChild<QScrollArea *>();
        QVERIFY(scroll && scroll->widget());
        QTRY_VERIFY(scroll->widget()->width() <= scroll->viewport()->width());
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
    }
};

QTEST_MAIN(TestInfoPanel)
#include "tst_infopanel.moc"
