// The whole libraries page drawn offscreen over the real page model of a
// temporary environment: a monitored folder with libraries in different
// states, the selected library with its originals and its links (one broken,
// one on an unmounted drive), the header counts, the empty state, the
// navigators after a switch between two libraries with equal counts, and the
// menu's commands reaching the page only while it is shown. The picture is
// kept for a person to look at.

#include "appservices/AppMenuCommandBus.h"
#include "core/Localizable.h"
#include "page1/Page1Testing.h"
#include "pages/libraries/Page1FileSelection.h"
#include "pages/libraries/Page1FolderStates.h"
#include "pages/libraries/Page1Keyboard.h"
#include "pages/libraries/Page1LinkMarks.h"
#include "pages/libraries/Page1ShownLibrary.h"
#include "pages/libraries/views/DriveSelectionSheet.h"
#include "pages/libraries/views/LibraryInfoView.h"
#include "pages/libraries/views/LibrarySelectorView.h"
#include "pages/libraries/views/MediaFileListSection.h"
#include "ui/FileIcons.h"
#include "pages/libraries/views/Page1ContentView.h"
#include "pages/libraries/views/RenderStatsCard.h"
#include "ui/KeyboardNavigableList.h"
#include "ui/UITextSizeScaling.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <cerrno>

using namespace rc;
using namespace rc::test;

class TestPage1Screen : public QObject
{
    Q_OBJECT

    FileIcons m_icons;
    std::unique_ptr<Page1Rig> m_rig;
    MonitoredFolder m_folder;
    QString m_root;
    int m_picks = 0;
    QStringList m_revealed;

    QString library(const QString &name) const { return m_root + "/" + name + ".fcpbundle"; }

    Page1ScreenServices services()
    {
        Page1ViewModel &model = *m_rig->model;
        Page1FolderLibraries::Services sections{model, *m_rig->manager, m_rig->store, m_rig->bus, m_rig->preferences,
                                       m_rig->clock, &m_rig->tasks, nullptr, nullptr, {}, {}, {}, {}};
        sections.discoverLibraries = [](const QString &folder) -> FCPLibraryDiscoveryService::LibraryListing {
            if (!QFileInfo(folder).isDir())
                return platform::operationFailure(ENOTDIR, folder);
            QStringList found;
            for (const QString &name : QDir(folder).entryList({"*.fcpbundle"}, QDir::Dirs, QDir::Name))
                found.append(folder + "/" + name);
            return found;
        };
        sections.renderStats = [](const QString &) { return FCPRenderStats{4'000'000, 2'000'000, 0, 1'000'000}; };
        sections.modificationDate = [](const QString &) { return QDateTime(QDate(2026, 1, 1), QTime(10, 0), Qt::UTC); };
        FileManagerRequests files{[this](const QString &path) { m_revealed.append(path); }, [](const QString &) {}};
        AddLibraryServices add;
        add.pickBundles = [this](QString) -> QCoro::Task<std::optional<QStringList>> {
            ++m_picks;
            co_return std::nullopt;
        };
        Page1ScreenServices s{m_rig->preferences, *m_rig->manager, m_rig->clock, m_icons, nullptr, nullptr, &m_rig->sizeLoader,
                              sections, files, add, &AppMenuCommandBus::shared(), {}, {}, {}, {}, {}};
        s.mountedVolumes = [] { return QList<FCPQuickScanService::VolumeInfo>{}; };
        s.presentDriveSelection = [] {};
        s.alert = [](const QString &, const QString &) {};
        s.confirmCacheDeletion = [](const QString &, const QString &, const QString &,
                                    std::function<void(bool)> answered) { answered(false); };
        return s;
    }

    StoredLibraryData dayRecord(const QString &path, int files)
    {
        const QString media = path + "/Shoot.fcpevent/Original Media";
        QList<FCPMediaFile> originals;
        QList<FCPMediaFile> links;
        for (int i = 0; i < files; ++i) {
            FCPMediaFile clip = mediaFile(QString("A%1_C00%2.mov").arg(i + 1).arg(i), MediaKind::video, media);
            clip = clip.withUpdatedSize(qint64(i + 1) * 1'250'000'000);
            originals.append(clip);
        }
        FCPMediaFile sound = mediaFile("Room tone.wav", MediaKind::audio, media);
        sound = sound.withUpdatedSize(48'000'000);
        originals.append(sound);
        FCPMediaFile still = mediaFile("Slate.jpg", MediaKind::image, media);
        still = still.withUpdatedSize(2'400'000);
        originals.append(still);
        for (int i = 0; i < files; ++i) {
            FCPMediaFile link = linkTo(QString("B%1_C00%2.mov").arg(i + 1).arg(i),
                                       m_rig->media + QString("/Cards/B%1_C00%2.mov").arg(i + 1).arg(i), media);
            links.append(link);
        }
        StoredLibraryData record = recordOf(path, originals, links);
        record.info.renderStats = {4'000'000, 2'000'000, 0, 1'000'000};
        record.info.mediaInfo.videoCount = files;
        record.info.mediaInfo.audioCount = 1;
        record.info.mediaInfo.imageCount = 1;
        record.info.totalSize = "7.6 GB";
        record.info.totalSizeBytes = 7'600'000'000;
        record.info.originalMediaSize = "7.5 GB";
        record.info.projectCount = 2;
        FCPEvent event;
        event.id = QUuid::createUuid();
        event.name = "Shoot";
        event.url = path + "/Shoot.fcpevent";
        event.mediaCount = files + 2;
        event.videoCount = files;
        event.audioCount = 1;
        event.imageCount = 1;
        event.originalMediaSize = "7.5 GB";
        FCPEvent broll = event;
        broll.id = QUuid::createUuid();
        broll.name = "B-roll";
        broll.url = path + "/B-roll.fcpevent";
        record.info.events = {event, broll};
        return record;
    }

private slots:
    void initTestCase() { setLocalizationLanguage(QLocale::English); }
    void init()
    {
        m_rig = std::make_unique<Page1Rig>();
        m_rig->makeModel();
        m_root = m_rig->env.root() + "/Watched/Shoots";
        QDir().mkpath(m_root);
        const auto added = await(m_rig->manager->addFolder(m_root, true));
        QVERIFY(added);
        m_folder = *added;
        for (const char *name : {"Day", "Day 2", "Interviews", "Archive 2019"})
            QDir().mkpath(library(QString::fromUtf8(name)));
        m_picks = 0;
        m_revealed.clear();
    }
    void cleanup()
    {
        for (int i = 0; i < 3; ++i) {
            QThreadPool::globalInstance()->waitForDone();
            drainEvents();
        }
        m_rig.reset();
    }

    // A folder whose libraries could not be listed is no folder without
    // libraries: its notice row says why, and the libraries listed before,
    // if any, stay under it.
    void aFolderThatCannotBeListedSaysSoOnItsRow_data()
    {
        QTest::addColumn<bool>("listedBefore");
        QTest::newRow("never listed") << false;
        QTest::newRow("listed before") << true;
    }
    void aFolderThatCannotBeListedSaysSoOnItsRow()
    {
        QFETCH(bool, listedBefore);
        if (listedBefore) {
            m_rig->manager->setLibraries(m_folder.id, {library("Day")});
            // The folder's list is known: a new search must be asked for.
            m_rig->manager->setListingFailed(m_folder.id, platform::fileOperationError(ENOTDIR, m_root));
        } else {
            QVERIFY(QDir(m_root).removeRecursively());
            test::TestEnvironment::writeFile(m_root, 4);
        }
        Page1ContentView page(*m_rig->model, services());
        page.resize(1280, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        LibraryListModel &rows = page.selector()->listModel();
        QTRY_COMPARE(rows.rowCount(), listedBefore ? 2 : 1);
        QVERIFY(rows.index(0).data(LibraryListModel::NoticeRole).toBool());
        const QString notice = rows.index(0).data(Qt::DisplayRole).toString();
        QVERIFY2(notice.contains(QStringLiteral("could not be read")) && notice.contains(QStringLiteral("Not a directory")),
                 qPrintable(notice));
        QVERIFY(!page.selector()->showsEmptyState());
        if (listedBefore)
            QVERIFY(rows.indexOfLibrary(library("Day")).isValid());
        QVERIFY(m_rig->manager->listingError(m_folder.id));
        QCOMPARE(m_rig->manager->isListed(m_folder.id), listedBefore);
    }

    void emptyPageShowsTheEmptyState()
    {
        // No monitored folder: the list's empty state and the page's guide.
        const auto folders = m_rig->manager->folders();
        for (const MonitoredFolder &folder : folders)
            m_rig->manager->removeFolder(folder.id);
        Page1ContentView page(*m_rig->model, services());
        page.resize(1280, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        drainEvents();
        QVERIFY(page.selector()->showsEmptyState());
        QCOMPARE(page.selector()->listModel().rowCount(), 0);
        const QImage picture = page.grab().toImage();
        QVERIFY(!picture.isNull());
#ifdef RC_ARTEFACT_DIR
        QDir().mkpath(RC_ARTEFACT_DIR);
        picture.save(QStringLiteral(RC_ARTEFACT_DIR "/page1-empty.png"));
#endif
    }

    // Every folder's section answers a change of the page model; a drive
    // search leaves hundreds of them, so the list is rebuilt once for the lot.
    void aChangeThatEverySectionAnswersRebuildsTheListOnce()
    {
        for (const char *folder : {"/Watched/Shoots 2", "/Watched/Archive"}) {
            const QString path = m_rig->env.root() + QString::fromUtf8(folder);
            QDir().mkpath(path + "/Reel.fcpbundle");
            QVERIFY(await(m_rig->manager->addFolder(path, true)));
        }
        Page1ContentView page(*m_rig->model, services());
        page.resize(1280, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        drainEvents();
        LibraryListModel &rows = page.selector()->listModel();
        QCOMPARE(rows.rowCount(), 6);
        QSignalSpy changed(&rows, &LibraryListModel::dataChanged);
        QSignalSpy reset(&rows, &LibraryListModel::modelReset);

        m_rig->model->shownLibrary().setSelectedFileURL(library("Day 2"));
        drainEvents();
        QCOMPARE(changed.size() + reset.size(), 1);
        QCOMPARE(rows.rowCount(), 6);
    }

    void selectedLibraryWithItsLists()
    {
        Page1ViewModel &model = *m_rig->model;
        const QString day = library("Day"), two = library("Day 2"), talks = library("Interviews"),
                      old = library("Archive 2019");
        const StoredLibraryData dayData = dayRecord(day, 3);
        const StoredLibraryData twoData = dayRecord(two, 3); // the same counts as Day
        m_rig->store.saveLibraryData(day, dayData);
        m_rig->store.saveLibraryData(two, twoData);
        await(m_rig->store.loadAsync());
        model.folderStates().setFolderFileLists({{m_folder.id, {day, two, talks, old}}});
        model.folderStates().setFolderAnalysisStates({{m_folder.id,
                                        {{day, LibraryAnalysisState::completed},
                                         {two, LibraryAnalysisState::stored},
                                         {talks, LibraryAnalysisState::completed},
                                         {old, LibraryAnalysisState::completed}}}});
        model.folderStates().setFolderStorageData(
            {{m_folder.id, {{day, dayData}, {two, twoData}, {talks, dayRecord(talks, 1)}, {old, dayRecord(old, 1)}}}});
        model.fileSelection().setMissingLibraryPaths({old});

        Page1ContentView page(model, services());
        page.resize(1440, 900);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        drainEvents();

        // Every library is a row, the folder's in its own order.
        LibraryListModel &rows = page.selector()->listModel();
        QTRY_COMPARE(rows.rowCount(), 4);
        QVERIFY(!page.selector()->showsEmptyState());
        QVERIFY(rows.indexOfLibrary(old).isValid());

        // A tap selects the library; its lists fill from the store.
        page.selector()->rowDelegate()->clickRow(day);
        QTRY_COMPARE(model.shownLibrary().selectedFileURL(), std::optional<QString>(day));
        QTRY_COMPARE(page.originalsList()->listModel().rowCount(), 5);
        QTRY_COMPARE(page.symlinksList()->listModel().rowCount(), 3);
        // The model's own link check ends before the marks are set by hand.
        QTRY_VERIFY(!model.linkMarks().isCheckingBrokenSymlinks());
        for (int i = 0; i < 3; ++i) {
            QThreadPool::globalInstance()->waitForDone();
            drainEvents();
        }
        const QList<FCPMediaFile> links = page.symlinksList()->listModel().files();
        model.linkMarks().setBrokenSymlinkIds({links[0].id});
        model.linkMarks().setUnmountedVolumeSymlinkIds({links[1].id});
        model.linkMarks().setUnmountedVolumeNames({{links[1].id, "Cards"}});
        model.linkMarks().setValidSymlinkCount(1);
        drainEvents();
        QVERIFY(!page.originalsList()->headerCountText().isEmpty());
        QTRY_COMPARE(page.symlinksList()->headerCountText(), QStringLiteral("1 of 3 linked"));

        // Every stack is laid out: the texts of the library's header and
        // of the card stand apart, not piled at their parents' corners.
        QSet<QPoint> corners;
        int labels = 0;
        for (QLabel *label : page.infoView()->findChildren<QLabel *>()) {
            if (!label->isVisibleTo(page.infoView()) || label->text().isEmpty())
                continue;
            ++labels;
            corners.insert(label->mapTo(page.infoView(), QPoint(0, 0)));
        }
        QVERIFY(labels > 10);
        QCOMPARE(corners.size(), labels);
        auto *card = page.infoView()->findChild<RenderStatsCard *>();
        QVERIFY(card);
        QVERIFY(card->width() > 200);
        auto *events = page.infoView()->findChild<QWidget *>("eventList");
        QVERIFY(events);
        QVERIFY(events->mapTo(page.infoView(), QPoint(0, 0)).y() > card->mapTo(page.infoView(), QPoint(0, 0)).y());
        QVERIFY(events->height() > 40);
        const QImage picture = page.grab().toImage();
        QVERIFY(!picture.isNull());
        QCOMPARE(picture.size(), page.size() * page.devicePixelRatio());
#ifdef RC_ARTEFACT_DIR
        QDir().mkpath(RC_ARTEFACT_DIR);
        QVERIFY(picture.save(QStringLiteral(RC_ARTEFACT_DIR "/page1-selected.png")));
#endif

        // The other library with the same counts: the lists hold its files,
        // not the first library's.
        const QUuid firstDayFile = page.originalsList()->listModel().fileAt(0).id;
        page.selector()->rowDelegate()->clickRow(two);
        QTRY_COMPARE(model.shownLibrary().selectedFileURL(), std::optional<QString>(two));
        QTRY_VERIFY(page.originalsList()->listModel().rowCount() == 5
                    && page.originalsList()->listModel().fileAt(0).id != firstDayFile);
        QCOMPARE(page.originalsList()->listModel().files().first().url.startsWith(two), true);
        // The arrow keys walk the new library's files.
        QList<QUuid> shown;
        for (const FCPMediaFile &file : page.originalsList()->listModel().files())
            shown.append(file.id);
        QTRY_COMPARE(model.keyboard().originalMediaNavigator().items(), shown);
        QList<QUuid> linked;
        for (const FCPMediaFile &file : page.symlinksList()->listModel().files())
            linked.append(file.id);
        QTRY_COMPARE(model.keyboard().symlinkMediaNavigator().items(), linked);
    }

    // The event list walked by keys: a tap on the first event filters the
    // media lists to it, each arrow step moves the filter to the event now
    // focused (never back to everything), and the ends stay where they are.
    // The list keeps its arrows from the window's routing while it has the
    // focus, which otherwise hands them to the library list.
    void eventFilterFollowsTheArrowKeys()
    {
        Page1ViewModel &model = *m_rig->model;
        const QString day = library("Day");
        const StoredLibraryData dayData = dayRecord(day, 2);
        m_rig->store.saveLibraryData(day, dayData);
        await(m_rig->store.loadAsync());
        model.folderStates().setFolderFileLists({{m_folder.id, {day}}});
        model.folderStates().setFolderAnalysisStates({{m_folder.id, {{day, LibraryAnalysisState::completed}}}});
        model.folderStates().setFolderStorageData({{m_folder.id, {{day, dayData}}}});

        Page1ContentView page(model, services());
        page.resize(1440, 900);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        drainEvents();
        QTRY_COMPARE(page.selector()->listModel().rowCount(), 1);
        page.selector()->rowDelegate()->clickRow(day);
        QTRY_VERIFY(page.infoView()->library().has_value());
        QListView *events = page.infoView()->eventList();
        QTRY_COMPARE(events->model()->rowCount(), 2);
        QVERIFY(keepsArrowKeys(events));

        const QUuid shoot = dayData.info.events.at(0).id, broll = dayData.info.events.at(1).id;
        const auto filtered = [&]() -> std::optional<QUuid> {
            const FCPEvent *event = model.shownLibrary().mediaFilter().eventData();
            return event ? std::optional(event->id) : std::nullopt;
        };
        QTest::mouseClick(events->viewport(), Qt::LeftButton, {}, events->visualRect(events->model()->index(0, 0)).center());
        QTRY_COMPARE(filtered(), std::optional(shoot));
        QCOMPARE(QApplication::focusWidget(), events);

        const struct {
            Qt::Key key;
            QUuid expected;
        } steps[] = {{Qt::Key_Down, broll}, {Qt::Key_Down, broll}, {Qt::Key_Up, shoot}, {Qt::Key_Up, shoot},
                     {Qt::Key_Down, broll}};
        for (const auto &step : steps) {
            QTest::keyClick(events, step.key);
            drainEvents();
            QCOMPARE(filtered(), std::optional(step.expected));
            QCOMPARE(page.infoView()->eventNavigator().focusedId(), std::optional(step.expected));
        }
        // The library list kept its selection throughout.
        QCOMPARE(model.shownLibrary().selectedFileURL(), std::optional<QString>(day));
    }

    void infoCardAtEachTextSize_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("small") << int(UITextSize::small);
        QTest::newRow("medium") << int(UITextSize::medium);
        QTest::newRow("large") << int(UITextSize::large);
    }

    // The selected library's card at each text size: every text of it,
    // the render card's rows among them, is drawn whole.
    void infoCardAtEachTextSize()
    {
        QFETCH(int, size);
        Page1ViewModel &model = *m_rig->model;
        const QString day = library("Day");
        const StoredLibraryData dayData = dayRecord(day, 2);
        m_rig->store.saveLibraryData(day, dayData);
        await(m_rig->store.loadAsync());
        model.folderStates().setFolderFileLists({{m_folder.id, {day}}});
        model.folderStates().setFolderAnalysisStates({{m_folder.id, {{day, LibraryAnalysisState::completed}}}});
        model.folderStates().setFolderStorageData({{m_folder.id, {{day, dayData}}}});

        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        window.resize(1440, 860);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        applyUITextSize(&window, UITextSize(size));
        auto *page = new Page1ContentView(model, services());
        layout->addWidget(page);
        refreshTreeFonts(page);
        drainEvents();
        QTRY_COMPARE(page->selector()->listModel().rowCount(), 1);
        page->selector()->rowDelegate()->clickRow(day);
        QTRY_VERIFY(page->infoView()->library().has_value());
        drainEvents();
        auto *card = page->infoView()->findChild<RenderStatsCard *>();
        QVERIFY(card);
        int labels = 0;
        for (QLabel *label : page->infoView()->findChildren<QLabel *>()) {
            if (!label->isVisibleTo(page->infoView()) || label->text().isEmpty())
                continue;
            ++labels;
            const QFontMetrics metrics(label->font());
            const QRect drawn = metrics.boundingRect(label->text());
            QVERIFY2(drawn.width() <= label->contentsRect().width() + 1 && metrics.height() <= label->contentsRect().height() + 1,
                     qPrintable(QStringLiteral("%1: %2x%3 in %4x%5").arg(label->text()).arg(drawn.width()).arg(metrics.height())
                                    .arg(label->contentsRect().width()).arg(label->contentsRect().height())));
        }
        QVERIFY2(labels >= 15, qPrintable(QString::number(labels)));
        // The card keeps its rows below one another.
        const QList<QLabel *> cardLabels = card->findChildren<QLabel *>();
        QVERIFY(std::ranges::any_of(cardLabels, [](QLabel *label) { return label->text() == QStringLiteral("Render Files"); }));

        // The media lists' item counts grow with the rest and are drawn whole.
        const double body = page->font().pointSizeF();
        QVERIFY(qAbs(body - QApplication::font().pointSizeF() * uiFontScale(UITextSize(size))) < 0.1);
        const QList<QLabel *> counts = page->findChildren<QLabel *>(QStringLiteral("headerCount"));
        QCOMPARE(counts.size(), 2);
        for (QLabel *count : counts) {
            QVERIFY(!count->text().isEmpty());
            const double ratio = count->font().pointSizeF() / body;
            QVERIFY2(ratio > 0.7 && ratio < 1.0, qPrintable(count->text() + u' ' + QString::number(ratio)));
            const QFontMetrics metrics(count->font());
            QVERIFY2(metrics.boundingRect(count->text()).width() <= count->contentsRect().width() + 1
                         && metrics.height() <= count->contentsRect().height() + 1,
                     qPrintable(count->text()));
        }
#ifdef RC_ARTEFACT_DIR
        window.grab().save(QStringLiteral(RC_ARTEFACT_DIR "/page1-text-size-%1.png").arg(size));
#endif
    }

    // The button opens the window over the page's own models; Escape
    // closes it.
    void manageMediaWindowOpensAndCloses()
    {
        Page1ContentView page(*m_rig->model, services());
        page.resize(1280, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QSignalSpy opened(&page, &Page1ContentView::manageMediaWindowOpened);
        page.manageMediaButton()->click();
        QTRY_VERIFY(page.manageMediaWindow() && page.manageMediaWindow()->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(page.manageMediaWindow()));
        QCOMPARE(opened.size(), 1);
#ifdef RC_ARTEFACT_DIR
        page.manageMediaWindow()->grab().save(QStringLiteral(RC_ARTEFACT_DIR "/page1-manage-media.png"));
#endif
        QTest::keyClick(page.manageMediaWindow(), Qt::Key_Escape);
        QTRY_VERIFY(!page.manageMediaWindow() || !page.manageMediaWindow()->isVisible());
    }

    // The sheet's wrapped subtitle gets the lines it needs.
    void driveSheetShowsItsWholeSubtitle()
    {
        DriveSelectionSheet sheet({{"/", "Macintosh HD", true, false}, {m_rig->media, "Media", false, false}},
                                  [](std::optional<QStringList>) {}, [] {});
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        drainEvents();
        QLabel *subtitle = nullptr;
        for (QLabel *label : sheet.findChildren<QLabel *>())
            if (label->text() == localized(QStringLiteral("drive_scan_subtitle")))
                subtitle = label;
        QVERIFY(subtitle);
        QVERIFY(subtitle->height() >= subtitle->heightForWidth(subtitle->width()));
#ifdef RC_ARTEFACT_DIR
        sheet.grab().save(QStringLiteral(RC_ARTEFACT_DIR "/page1-drive-sheet.png"));
#endif
        sheet.close();
    }

    void driveSheetListScrollsOnlyDown_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("small") << int(UITextSize::small);
        QTest::newRow("medium") << int(UITextSize::medium);
        QTest::newRow("large") << int(UITextSize::large);
    }
    // More volumes than the list's height holds, two of them of one name
    // with long mount folders: the list scrolls down only, every row fits
    // its width, and the rows of one name draw different second lines.
    void driveSheetListScrollsOnlyDown()
    {
        QFETCH(int, size);
        QList<DriveChoice::Volume> volumes{{"/", "Macintosh HD", true, false}};
        for (int i = 0; i < 10; ++i)
            volumes.append({QStringLiteral("/Volumes/Card %1").arg(i), QStringLiteral("Card %1").arg(i), true, false});
        volumes.append({"/Volumes/Footage from the long wedding shoot", "Footage", true, false});
        volumes.append({"/Volumes/Footage from the long wedding shoot 1", "Footage", true, false});
        DriveSelectionSheet sheet(volumes, [](std::optional<QStringList>) {}, [] {});
        applyUITextSize(&sheet, UITextSize(size));
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        drainEvents();
        QScrollArea *list = sheet.volumeList();
        QVERIFY(list->verticalScrollBar()->isVisible());
        QVERIFY(!list->horizontalScrollBar()->isVisible());
        QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
        for (int i = 0; i < volumes.size(); ++i) {
            QAbstractButton *row = sheet.rowButton(i);
            const QRect inViewport(row->mapTo(list->viewport(), QPoint(0, 0)), row->size());
            QVERIFY2(inViewport.left() >= 0 && inViewport.right() < list->viewport()->width(), qPrintable(volumes[i].name));
        }
        const QImage first = sheet.rowButton(11)->grab().toImage();
        const QImage second = sheet.rowButton(12)->grab().toImage();
        QCOMPARE(first.size(), second.size());
        QVERIFY(first != second);
#ifdef RC_ARTEFACT_DIR
        sheet.grab().save(QStringLiteral(RC_ARTEFACT_DIR "/page1-drive-sheet-%1.png").arg(size));
#endif
        sheet.close();
    }

    // A row's action runs when it is chosen, which may be well after its
    // menu opened (the Menu key's menu stays open while the page goes on):
    // a library whose drive left meanwhile, or whose analysis started, is
    // not refreshed then, which would throw away the record it is known by.
    void aRowActionRunsOnlyWhileItsButtonWouldBeOn_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("refreshed");
        QTest::newRow("a library ready") << "Day" << true;
        QTest::newRow("a library whose drive is away") << "Archive 2019" << false;
        QTest::newRow("a library being analysed") << "Interviews" << false;
    }
    void aRowActionRunsOnlyWhileItsButtonWouldBeOn()
    {
        QFETCH(QString, name);
        QFETCH(bool, refreshed);
        Page1ViewModel &model = *m_rig->model;
        const QString day = library("Day"), talks = library("Interviews"), old = library("Archive 2019");
        for (const QString &path : {day, talks, old})
            m_rig->store.saveLibraryData(path, dayRecord(path, 1));
        await(m_rig->store.loadAsync());
        model.folderStates().setFolderFileLists({{m_folder.id, {day, talks, old}}});
        const auto states = [&] {
            model.folderStates().setFolderAnalysisStates({{m_folder.id,
                                                           {{day, LibraryAnalysisState::completed},
                                                            {talks, LibraryAnalysisState::analyzing},
                                                            {old, LibraryAnalysisState::completed}}}});
            model.fileSelection().setMissingLibraryPaths({old});
        };
        states();
        model.folderStates().setFolderStorageData({{m_folder.id,
                                                    {{day, *m_rig->store.libraryData(day)},
                                                     {talks, *m_rig->store.libraryData(talks)},
                                                     {old, *m_rig->store.libraryData(old)}}}});
        Page1ContentView page(model, services());
        page.resize(1440, 900);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_COMPARE(page.selector()->listModel().rowCount(), 3);
        for (int i = 0; i < 3; ++i) {
            QThreadPool::globalInstance()->waitForDone();
            drainEvents();
        }
        states(); // as the page has them when the item is chosen

        page.selector()->rowDelegate()->runAction(library(name), LibraryRowDelegate::refresh);
        QCOMPARE(!m_rig->store.libraryData(library(name)).has_value(), refreshed);
    }

    void menuCommandsOnlyWhileShown()
    {
        Page1ContentView page(*m_rig->model, services());
        page.resize(1280, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        emit AppMenuCommandBus::shared().addLibrary();
        QTRY_COMPARE(m_picks, 1);
        page.hide();
        drainEvents();
        emit AppMenuCommandBus::shared().addLibrary();
        drainEvents();
        QCOMPARE(m_picks, 1);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        emit AppMenuCommandBus::shared().addLibrary();
        QTRY_COMPARE(m_picks, 2);
    }
};

QTEST_MAIN(TestPage1Screen)
#include "tst_page1screen.moc"
