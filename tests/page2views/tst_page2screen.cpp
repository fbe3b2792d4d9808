// Page 2's screen on a page model over fakes: the removal alert and the
// deletion sheet through their seams, the debounced volume events on a fake
// clock, the appear work that page switches do not repeat, the add flow's
// slow-panel line, and an offscreen picture of the whole screen checked
// where it matters.

#include "pages/mediafolders/views/DuplicateListModel.h"
#include "pages/mediafolders/views/DuplicateListView.h"
#include "pages/mediafolders/views/DuplicateRowDelegate.h"
#include "pages/mediafolders/views/FileSizeLoading.h"
#include "pages/mediafolders/views/FolderAnalysisResultView.h"
#include "pages/mediafolders/views/FolderListModel.h"
#include "pages/mediafolders/views/FolderRowController.h"
#include "ui/FileIcons.h"
#include "pages/mediafolders/views/FolderRowDelegate.h"
#include "pages/mediafolders/views/LibraryMatchCard.h"
#include "pages/mediafolders/views/MediaFolderListView.h"
#include "pages/mediafolders/views/Page2ContentView.h"
#include "pages/mediafolders/views/UnusedFilesDeleteSheet.h"

#include "core/AnalysisTaskManager.h"
#include "core/JsonCoding.h"
#include "core/Localizable.h"
#include "core/VolumeEventService.h"
#include "model/FileSizeFormat.h"
#include "preview/MediaPlayback.h"
#include "page2/Page2Testing.h"
#include "platform/MountMonitor.h"
#include "support/FakeMountTable.h"
#include "support/LogCapture.h"
#include "pages/mediafolders/views/FolderListAccessibility.h"
#include "platform/FileManagerActions.h"
#include "platform/ReducedMotion.h"
#include "ui/UITextSizeScaling.h"
#include "appservices/UITextSize.h"
#include <QLabel>
#include "model/VolumeNames.h"
#include "pages/mediafolders/Page2Duplicates.h"
#include "pages/mediafolders/Page2Files.h"
#include "pages/mediafolders/Page2InteractionGate.h"
#include "pages/mediafolders/Page2Keyboard.h"
#include "pages/mediafolders/Page2LibraryMatches.h"
#include "pages/mediafolders/Page2Restore.h"
#include "pages/mediafolders/Page2RestoreProgress.h"
#include "pages/mediafolders/Page2Selection.h"
#include "pages/mediafolders/Page2StateSync.h"
#include "pages/mediafolders/Page2TreeExpansion.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QMutex>
#include <QScopeGuard>
#include <QWaitCondition>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QTest>

using namespace rc;
using namespace rc::test;

namespace {

class FakeRemovalAlert final : public FolderRemovalAlert
{
public:
    Answer answer;
    int asked = 0;
    std::function<void()> whileAsked;
    void ask(QWidget *, std::function<void(Answer)> answered) override
    {
        ++asked;
        if (whileAsked)
            whileAsked();
        answered(answer);
    }
};

struct ScreenRig {
    Page2Rig page;
    // The size reads' answer; a test may swap it before the first read.
    std::function<FileSizeRead(const QString &)> reader = [](const QString &) { return FileSizeRead{}; };
    FileSizeLoadCoordinator sizes{[this](const QString &path) { return reader(path); }};
    FakeMountTable table;
    platform::MountMonitor monitor{table, QStringLiteral("/Volumes")};
    VolumeEventService volumes{monitor};
    FakeRemovalAlert alert;
    FileIcons icons;
    QList<std::pair<QUuid, QString>> pauses;
    QList<QUuid> withdrawn;
    bool registryLoaded = true;
    std::optional<QStringList> pickerAnswer;
    std::chrono::milliseconds pickerTime{0};

    Page2ScreenServices services()
    {
        Page2ScreenServices out{page.preferences, page.tasks, page.folders, page.analyses, page.usage, page.clock,
                                sizes,            icons};
        out.volumes = &volumes;
        out.isRegistryLoaded = [this] { return registryLoaded; };
        out.addPauseReason = [this](QUuid id, QString reason) { pauses.append({id, reason}); };
        out.withdrawPause = [this](QUuid id) { withdrawn.append(id); };
        out.removalAlert = &alert;
        out.pickFolders = [this](QString) -> QCoro::Task<std::optional<QStringList>> {
            (void)co_await page.clock.sleep(pickerTime, CancellationToken::none());
            co_return pickerAnswer;
        };
        out.filterICloudFolders = [](QStringList folders) {
            return [](QStringList given) -> QCoro::Task<QStringList> { co_return given; }(std::move(folders));
        };
        out.isOptionHeld = [] { return false; };
        // The platform's file manager, which a list's test replaces.
        out.reveal = [](const QStringList &paths) { platform::FileManagerActions::shared().reveal(paths); };
        return out;
    }
};

double luminance(QRgb pixel)
{
    return 0.2126 * qRed(pixel) + 0.7152 * qGreen(pixel) + 0.0722 * qBlue(pixel);
}

// Orange, also at half strength over the row's grey.
bool isOrange(QRgb p)
{
    return qRed(p) > qGreen(p) + 25 && qGreen(p) > qBlue(p) + 25 && qRed(p) > 90;
}

// The file manager's reveal, recorded instead of asked of the desktop.
class RecordingFileManager final : public platform::FileManagerActions
{
public:
    RecordingFileManager() { platform::FileManagerActions::setSharedForTesting(this); }
    ~RecordingFileManager() override { platform::FileManagerActions::setSharedForTesting(nullptr); }
    void reveal(const QStringList &paths) override { revealed.append(paths); }
    bool open(const QString &) override { return false; }
    QStringList revealed;
};

// A list of page 2's rows in a shown window: an expanded root with a
// subfolder ("Event", and its sibling "Event 2", collapsed) and files, and
// an expanded offline root with one file. What the rows' actions reached
// is recorded.
struct ListRig {
    ScreenRig rig;
    QString r;
    QString sub;
    QString archive;
    MediaFolder root;
    MediaFolder offline;
    QStringList effects;
    RecordingFileManager files;
    std::unique_ptr<QWidget> window;
    MediaFolderListView *list = nullptr;

    explicit ListRig(QList<MediaFile> extraRootFiles = {})
    {
        r = rig.page.env.root() + u"/Media"_qs;
        sub = r + u"/Event"_qs;
        QList<MediaFile> rootFiles{fileAt(r + u"/r1.mov"_qs)};
        rootFiles.append(extraRootFiles);
        root = folderAt(r, rootFiles,
                        {subfolderAt(sub, {fileAt(sub + u"/a1.mov"_qs)}),
                         subfolderAt(r + u"/Event 2"_qs, {fileAt(r + u"/Event 2/b1.mov"_qs)})});
        archive = rig.page.env.volumesFolder() + u"/Archive/Clips"_qs;
        offline = folderAt(archive, {fileAt(archive + u"/x.mov"_qs)});
        offline.isOffline = true;
        offline.isAccessible = false;
        offline.lastKnownVolumeName = u"Archive"_qs;
        rig.page.folders.list = {root, offline};
        rig.page.folders.expandedIds = {root.id, offline.id};
        rig.page.folders.expandedPaths = {sub};
        rig.page.preferences.setAskBeforeRemoveMediaFolder(false);
    }

    void show()
    {
        Page2ViewModel &model = rig.page.make();
        // The restore at first appearance ends: rows are past "restoring".
        QSignalSpy restored(&model.restore(), &Page2Restore::restoreOrPreloadFinished);
        QCoro::waitFor(model.restore().page2OnAppear());
        QVERIFY(model.restoreProgress().isUsageDataReady() || reached(restored, 1));
        QVERIFY(model.restoreProgress().restoringFolderIds().isEmpty());
        MediaFolderListView::Actions actions;
        actions.selectFolder = [this](const QString &url) { effects.append(u"select "_qs + url); };
        actions.selectFile = [this](const MediaFile &file) { effects.append(u"select "_qs + file.url); };
        window = std::make_unique<QWidget>();
        window->resize(520, 600);
        auto *layout = new QVBoxLayout(window.get());
        list = new MediaFolderListView(model, services, actions, window.get());
        layout->addWidget(list);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        drainEvents();
    }
    Page2ScreenServices services = rig.services();
};

// Page 2's whole screen over a root "Footage" (expanded) with the
// neighbours "Day 1" and "Day 10" and a file of its own. Each folder has a
// stored analysis of its own size; "a.mov" lies in both days (the duplicate
// tracker knows both places), "c.mov" only in Day 10.
struct FootageRig {
    ScreenRig rig;
    QString root;
    QString day1;
    QString day10;
    QHash<QString, qint64> totals;
    std::unique_ptr<QWidget> window;
    Page2ContentView *screen = nullptr;

    FootageRig()
    {
        root = rig.page.env.root() + u"/Footage"_qs;
        day1 = root + u"/Day 1"_qs;
        day10 = root + u"/Day 10"_qs;
        MediaFolder footage = folderAt(root, {fileAt(root + u"/x.wav"_qs, MediaKind::audio)},
                                       {subfolderAt(day1, {fileAt(day1 + u"/a.mov"_qs), fileAt(day1 + u"/b.mov"_qs)}),
                                        subfolderAt(day10, {fileAt(day10 + u"/a.mov"_qs), fileAt(day10 + u"/c.mov"_qs),
                                                            fileAt(day10 + u"/e.mov"_qs)})});
        rig.page.folders.list = {footage};
        rig.page.folders.expandedIds = {footage.id};
        // On disk too: a selected folder that is not there is shown missing.
        for (const QString &folder : {day1, day10})
            QDir().mkpath(folder);
        totals = {{root, 6}, {day1, 2}, {day10, 3}};
        for (auto it = totals.cbegin(); it != totals.cend(); ++it) {
            FolderAnalysisResult stored;
            stored.totalFiles = it.value();
            rig.page.analyses.saveAnalysis(it.key(), rig.page.clock.now(), stored);
        }
        const QString a1 = day1 + u"/a.mov"_qs, a10 = day10 + u"/a.mov"_qs, c = day10 + u"/c.mov"_qs;
        rig.page.duplicateLocations = [a1, a10, c](const QList<FileIdentityEntry> &files) {
            QHash<QString, QList<FileLocation>> out;
            for (const FileIdentityEntry &file : files) {
                QStringList places;
                if (file.identity.name == u"a.mov"_qs)
                    places = {a1, a10};
                else if (file.identity.name == u"c.mov"_qs)
                    places = {c};
                QList<FileLocation> locations;
                for (const QString &place : places)
                    locations.append(FileLocation{u"Drive"_qs, u"Drive"_qs, place, true, {}, {}});
                if (!locations.isEmpty())
                    out.insert(json::uuidText(file.fileId), locations);
            }
            return out;
        };
    }

    void show()
    {
        Page2ViewModel &model = rig.page.make();
        QCoro::waitFor(model.restore().page2OnAppear());
        window = std::make_unique<QWidget>();
        window->resize(1280, 760);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        screen = new Page2ContentView(model, rig.services(), window.get());
        layout->addWidget(screen);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        drainEvents();
    }

    Page2ViewModel &model() { return *rig.page.model; }
    QListView *list() { return screen->folderList()->listView(); }
    void click(const QString &id)
    {
        FolderListModel *rows = screen->folderList()->rows();
        const int row = rows->rowOf(id);
        QVERIFY2(row >= 0, qPrintable(id));
        const QRect rect = list()->visualRect(rows->index(row));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + rect.width() / 2, rect.center().y()));
        drainEvents();
    }
    // Press and release, as a user taps the key; the focus then settles.
    void tap(Qt::Key key)
    {
        QTest::keyClick(list(), key);
        drainEvents();
        rig.page.clock.advance(std::chrono::milliseconds(60));
        drainEvents();
    }
};

QAccessibleInterface *rowInterface(QAccessibleInterface *listInterface, FolderListModel *rows, const QString &id)
{
    const int row = rows->rowOf(id);
    return row >= 0 ? listInterface->child(row) : nullptr;
}

} // namespace

namespace {

class IdlePlayback final : public MediaPlayback
{
public:
    bool isPlaying() const override { return false; }
    void play() override {}
    void pause() override {}
    void seek(qint64) override {}
    qint64 position() const override { return 0; }
    qint64 duration() const override { return 0; }
    float volume() const override { return 1; }
    void setVolume(float) override {}
    bool hasItem() const override { return true; }
    ItemStatus itemStatus() const override { return ItemStatus::ready; }
    void release() override {}
    QVideoSink *videoSink() const override { return nullptr; }
    QString path() const override { return {}; }
};

// The preview's seam as the screen drives it: what it was shown and asked,
// and the player its full-screen request carries.
struct RecordedPreview {
    std::optional<FCPMediaFile> shown;
    int toggles = 0;
    int fullScreenRequests = 0;
    int closedNotices = 0;
    std::shared_ptr<MediaPlayback> player = std::make_shared<IdlePlayback>();
    std::shared_ptr<MediaPlayback> viewerPlayer;
    QStringList viewerFiles;
    std::function<void(FCPMediaFile)> closeViewer;

    class Area final : public Page2PreviewArea
    {
    public:
        explicit Area(RecordedPreview &r, QWidget *parent) : m_r(r), m_player(new QWidget(parent)), m_info(new QWidget(parent)) {}
        QWidget *player() override { return m_player; }
        QWidget *infoPanel() override { return m_info; }
        void setSelectedFile(const std::optional<FCPMediaFile> &file) override { m_r.shown = file; }
        void setInfoWidth(double) override {}
        void togglePlayback() override { ++m_r.toggles; }
        void requestFullScreen() override
        {
            ++m_r.fullScreenRequests;
            onRequestFullScreen(m_r.player, m_r.shown, [this] { ++m_r.closedNotices; });
        }

    private:
        RecordedPreview &m_r;
        QWidget *m_player;
        QWidget *m_info;
    };

    Page2PreviewFactory factory()
    {
        Page2PreviewFactory f;
        f.makeArea = [this](QWidget *parent) -> std::unique_ptr<Page2PreviewArea> {
            return std::make_unique<Area>(*this, parent);
        };
        f.makeFullScreenViewer = [this](FCPMediaFile, QList<FCPMediaFile> all, std::shared_ptr<MediaPlayback> p,
                                        std::function<void(FCPMediaFile)> close) -> QWidget * {
            viewerPlayer = std::move(p);
            viewerFiles.clear();
            for (const FCPMediaFile &file : all)
                viewerFiles.append(file.name);
            closeViewer = std::move(close);
            return new QWidget;
        };
        return f;
    }
};

} // namespace

class Page2ScreenTest : public QObject
{
    Q_OBJECT

private slots:
    void removalAlert_data();
    void removalAlert();
    void deletionSheetKeys_data();
    void deletionSheetKeys();
    void deletionSheetRowsShowTheirSizes_data();
    void deletionSheetRowsShowTheirSizes();
    void unmountBurstReachesTheModelOnce();
    void pageSwitchesRunNoAppearWork();
    void slowPanelLine_data();
    void slowPanelLine();
    void theScreenAsDrawn();
    void previewFollowsThePageAndHandsItsPlayerOn();
    void rowActionsThroughAccessibility_data();
    void rowActionsThroughAccessibility();
    void accessibleRowsFollowTheirIds();
    void aClickIsTakenExactlyWhenItActs_data();
    void aClickIsTakenExactlyWhenItActs();
    void aPageChangeRedrawsOnlyTheRowsItChanged_data();
    void aPageChangeRedrawsOnlyTheRowsItChanged();
    void spinnersTurnOnOneTimerWhileShown();
    void chevronTurnsOverItsDuration();
    void enteringRowsFadeAndSlideIn_data();
    void enteringRowsFadeAndSlideIn();
    void leavingRowsFadeWhileTheNextSlideUp_data();
    void leavingRowsFadeWhileTheNextSlideUp();
    void arrowKeysAnalyseTheFocusedFolder_data();
    void arrowKeysAnalyseTheFocusedFolder();
    void folderDuplicatesCard_data();
    void folderDuplicatesCard();
    void folderWithoutDuplicatesShowsNoCard();
    void theSameFileByAnotherSpellingIsNoCopy();
    void duplicatesCardRows_data();
    void duplicatesCardRows();
    void usedSubfolderColourAfterLateColours_data();
    void usedSubfolderColourAfterLateColours();
    void theNoMatchTextSpeaksOfWhatIsSelected_data();
    void theNoMatchTextSpeaksOfWhatIsSelected();
    void aRebuiltPanelGivesTheKeyboardBackWhereItWas_data();
    void aRebuiltPanelGivesTheKeyboardBackWhereItWas();
    void analysisPanelAtEachTextSize_data();
    void analysisPanelAtEachTextSize();
    void cleanup() { platform::setPrefersReducedMotion(std::nullopt); }
};

void Page2ScreenTest::removalAlert_data()
{
    QTest::addColumn<bool>("ask");
    QTest::addColumn<bool>("remove");
    QTest::addColumn<bool>("boxTicked");
    QTest::addColumn<int>("alerts");
    QTest::addColumn<bool>("removed");
    QTest::addColumn<bool>("askAfterwards");
    QTest::addColumn<int>("pauses");
    QTest::addColumn<int>("withdrawals");
    QTest::newRow("not asked: no alert, no pause") << false << false << false << 0 << true << false << 0 << 0;
    QTest::newRow("cancel with the box ticked keeps the preference")
        << true << false << true << 1 << false << true << 1 << 1;
    QTest::newRow("remove without the box") << true << true << false << 1 << true << true << 1 << 0;
    QTest::newRow("remove with the box stops asking") << true << true << true << 1 << true << false << 1 << 0;
}

void Page2ScreenTest::removalAlert()
{
    QFETCH(bool, ask);
    QFETCH(bool, remove);
    QFETCH(bool, boxTicked);
    ScreenRig rig;
    const QString r = rig.page.env.root() + u"/m"_qs;
    MediaFolder root = folderAt(r, {fileAt(r + u"/a.mov"_qs)});
    rig.page.folders.list = {root};
    Page2ViewModel &model = rig.page.make();
    rig.page.preferences.setAskBeforeRemoveMediaFolder(ask);
    rig.alert.answer = {remove, boxTicked};
    // The folder waits while the alert is up.
    int pausesWhileAsked = -1;
    rig.alert.whileAsked = [&] { pausesWhileAsked = int(rig.pauses.size()); };
    Page2ScreenServices services = rig.services();
    MediaFolderListView list(model, services, {});
    list.removeFolder(root);
    QTEST(rig.alert.asked, "alerts");
    QTEST(rig.page.folders.removed.contains(root.id), "removed");
    QTEST(rig.page.preferences.askBeforeRemoveMediaFolder(), "askAfterwards");
    QTEST(int(rig.pauses.size()), "pauses");
    QTEST(int(rig.withdrawn.size()), "withdrawals");
    if (ask) {
        QCOMPARE(pausesWhileAsked, 1);
        QCOMPARE(rig.pauses.first().first, root.id);
        QCOMPARE(rig.pauses.first().second, u"폴더 삭제 확인 대기 중"_qs);
    }
}

void Page2ScreenTest::deletionSheetKeys_data()
{
    QTest::addColumn<bool>("permanent");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("confirms");
    QTest::addColumn<int>("cancels");
    QTest::newRow("Trash: Return confirms") << false << int(Qt::Key_Return) << 1 << 0;
    QTest::newRow("Trash: Enter confirms") << false << int(Qt::Key_Enter) << 1 << 0;
    QTest::newRow("Trash: Escape cancels") << false << int(Qt::Key_Escape) << 0 << 1;
    QTest::newRow("permanent: Return does nothing") << true << int(Qt::Key_Return) << 0 << 0;
    QTest::newRow("permanent: Enter does nothing") << true << int(Qt::Key_Enter) << 0 << 0;
    QTest::newRow("permanent: Escape cancels") << true << int(Qt::Key_Escape) << 0 << 1;
}

void Page2ScreenTest::deletionSheetKeys()
{
    QFETCH(bool, permanent);
    QFETCH(int, key);
    int confirms = 0;
    int cancels = 0;
    MediaFile a = fileAt(u"/Volumes/M/a.mov"_qs);
    a.sizeBytes = 1'500'000'000'000;
    MediaFile b = fileAt(u"/Volumes/M/b.mov"_qs);
    b.sizeBytes = 500'000'000'000;
    b.size.clear();
    FileIcons icons;
    UnusedFilesDeleteSheet sheet({a, b}, permanent, icons, [&] { ++confirms; }, [&] { ++cancels; });
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    QCOMPARE(sheet.cancelButton()->isDefault(), permanent);
    QCOMPARE(sheet.confirmButton()->isDefault(), !permanent);
    QTest::keyClick(&sheet, Qt::Key(key));
    QTEST(confirms, "confirms");
    QTEST(cancels, "cancels");
    // Neither key closes the sheet: the host does, once its request goes.
    QVERIFY(sheet.isVisible());
    // The total counts every file's bytes and is not capped at GB.
    QVERIFY2(sheet.summaryText().contains(u"2"_qs) && sheet.summaryText().contains(u"TB"_qs),
             qPrintable(sheet.summaryText()));
    QTest::mouseClick(sheet.confirmButton(), Qt::LeftButton);
    QCOMPARE(confirms, permanent || key == Qt::Key_Escape ? 1 : 2);
    sheet.dismiss();
    QVERIFY(!sheet.isVisible());
}

void Page2ScreenTest::deletionSheetRowsShowTheirSizes_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<bool>("scrollToEnd");
    QTest::newRow("three files") << 3 << false;
    QTest::newRow("twenty files, scrolled to the end") << 20 << true;
}

// Each row ends with its own size text, and a row whose stored text is
// empty ends with nothing, wherever the list is scrolled and whichever row
// repaints alone.
void Page2ScreenTest::deletionSheetRowsShowTheirSizes()
{
    QFETCH(int, files);
    QFETCH(bool, scrollToEnd);
    QList<MediaFile> list;
    for (int i = 0; i < files; ++i) {
        MediaFile file = fileAt(u"/Volumes/M/clip %1.mov"_qs.arg(i));
        file.sizeBytes = 1000 * (i + 1);
        // Every third row has no stored size text.
        file.size = i % 3 == 1 ? QString() : formatFileSize(file.sizeBytes);
        list.append(file);
    }
    FileIcons icons;
    UnusedFilesDeleteSheet sheet(list, false, icons, [] {}, [] {});
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    auto *view = sheet.findChild<QListView *>(u"deleteFileList"_qs);
    QVERIFY(view);
    if (scrollToEnd)
        view->scrollToBottom();
    // A hover repaints one row by itself, after the others were read.
    const QModelIndex last = view->model()->index(files - 1, 0);
    QTest::mouseMove(view->viewport(), view->visualRect(last).center());
    QApplication::processEvents();
    const QImage picture = view->viewport()->grab().toImage();
    int checked = 0;
    for (int row = 0; row < files; ++row) {
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        if (!rect.intersects(view->viewport()->rect()) || rect.bottom() > picture.height() / picture.devicePixelRatio())
            continue;
        // The right end of the row, where the size text goes.
        const qreal dpr = picture.devicePixelRatio();
        const QRect end(int((rect.right() - 70) * dpr), int(rect.top() * dpr), int(60 * dpr), int(rect.height() * dpr));
        int ink = 0;
        for (int y = end.top(); y <= end.bottom(); ++y)
            for (int x = end.left(); x <= end.right(); ++x)
                if (qGray(picture.pixel(x, y)) > 90)
                    ++ink;
        const bool hasText = !list.at(row).size.isEmpty();
        QVERIFY2(hasText ? ink > 10 : ink == 0,
                 qPrintable(u"row %1 (%2): %3 light pixels"_qs.arg(row).arg(list.at(row).size).arg(ink)));
        ++checked;
    }
    QVERIFY(checked >= 3);
}

void Page2ScreenTest::unmountBurstReachesTheModelOnce()
{
    ScreenRig rig;
    const QString r = u"/Volumes/Gone/m"_qs;
    MediaFolder root = folderAt(r, {fileAt(r + u"/a.mov"_qs)});
    rig.page.folders.list = {root};
    Page2ViewModel &model = rig.page.make();
    QWidget window;
    auto *screen = new Page2ContentView(model, rig.services(), &window);
    QVERIFY(screen->hasAppeared());
    model.selection().setSelectedFolderURL(r);
    // The folder's volume goes: the page model sees it offline.
    rig.page.folders.folder(root.id).isOffline = true;
    model.stateSync().syncStateFromRegistry();
    QSignalSpy handled(screen, &Page2ContentView::volumeUnmountHandled);
    LogCapture log;
    for (int i = 0; i < 3; ++i) {
        emit rig.volumes.volumeUnmounted(u"/Volumes/Gone%1"_qs.arg(i));
        rig.page.clock.advance(std::chrono::milliseconds(100));
    }
    // The last event came at 200 ms: its 500 ms end at 700.
    rig.page.clock.advance(std::chrono::milliseconds(399));
    QCOMPARE(handled.size(), 0);
    rig.page.clock.advance(std::chrono::milliseconds(1));
    QCOMPARE(handled.size(), 1);
    QCOMPARE(handled.first().first().toString(), u"/Volumes/Gone2"_qs);
    QCOMPARE(log.linesContaining(u"볼륨 언마운트 감지: /Volumes/Gone2"_qs).size(), 1);
    QCOMPARE(log.linesContaining(u"볼륨 언마운트 감지"_qs).size(), 1);
    QCOMPARE(model.selection().selectedFolderURL(), std::nullopt);
    // A mount only writes its line.
    emit rig.volumes.volumeMounted(u"/Volumes/Back"_qs);
    rig.page.clock.advance(std::chrono::milliseconds(500));
    QCOMPARE(log.linesContaining(u"볼륨 마운트 감지: /Volumes/Back"_qs).size(), 1);
    QCOMPARE(handled.size(), 1);
}

void Page2ScreenTest::pageSwitchesRunNoAppearWork()
{
    ScreenRig rig;
    Page2ViewModel &model = rig.page.make();
    QStackedWidget pages;
    auto *other = new QWidget(&pages);
    pages.addWidget(other);
    auto *screen = new Page2ContentView(model, rig.services());
    QVERIFY(!screen->hasAppeared());
    pages.addWidget(screen);
    pages.show();
    pages.setCurrentWidget(screen);
    QCOMPARE(screen->appearCount(), 1);
    for (int i = 0; i < 3; ++i) {
        pages.setCurrentWidget(other);
        pages.setCurrentWidget(screen);
    }
    drainEvents();
    QCOMPARE(screen->appearCount(), 1);
    QVERIFY(screen->hasAppeared());
    // Out of the window: the disappear work, and the volume events stop.
    pages.removeWidget(screen);
    screen->setParent(nullptr);
    QVERIFY(!screen->hasAppeared());
    QSignalSpy handled(screen, &Page2ContentView::volumeUnmountHandled);
    emit rig.volumes.volumeUnmounted(u"/Volumes/X"_qs);
    rig.page.clock.advance(std::chrono::seconds(1));
    QCOMPARE(handled.size(), 0);
    delete screen;
}

void Page2ScreenTest::slowPanelLine_data()
{
    QTest::addColumn<int>("ms");
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<QString>("line");
    QTest::newRow("exactly 0.25 s: no line") << 250 << false << "";
    QTest::newRow("0.251 s cancelled") << 251 << false << "0.251s (cancel)";
    QTest::newRow("0.4 s with two folders") << 400 << true << "0.400s (selected 2)";
}

void Page2ScreenTest::slowPanelLine()
{
    QFETCH(int, ms);
    QFETCH(bool, chosen);
    ScreenRig rig;
    Page2ViewModel &model = rig.page.make();
    const QString a = QDir(rig.page.env.root()).filePath(u"A"_qs);
    const QString b = QDir(rig.page.env.root()).filePath(u"B"_qs);
    QDir().mkpath(a);
    QDir().mkpath(b);
    rig.pickerTime = std::chrono::milliseconds(ms);
    if (chosen)
        rig.pickerAnswer = QStringList{a, b};
    Page2ScreenServices services = rig.services();
    MediaFolderListView list(model, services, {});
    QSignalSpy finished(&list, &MediaFolderListView::folderPickerFinished);
    LogCapture log;
    list.presentFolderPicker();
    QVERIFY(list.isPresentingFolderPicker());
    QVERIFY(!list.addButton()->isEnabled());
    // A second activation while the panel is up does nothing.
    list.presentFolderPicker();
    QCOMPARE(rig.page.clock.pendingSleepers(), 1);
    rig.page.clock.advance(std::chrono::milliseconds(ms));
    QVERIFY(reached(finished, 1));
    QVERIFY(!list.isPresentingFolderPicker());
    QVERIFY(list.addButton()->isEnabled());
    QFETCH(QString, line);
    const QStringList lines = log.linesContaining(u"[Page2 FolderPicker]"_qs);
    if (line.isEmpty())
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join(u'\n')));
    else {
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(line), qPrintable(lines.first()));
    }
    QCOMPARE(rig.page.folders.addAttempts.size(), chosen ? 2 : 0);
}

void Page2ScreenTest::theScreenAsDrawn()
{
    ScreenRig rig;
    const QString r = rig.page.env.root() + u"/Media"_qs;
    const QString sub = r + u"/Event"_qs;
    MediaFolder root = folderAt(r, {fileAt(r + u"/r1.mov"_qs)},
                                {subfolderAt(sub, {fileAt(sub + u"/a1.mov"_qs), fileAt(sub + u"/a2.wav"_qs, MediaKind::audio),
                                                   fileAt(sub + u"/a3.jpg"_qs, MediaKind::image)})});
    const QString archive = rig.page.env.volumesFolder() + u"/Archive/Clips"_qs;
    MediaFolder offline = folderAt(archive, {fileAt(archive + u"/x.mov"_qs)});
    offline.isOffline = true;
    offline.isAccessible = false;
    offline.lastKnownVolumeName = u"Archive"_qs;
    rig.page.folders.list = {root, offline};
    rig.page.folders.expandedIds = {root.id};
    rig.page.folders.expandedPaths = {sub};
    Page2ViewModel &model = rig.page.make();

    FolderAnalysisResult result;
    result.totalFiles = 10;
    result.usedFiles = 3;
    result.reusableFiles = 2;
    for (const QString &name : {u"Show"_qs, u"Trailer"_qs}) {
        LibraryMatch match;
        match.id = QUuid::createUuid();
        match.libraryPath = u"/Volumes/Work/Projects/"_qs + name + u".fcpbundle"_qs;
        match.libraryName = name;
        MatchedFile file;
        file.id = QUuid::createUuid();
        file.filePath = sub + u"/a1.mov"_qs;
        file.fileName = u"a1.mov"_qs;
        file.size = u"10 bytes"_qs;
        match.matchedFiles = {file};
        result.libraryMatches.append(match);
    }
    DuplicateFileInfo copy;
    copy.id = QUuid::createUuid();
    copy.url = u"/Volumes/Backup/Event/a1.mov"_qs;
    copy.folderPath = u"/Volumes/Backup/Event"_qs;
    copy.size = u"10 bytes"_qs;
    result.duplicateFiles = QList<DuplicateFileInfo>{copy};
    model.selection().setSelectedFolderURL(sub);
    model.selection().setAnalysisResult(result);
    model.selection().setLastAnalyzedAt(QDateTime(QDate(2026, 3, 4), QTime(10, 20), Qt::UTC));
    model.libraryMatches().setExpandedLibraryId(result.libraryMatches.first().id);

    QWidget window;
    window.resize(1280, 760);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *screen = new Page2ContentView(model, rig.services(), &window);
    layout->addWidget(screen);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The page's restore on appearing runs on a worker and dims every root
    // row until it ends: on a busy machine it ends after the first events.
    QTRY_VERIFY(!model.restoreProgress().isRestoringFromStorage()
                && model.restoreProgress().restoringFolderIds().isEmpty());
    drainEvents();
    const QImage picture = window.grab().toImage();
    QDir().mkpath(QStringLiteral(RC_ARTEFACT_DIR));
    QVERIFY(picture.save(QStringLiteral(RC_ARTEFACT_DIR "/page2-screen.png")));

    FolderListView *list = screen->folderList()->listView();
    FolderListModel *rows = screen->folderList()->rows();
    QCOMPARE(rows->rowCount(), 7); // root, Event, its 3 files, r1, the offline root
    auto rowRect = [&](const QString &id) {
        const QRect inView = list->visualRect(rows->index(rows->rowOf(id)));
        return QRect(list->viewport()->mapTo(&window, inView.topLeft()), inView.size());
    };
    // The selected subfolder is tinted with the accent colour.
    const QRect selected = rowRect(sub);
    const QRgb tint = picture.pixel(selected.left() + 14, selected.center().y());
    QVERIFY2(qBlue(tint) > qRed(tint) + 30, qPrintable(QString::number(tint, 16)));
    const QRgb plain = picture.pixel(rowRect(sub + u"/a1.mov"_qs).left() + 14, rowRect(sub + u"/a1.mov"_qs).center().y());
    QVERIFY2(qBlue(plain) < qRed(plain) + 10, qPrintable(QString::number(plain, 16)));

    // The offline root: its drive badge, and its path drawn at half strength.
    const QRect offlineRow = rowRect(archive);
    const QRect onlineRow = rowRect(r);
    auto brightest = [&](const QRect &row) {
        double best = 0;
        for (int x = row.left() + 60; x < row.left() + 200; ++x)
            for (int y = row.top() + 4; y < row.bottom() - 4; ++y)
                best = std::max(best, luminance(picture.pixel(x, y)));
        return best;
    };
    QVERIFY2(brightest(offlineRow) < 0.75 * brightest(onlineRow),
             qPrintable(u"%1 vs %2"_qs.arg(brightest(offlineRow)).arg(brightest(onlineRow))));
    // The offline folder holds video only: its orange is the drive badge.
    int orange = 0;
    for (int x = offlineRow.left(); x < offlineRow.right(); ++x)
        for (int y = offlineRow.top(); y < offlineRow.bottom(); ++y)
            orange += isOrange(picture.pixel(x, y));
    QVERIFY2(orange > 10, qPrintable(QString::number(orange)));

    // The analysis: its figures, two cards (the first expanded), the duplicate.
    FolderAnalysisResultView *panel = screen->analysisPanel();
    QCOMPARE(panel->state(), AnalysisPanelState::result);
    QCOMPARE(panel->figureTexts(), (QStringList{u"total_files=10"_qs, u"linked_files=3"_qs, u"available_files=5"_qs,
                                                u"unused_files=5"_qs}));
    QCOMPARE(panel->cards().size(), 2);
    QVERIFY(panel->cards().first()->fileList());
    QVERIFY(!panel->cards().last()->fileList());
    QVERIFY(panel->summaryCard()->isVisible());
    QVERIFY(panel->duplicatesCard() && panel->duplicatesCard()->isVisible());
    QVERIFY(panel->cards().first()->isVisible());
    // The summary card is drawn in the card grey inside the panel's grey.
    const QPoint cardPoint = panel->summaryCard()->mapTo(&window, QPoint(4, panel->summaryCard()->height() / 2));
    QCOMPARE(qRed(picture.pixel(cardPoint)), qRound(0.16 * 255));
}

void Page2ScreenTest::previewFollowsThePageAndHandsItsPlayerOn()
{
    ScreenRig rig;
    const QString r = rig.page.env.root() + u"/m"_qs;
    const MediaFile a = fileAt(r + u"/a.mov"_qs);
    const MediaFile b = fileAt(r + u"/b.mov"_qs);
    MediaFolder root = folderAt(r, {a, b});
    rig.page.folders.list = {root};
    Page2ViewModel &model = rig.page.make();
    RecordedPreview preview;
    Page2ScreenServices services = rig.services();
    services.preview = preview.factory();
    QWidget window;
    new Page2ContentView(model, std::move(services), &window);

    model.files().selectFile(a);
    QVERIFY(preview.shown);
    QCOMPARE(preview.shown->url, a.url);
    // Each flip of the page's flag is one toggle, whichever way it flips.
    model.keyboard().setTogglePlayback(!model.keyboard().togglePlayback());
    model.keyboard().setTogglePlayback(!model.keyboard().togglePlayback());
    QCOMPARE(preview.toggles, 2);

    // The request goes through the player, which hands its playback on.
    model.keyboard().setRequestFullScreenToggle(true);
    QCOMPARE(preview.fullScreenRequests, 1);
    QCOMPARE(model.keyboard().requestFullScreenToggle(), false);
    QCOMPARE(preview.viewerPlayer, preview.player);
    QCOMPARE(preview.viewerFiles, (QStringList{u"a.mov"_qs, u"b.mov"_qs}));
    auto *panel = window.findChild<QWidget *>(u"page2FullScreenPanel"_qs);
    if (!panel)
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->objectName() == u"page2FullScreenPanel"_qs)
                panel = top;
    QVERIFY(panel);
    QPointer<QWidget> watched(panel);

    // Closing on the second file selects it and gives the player back once.
    QVERIFY(preview.closeViewer);
    FCPMediaFile shownLast;
    shownLast.url = b.url;
    shownLast.name = b.name;
    preview.closeViewer(shownLast);
    QTRY_VERIFY(!watched || !watched->isVisible());
    QCOMPARE(preview.closedNotices, 1);
    QCOMPARE(model.selection().selectedFileURL(), std::optional<QString>(b.url));
}

void Page2ScreenTest::rowActionsThroughAccessibility_data()
{
    QTest::addColumn<QString>("row");    // relative to the rig's folders: "root", "sub", "file", ...
    QTest::addColumn<QString>("action"); // "press", "refresh", "remove", "reveal"
    QTest::addColumn<QString>("effect"); // what it reached, "" for nothing
    QTest::newRow("root: press selects it") << "root" << "press" << "select root";
    QTest::newRow("root: refresh rescans it") << "root" << "refresh" << "refresh root";
    QTest::newRow("root: remove removes it") << "root" << "remove" << "remove root";
    QTest::newRow("root: no reveal of its own") << "root" << "reveal" << "";
    QTest::newRow("subfolder: press selects it") << "sub" << "press" << "select sub";
    QTest::newRow("subfolder: reveal shows it") << "sub" << "reveal" << "reveal sub";
    QTest::newRow("subfolder: no refresh") << "sub" << "refresh" << "";
    QTest::newRow("file: press selects it") << "file" << "press" << "select file";
    QTest::newRow("file: reveal shows it") << "file" << "reveal" << "reveal file";
    QTest::newRow("offline root: refresh refused") << "offline" << "refresh" << "";
    QTest::newRow("offline root: remove still works") << "offline" << "remove" << "remove offline";
    QTest::newRow("offline file: reveal refused") << "offline file" << "reveal" << "";
    QTest::newRow("offline file: press selects it") << "offline file" << "press" << "select offline file";
}

void Page2ScreenTest::rowActionsThroughAccessibility()
{
    QFETCH(QString, row);
    QFETCH(QString, action);
    QFETCH(QString, effect);
    ListRig t;
    t.show();
    const QHash<QString, QString> paths{{u"root"_qs, t.r},
                                        {u"sub"_qs, t.sub},
                                        {u"file"_qs, t.sub + u"/a1.mov"_qs},
                                        {u"offline"_qs, t.archive},
                                        {u"offline file"_qs, t.archive + u"/x.mov"_qs}};
    FolderListModel *rows = t.list->rows();
    QAccessibleInterface *listInterface = QAccessible::queryAccessibleInterface(t.list->listView());
    QVERIFY(listInterface);
    QCOMPARE(listInterface->role(), QAccessible::List);
    QCOMPARE(listInterface->childCount(), rows->rowCount());
    QAccessibleInterface *target = rowInterface(listInterface, rows, paths.value(row));
    QVERIFY(target);
    QCOMPARE(target->role(), QAccessible::Button);
    QCOMPARE(target->parent(), listInterface);
    QCOMPARE(listInterface->indexOfChild(target), rows->rowOf(paths.value(row)));
    QAccessibleActionInterface *actions = target->actionInterface();
    QVERIFY(actions);

    const QHash<QString, QString> names{{u"press"_qs, QAccessibleActionInterface::pressAction()},
                                        {u"refresh"_qs, refreshActionName()},
                                        {u"remove"_qs, removeFolderActionName()},
                                        {u"reveal"_qs, openInFinderActionName()}};
    // Root rows offer refresh and remove; the others offer the reveal.
    const bool isRoot = row == u"root" || row == u"offline";
    const QStringList offered = isRoot
        ? QStringList{names[u"press"_qs], names[u"refresh"_qs], names[u"remove"_qs]}
        : QStringList{names[u"press"_qs], names[u"reveal"_qs]};
    QCOMPARE(actions->actionNames(), offered);

    actions->doAction(names.value(action));
    drainEvents();
    QStringList reached = t.effects;
    for (const QString &path : std::as_const(t.files.revealed))
        reached.append(u"reveal "_qs + path);
    for (const QUuid &id : std::as_const(t.rig.page.folders.refreshed))
        reached.append(u"refresh "_qs + (id == t.root.id ? t.r : t.archive));
    for (const QUuid &id : std::as_const(t.rig.page.folders.removed))
        reached.append(u"remove "_qs + (id == t.root.id ? t.r : t.archive));
    QString expected;
    if (!effect.isEmpty()) {
        const QString verb = effect.section(u' ', 0, 0);
        expected = verb + u' ' + paths.value(effect.section(u' ', 1));
    }
    QCOMPARE(reached, expected.isEmpty() ? QStringList{} : QStringList{expected});
}

// A click on a part of a row, with the mouse: the row says it takes the
// click exactly when the click then does something, so that what waits
// for a row to take a click never clicks in vain. A root still loading
// takes only its remove button.
void Page2ScreenTest::aClickIsTakenExactlyWhenItActs_data()
{
    QTest::addColumn<QString>("row");  // "root", "loading root", "sub", "file", "offline"
    QTest::addColumn<QString>("part"); // "chevron", "refresh", "remove", "reveal", "row"
    QTest::addColumn<bool>("taken");
    QTest::newRow("root: chevron") << "root" << "chevron" << true;
    QTest::newRow("root: refresh") << "root" << "refresh" << true;
    QTest::newRow("root: remove") << "root" << "remove" << true;
    QTest::newRow("root: the row") << "root" << "row" << true;
    QTest::newRow("loading root: chevron") << "loading root" << "chevron" << false;
    QTest::newRow("loading root: refresh") << "loading root" << "refresh" << false;
    QTest::newRow("loading root: remove") << "loading root" << "remove" << true;
    QTest::newRow("loading root: the row") << "loading root" << "row" << false;
    QTest::newRow("subfolder: chevron") << "sub" << "chevron" << true;
    QTest::newRow("subfolder: reveal") << "sub" << "reveal" << true;
    QTest::newRow("subfolder: the row") << "sub" << "row" << true;
    QTest::newRow("file: reveal") << "file" << "reveal" << true;
    QTest::newRow("file: the row") << "file" << "row" << true;
    QTest::newRow("offline root: refresh") << "offline" << "refresh" << false;
    QTest::newRow("offline root: remove") << "offline" << "remove" << true;
}

void Page2ScreenTest::aClickIsTakenExactlyWhenItActs()
{
    QFETCH(QString, row);
    QFETCH(QString, part);
    QFETCH(bool, taken);
    ListRig t;
    if (row == u"loading root") {
        t.rig.page.folders.list[0].isFullyLoaded = false;
        t.rig.page.folders.list[0].loadState = FolderLoadState::indexing;
        t.rig.page.folders.list[0].loadingProgress = 0.4;
    }
    t.show();
    const QHash<QString, QString> paths{{u"root"_qs, t.r},
                                        {u"loading root"_qs, t.r},
                                        {u"sub"_qs, t.sub},
                                        {u"file"_qs, t.sub + u"/a1.mov"_qs},
                                        {u"offline"_qs, t.archive}};
    FolderListModel *rows = t.list->rows();
    QListView *view = t.list->listView();
    FolderRowController *controller = t.list->controller();
    const int index = rows->rowOf(paths.value(row));
    QVERIFY(index >= 0);
    const FolderListItem item = rows->item(index);
    const QRect rect = view->visualRect(rows->index(index));
    const double scale = uiFontScaleOf(view);
    const FolderRowControls controls = controller->controls(item, rect, scale);
    const QHash<QString, QRectF> parts{{u"chevron"_qs, controls.chevron},
                                       {u"refresh"_qs, controls.refresh},
                                       {u"remove"_qs, controls.remove},
                                       {u"reveal"_qs, controls.reveal}};
    const QPointF at = part == u"row" ? QPointF(rect.left() + rect.width() / 3.0, rect.center().y())
                                      : parts.value(part).center();
    QVERIFY(part == u"row" || !parts.value(part).isNull());
    QCOMPARE(controller->acceptsClick(item, rect, at, scale), taken);

    const bool expanded = controller->isExpanded(item);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at.toPoint());
    drainEvents();
    const bool acted = !t.effects.isEmpty() || !t.files.revealed.isEmpty() || !t.rig.page.folders.refreshed.isEmpty()
        || !t.rig.page.folders.removed.isEmpty() || controller->isExpanded(rows->item(rows->rowOf(paths.value(row)))) != expanded;
    QCOMPARE(acted, taken);
}

// What the page changes reaches the list as dataChanged of the rows whose
// state it changed, each row painting from the state its model hands it:
// never a repaint of the whole list.
void Page2ScreenTest::aPageChangeRedrawsOnlyTheRowsItChanged_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("rows"); // relative to the root; "@" the offline folder
    // Selecting a subfolder lights its root up too (a path below it).
    QTest::newRow("a subfolder selected") << u"select /Event"_qs << QStringList{u""_qs, u"/Event"_qs};
    QTest::newRow("its sibling selected") << u"select /Event 2"_qs << QStringList{u""_qs, u"/Event 2"_qs};
    QTest::newRow("a file selected") << u"file /Event/a1.mov"_qs << QStringList{u"/Event/a1.mov"_qs};
    QTest::newRow("a file gone missing") << u"missing /r1.mov"_qs << QStringList{u"/r1.mov"_qs};
    QTest::newRow("the folder list takes the keyboard")
        << u"section"_qs << QStringList{u"/Event/a1.mov"_qs, u"/r1.mov"_qs, u"@/x.mov"_qs};
}

void Page2ScreenTest::aPageChangeRedrawsOnlyTheRowsItChanged()
{
    QFETCH(QString, change);
    QFETCH(QStringList, rows);
    ListRig t;
    t.show();
    Page2ViewModel &model = *t.rig.page.model;
    FolderListModel *list = t.list->rows();
    if (change == u"section")
        model.libraryMatches().setActiveSection(Page2Section::libraryMatches);
    // Every row drawn once, so that every row holds a state.
    t.list->listView()->resize(t.list->listView()->width(), 2000);
    t.list->listView()->viewport()->repaint();
    for (int row = 0; row < list->rowCount(); ++row)
        (void)list->state(row);
    QSignalSpy changed(list, &QAbstractItemModel::dataChanged);

    const QString what = change.section(u' ', 1);
    if (change.startsWith(u"select"))
        model.selection().setSelectedFolderURL(t.r + what);
    else if (change.startsWith(u"file"))
        model.selection().setSelectedFileURL(t.r + what);
    else if (change.startsWith(u"missing"))
        model.selection().setMissingPaths({t.r + what});
    else
        model.libraryMatches().setActiveSection(Page2Section::folderList);

    QSet<QString> redrawn;
    for (const QList<QVariant> &signal : std::as_const(changed)) {
        QVERIFY(signal.at(2).value<QList<int>>().contains(FolderListModel::StateRole));
        for (int row = signal.at(0).value<QModelIndex>().row(); row <= signal.at(1).value<QModelIndex>().row(); ++row)
            redrawn.insert(list->item(row).id);
    }
    QSet<QString> expected;
    for (const QString &row : std::as_const(rows))
        expected.insert(row.startsWith(u'@') ? t.archive + row.mid(1) : t.r + row);
    QCOMPARE(redrawn, expected);
}

// A row's interface stays with its row: labels and expansion read at the
// call, and once the row has gone it is invalid and acts on nothing, even
// when another row now stands at its place.
void Page2ScreenTest::accessibleRowsFollowTheirIds()
{
    ListRig t;
    t.show();
    FolderListModel *rows = t.list->rows();
    QAccessibleInterface *listInterface = QAccessible::queryAccessibleInterface(t.list->listView());
    QAccessibleInterface *rootRow = rowInterface(listInterface, rows, t.r);
    QAccessibleInterface *subRow = rowInterface(listInterface, rows, t.sub);
    QAccessibleInterface *sibling = rowInterface(listInterface, rows, t.r + u"/Event 2"_qs);
    QAccessibleInterface *fileRow = rowInterface(listInterface, rows, t.sub + u"/a1.mov"_qs);
    QVERIFY(rootRow && subRow && sibling && fileRow);
    QCOMPARE(rootRow->text(QAccessible::Name), volumePrefixedDisplayPath(t.root.displayPath()));
    QCOMPARE(subRow->text(QAccessible::Name), u"Event"_qs);
    QCOMPARE(sibling->text(QAccessible::Name), u"Event 2"_qs);
    QCOMPARE(fileRow->text(QAccessible::Name), u"a1.mov"_qs);
    QVERIFY(rootRow->state().expandable && rootRow->state().expanded);
    QVERIFY(subRow->state().expanded && !subRow->state().collapsed);
    QVERIFY(sibling->state().expandable && sibling->state().collapsed);
    QVERIFY(!fileRow->state().expandable);
    // The same row asked again is the same interface.
    QCOMPARE(rowInterface(listInterface, rows, t.sub), subRow);

    // The subfolder collapses: its file row goes, the interface with it.
    const int fileAt = rows->rowOf(t.sub + u"/a1.mov"_qs);
    t.rig.page.model->expansion().toggleSubfolderExpanded(t.sub);
    drainEvents();
    QTRY_VERIFY(rows->rowOf(t.sub + u"/a1.mov"_qs) < 0);
    QVERIFY(subRow->state().collapsed);
    QVERIFY(!fileRow->isValid());
    QVERIFY(fileRow->actionInterface()->actionNames().isEmpty());
    QVERIFY(rows->rowCount() > fileAt); // another row stands there now
    fileRow->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(t.effects.isEmpty());
    QCOMPARE(listInterface->childCount(), rows->rowCount());
}

// A file row without a size shows the spinner while its size loads, and the
// one timer runs while it is drawn: each frame repaints it at the clock's
// next phase; once the size is there the timer stops at the first frame
// that drew nothing moving. The clock is the test's.
void Page2ScreenTest::spinnersTurnOnOneTimerWhileShown()
{
    // Reads that wait for the test to let them finish.
    struct Gate {
        QMutex mutex;
        QWaitCondition open;
        bool released = false;
        void release()
        {
            QMutexLocker lock(&mutex);
            released = true;
            open.wakeAll();
        }
    };
    auto gate = std::make_shared<Gate>();
    ListRig t;
    const auto releaseOnExit = qScopeGuard([gate] { gate->release(); });
    MediaFile unsized = fileAt(t.r + u"/zz.mov"_qs);
    unsized.sizeBytes = 0;
    t.rig.page.folders.list.first().files.append(unsized);
    t.rig.page.folders.list.first().recalculateCachedCounts();
    t.rig.reader = [gate](const QString &) {
        QMutexLocker lock(&gate->mutex);
        while (!gate->released)
            gate->open.wait(&gate->mutex);
        FileSizeRead read;
        read.sizeBytes = 4096;
        return read;
    };
    t.show();
    FolderListView *view = t.list->listView();
    FolderListModel *rows = t.list->rows();
    RowMotion &motion = t.list->delegate()->motion();
    const int at = rows->rowOf(unsized.url);
    QVERIFY(at >= 0);
    QTRY_VERIFY(rows->observer(unsized.url) && rows->observer(unsized.url)->isLoading());
    const QRect rect = view->visualRect(rows->index(at));
    auto rowPicture = [&] { return view->viewport()->grab(rect).toImage(); };

    const QImage first = rowPicture();
    QVERIFY(motion.isRunning());
    t.rig.page.clock.advance(std::chrono::milliseconds(250));
    motion.tick();
    const QImage quarter = rowPicture();
    QVERIFY2(first != quarter, "the spinner did not turn");
    t.rig.page.clock.advance(std::chrono::milliseconds(750));
    motion.tick();
    QCOMPARE(rowPicture(), first); // one turn per second

    gate->release();
    QTRY_VERIFY(!rows->observer(unsized.url)->isLoading());
    rowPicture();   // drawn with its size: nothing moving
    motion.tick();  // repaints what the last frame saw moving
    rowPicture();
    motion.tick();  // nothing moved since: the timer stops
    QVERIFY(!motion.isRunning());
}

// A chevron glides from right to down over 0.2 s after its folder expands,
// on the shared timer, and rests at the end; the first sight of a row
// does not glide.
void Page2ScreenTest::chevronTurnsOverItsDuration()
{
    ScreenRig rig;
    Page2ScreenServices services = rig.services();
    RowMotion motion(services.clock, {});
    const QString id = u"/Media"_qs;
    QCOMPARE(motion.chevronAngle(id, true, RowMotion::kRootTurnMs), 90.0);
    QVERIFY(!motion.isRunning());
    QCOMPARE(motion.chevronAngle(id, false, RowMotion::kRootTurnMs), 90.0); // the change starts now
    QVERIFY(motion.isRunning());
    rig.page.clock.advance(std::chrono::milliseconds(100));
    const double half = motion.chevronAngle(id, false, RowMotion::kRootTurnMs);
    QVERIFY2(half > 30 && half < 60, qPrintable(QString::number(half)));
    rig.page.clock.advance(std::chrono::milliseconds(100));
    QCOMPARE(motion.chevronAngle(id, false, RowMotion::kRootTurnMs), 0.0);
    motion.tick();
    motion.tick();
    QVERIFY(!motion.isRunning());
    // A sibling sharing the prefix keeps its own state.
    QCOMPARE(motion.chevronAngle(id + u" 2"_qs, true, RowMotion::kSubfolderTurnMs), 90.0);
}

void Page2ScreenTest::enteringRowsFadeAndSlideIn_data()
{
    QTest::addColumn<QString>("toggled");     // the row whose chevron is clicked, relative to the root
    QTest::addColumn<bool>("collapseFirst");  // the root is closed first, so its rows come back
    QTest::addColumn<bool>("throughChevron"); // false: the model is changed as a scan would
    QTest::addColumn<bool>("reducedMotion");
    QTest::addColumn<QString>("entering");    // a row that comes
    QTest::addColumn<QString>("staying");     // a neighbour that was there already
    QTest::addColumn<int>("durationMs");      // 0: no animation
    QTest::newRow("root folder") << u""_qs << true << true << false << u"/Event/a1.mov"_qs << u"/Archive"_qs << 200;
    QTest::newRow("subfolder") << u"/Event 2"_qs << false << true << false << u"/Event 2/b1.mov"_qs
                               << u"/Event/a1.mov"_qs << 150;
    QTest::newRow("reduced motion") << u""_qs << true << true << true << u"/Event/a1.mov"_qs << u"/Archive"_qs << 0;
    QTest::newRow("outside a change") << u""_qs << true << false << false << u"/Event/a1.mov"_qs << u"/Archive"_qs
                                      << 0;
}

// Rows that an expansion brings fade in and slide down to their place over
// the change's duration, eased, on the shared timer; rows already there,
// rows brought by other changes and reduced motion draw at once.
void Page2ScreenTest::enteringRowsFadeAndSlideIn()
{
    QFETCH(QString, toggled);
    QFETCH(bool, collapseFirst);
    QFETCH(bool, throughChevron);
    QFETCH(bool, reducedMotion);
    QFETCH(QString, entering);
    QFETCH(QString, staying);
    QFETCH(int, durationMs);
    ListRig t;
    t.show();
    FolderListView *view = t.list->listView();
    FolderListModel *rows = t.list->rows();
    RowMotion &motion = t.list->delegate()->motion();
    const QString toggledId = t.r + toggled;
    const QString enteringId = entering.startsWith(u"/Archive") ? t.archive + entering : t.r + entering;
    const QString stayingId = staying == u"/Archive" ? t.archive : t.r + staying;
    auto toggle = [&] {
        const int at = rows->rowOf(toggledId);
        QVERIFY(at >= 0);
        if (throughChevron)
            t.list->controller()->toggleRow(rows->item(at));
        else
            t.rig.page.model->expansion().toggleRootFolderExpanded(t.root.id);
    };
    auto settle = [&] {
        t.rig.page.clock.advance(std::chrono::milliseconds(500));
        for (int i = 0; i < 3; ++i) {
            view->viewport()->repaint();
            motion.tick();
        }
        QVERIFY(!motion.isRunning());
    };
    auto picture = [&] {
        const int at = rows->rowOf(enteringId);
        return at < 0 ? QImage() : view->viewport()->grab(view->visualRect(rows->index(at))).toImage();
    };
    if (collapseFirst) {
        toggle();
        QCOMPARE(rows->rowOf(enteringId), -1);
    }
    settle();
    // Once at rest with the row shown: what every frame must end at.
    toggle();
    QVERIFY(rows->rowOf(enteringId) >= 0);
    settle();
    const QImage rest = picture();
    toggle();
    QCOMPARE(rows->rowOf(enteringId), -1);
    settle();
    QSignalSpy resets(rows, &QAbstractItemModel::modelReset);

    platform::setPrefersReducedMotion(reducedMotion);
    toggle();
    QVERIFY(rows->rowOf(enteringId) >= 0);
    QCOMPARE(resets.count(), 0);
    auto check = [&](qint64 atMs, double opacity, double lift) {
        QVERIFY(motion.hasEntries() == (opacity < 1.0));
        const RowMotion::Entry entry = motion.entry(enteringId);
        QVERIFY2(qAbs(entry.opacity - opacity) < 1e-9 && qAbs(entry.lift - lift) < 1e-9,
                 qPrintable(u"at %1 ms: opacity %2, lift %3"_qs.arg(atMs).arg(entry.opacity).arg(entry.lift)));
        const RowMotion::Entry neighbour = motion.entry(stayingId);
        QCOMPARE(neighbour.opacity, 1.0);
        QCOMPARE(neighbour.lift, 0.0);
    };
    if (durationMs == 0) {
        check(0, 1.0, 0.0);
        QCOMPARE(picture(), rest);
        return;
    }
    check(0, 0.0, RowMotion::kEntryLift);
    QVERIFY(motion.isRunning());
    QVERIFY(picture() != rest);
    t.rig.page.clock.advance(std::chrono::milliseconds(durationMs / 2));
    check(durationMs / 2, 0.5, RowMotion::kEntryLift / 2);
    QVERIFY(picture() != rest);
    t.rig.page.clock.advance(std::chrono::milliseconds(durationMs - durationMs / 2));
    check(durationMs, 1.0, 0.0);
    QCOMPARE(picture(), rest);
    t.rig.page.clock.advance(std::chrono::milliseconds(50));
    check(durationMs + 50, 1.0, 0.0);
    motion.tick(); // repaints what the last frame saw moving
    view->viewport()->repaint();
    motion.tick(); // nothing moved since: the timer stops
    QVERIFY(!motion.isRunning());
}

void Page2ScreenTest::leavingRowsFadeWhileTheNextSlideUp_data()
{
    QTest::addColumn<QString>("toggled");     // relative to the root
    QTest::addColumn<bool>("throughChevron"); // false: the model is changed as a scan would
    QTest::addColumn<bool>("reducedMotion");
    QTest::addColumn<QString>("leaving");     // a row that goes
    QTest::addColumn<QString>("following");   // the first row after those that go
    QTest::addColumn<int>("durationMs");      // 0: no animation
    // "@" stands for the offline root's path, listed before the other.
    QTest::newRow("root folder") << u"@"_qs << true << false << u"@/x.mov"_qs << u""_qs << 200;
    QTest::newRow("subfolder") << u"/Event"_qs << true << false << u"/Event/a1.mov"_qs << u"/Event 2"_qs << 150;
    QTest::newRow("reduced motion") << u"/Event"_qs << true << true << u"/Event/a1.mov"_qs << u"/Event 2"_qs << 0;
    QTest::newRow("outside a change") << u""_qs << false << false << u"/Event/a1.mov"_qs << u"/Event 2"_qs << 0;
}

// Rows that a collapse takes away fade out where they were while the rows
// after them slide up into their place, over the change's duration, eased;
// rows taken away by other changes and under reduced motion go at once.
void Page2ScreenTest::leavingRowsFadeWhileTheNextSlideUp()
{
    QFETCH(QString, toggled);
    QFETCH(bool, throughChevron);
    QFETCH(bool, reducedMotion);
    QFETCH(QString, leaving);
    QFETCH(QString, following);
    QFETCH(int, durationMs);
    ListRig t;
    t.show();
    FolderListView *view = t.list->listView();
    FolderListModel *rows = t.list->rows();
    RowMotion &motion = t.list->delegate()->motion();
    auto path = [&](const QString &relative) {
        return relative.startsWith(u'@') ? t.archive + relative.mid(1) : t.r + relative;
    };
    const QString toggledId = path(toggled);
    const QString leavingId = path(leaving);
    const QString followingId = path(following);
    auto toggle = [&] {
        const int at = rows->rowOf(toggledId);
        QVERIFY(at >= 0);
        if (throughChevron)
            t.list->controller()->toggleRow(rows->item(at));
        else
            t.rig.page.model->expansion().toggleRootFolderExpanded(t.root.id);
    };
    auto settle = [&] {
        t.rig.page.clock.advance(std::chrono::milliseconds(500));
        for (int i = 0; i < 3; ++i) {
            view->viewport()->repaint();
            motion.tick();
        }
        QVERIFY(!motion.isRunning());
    };
    auto picture = [&] { return view->viewport()->grab().toImage(); };
    // The rest after the collapse: what every frame must end at.
    toggle();
    QCOMPARE(rows->rowOf(leavingId), -1);
    settle();
    const QImage rest = picture();
    toggle();
    QVERIFY(rows->rowOf(leavingId) >= 0);
    settle();
    const int leavingHeight = view->visualRect(rows->index(rows->rowOf(followingId))).top()
        - view->visualRect(rows->index(rows->rowOf(toggledId))).bottom() - 1;

    platform::setPrefersReducedMotion(reducedMotion);
    toggle();
    QCOMPARE(rows->rowOf(leavingId), -1);
    if (durationMs == 0) {
        QVERIFY(!motion.hasDeparture());
        // Below the toggled row all is in place at once (its chevron may turn).
        const QRect toggledRect = view->visualRect(rows->index(rows->rowOf(toggledId)));
        const QRect below(0, toggledRect.bottom() + 1, rest.width(), rest.height());
        QCOMPARE(picture().copy(below), rest.copy(below));
        return;
    }
    auto check = [&](double opacity, double offset) {
        const auto departure = motion.departure();
        QVERIFY(departure);
        QCOMPARE(departure->row, rows->rowOf(followingId));
        QCOMPARE(departure->opacity, opacity);
        QCOMPARE(departure->offset, offset);
    };
    check(1.0, leavingHeight);
    QVERIFY(motion.isRunning());
    QVERIFY(picture() != rest);
    t.rig.page.clock.advance(std::chrono::milliseconds(durationMs / 2));
    check(0.5, leavingHeight / 2.0);
    QVERIFY(picture() != rest);
    t.rig.page.clock.advance(std::chrono::milliseconds(durationMs - durationMs / 2));
    QVERIFY(!motion.departure());
    QCOMPARE(picture(), rest);
    motion.tick();
    view->viewport()->repaint();
    motion.tick();
    QVERIFY(!motion.isRunning());
}

// A result without a library match speaks of the selected file when a file
// is selected, and of the folder's files otherwise.
void Page2ScreenTest::theNoMatchTextSpeaksOfWhatIsSelected_data()
{
    QTest::addColumn<bool>("file");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("a folder") << false << u"No Library Uses These Files"_qs
                              << u"No registered library refers to the files of this folder."_qs;
    QTest::newRow("a file") << true << u"No Library Uses This File"_qs << u"No registered library refers to this file."_qs;
}
void Page2ScreenTest::theNoMatchTextSpeaksOfWhatIsSelected()
{
    QFETCH(bool, file);
    setLocalizationLanguage(QLocale::English);
    test::FakeClock clock;
    AnalysisTaskManager tasks(clock);
    FileIcons icons;
    FolderAnalysisResultView view(tasks, icons, {});
    FolderAnalysisResultView::Inputs inputs;
    inputs.result.totalFiles = 1;
    inputs.selectedFolderName = u"Shoot"_qs;
    inputs.isFileSelected = file;
    view.setInputs(inputs);
    view.resize(600, 500);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto *title = view.findChild<QLabel *>(u"noLibraryMatchesTitle"_qs);
    auto *text = view.findChild<QLabel *>(u"noLibraryMatchesText"_qs);
    QVERIFY(title && text && text->isVisible());
    QTEST(title->text(), "title");
    QTEST(text->text(), "text");
}

namespace {

LibraryMatch matchOf(const QString &name)
{
    LibraryMatch match;
    match.id = QUuid::createUuidV5(QUuid(), name);
    match.libraryPath = u"/Volumes/Work/"_qs + name + u".fcpbundle"_qs;
    match.libraryName = name;
    MatchedFile file;
    file.id = QUuid::createUuidV5(match.id, u"a.mov"_qs);
    file.fileName = u"a.mov"_qs;
    match.matchedFiles = {file};
    return match;
}

// The widget a row names: the delete button, a card's chevron or reveal
// button (by the card's library), or the line edit beside the panel.
QWidget *namedWidget(FolderAnalysisResultView &view, QWidget &beside, const QString &name)
{
    if (name == u"beside")
        return &beside;
    if (name == u"delete")
        return view.deleteUnusedButton();
    if (name == u"panel")
        return view.findChild<QScrollArea *>();
    const QStringList parts = name.split(u':'); // "chevron:Film", "reveal:Film"
    for (LibraryMatchCard *card : view.cards()) {
        const auto *label = card->findChild<QLabel *>(u"cardLibraryName"_qs);
        if (!label || label->text() != parts.at(1))
            continue;
        for (QToolButton *button : card->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
            if ((button->objectName() == u"cardChevron") == (parts.at(0) == u"chevron"))
                return button;
    }
    return nullptr;
}

} // namespace

void Page2ScreenTest::aRebuiltPanelGivesTheKeyboardBackWhereItWas_data()
{
    QTest::addColumn<QStringList>("before"); // the libraries before and after
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<bool>("canDeleteAfter");
    QTest::addColumn<QString>("focused");
    QTest::addColumn<QString>("expected");
    const QStringList two{u"Film"_qs, u"Film 2"_qs};
    QTest::newRow("the delete button, the totals change") << two << two << true << u"delete"_qs << u"delete"_qs;
    QTest::newRow("the delete button, now disabled: the panel") << two << two << false << u"delete"_qs << u"panel"_qs;
    QTest::newRow("a card's chevron, a card added before it")
        << two << QStringList{u"Archive"_qs, u"Film"_qs, u"Film 2"_qs} << true << u"chevron:Film 2"_qs
        << u"chevron:Film 2"_qs;
    QTest::newRow("a card's reveal button, its neighbour gone")
        << two << QStringList{u"Film 2"_qs} << true << u"reveal:Film 2"_qs << u"reveal:Film 2"_qs;
    QTest::newRow("a card whose library is gone: the panel")
        << two << QStringList{u"Film 2"_qs} << true << u"chevron:Film"_qs << u"panel"_qs;
    QTest::newRow("the keyboard outside the panel stays there") << two << two << true << u"beside"_qs << u"beside"_qs;
}

// A landing analysis builds the panel's content again; the keyboard stays
// on the same control (the same library's card, not the one now at its
// place), or on the panel where that control is gone, never on nothing.
void Page2ScreenTest::aRebuiltPanelGivesTheKeyboardBackWhereItWas()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(bool, canDeleteAfter);
    QFETCH(QString, focused);
    QFETCH(QString, expected);
    test::FakeClock clock;
    AnalysisTaskManager tasks(clock);
    FileIcons icons;
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *beside = new QLineEdit(&window);
    column->addWidget(beside);
    auto *view = new FolderAnalysisResultView(tasks, icons, {}, &window);
    column->addWidget(view);
    const auto inputsOf = [](const QStringList &libraries, qint64 total, bool canDelete) {
        FolderAnalysisResult result;
        result.totalFiles = total;
        result.usedFiles = 1;
        for (const QString &library : libraries)
            result.libraryMatches.append(matchOf(library));
        FolderAnalysisResultView::Inputs inputs;
        inputs.result = result;
        inputs.selectedFolderName = u"Shoot"_qs;
        inputs.canDeleteUnused = canDelete;
        return inputs;
    };
    view->setInputs(inputsOf(before, 5, true));
    window.resize(700, 700);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QWidget *first = namedWidget(*view, *beside, focused);
    QVERIFY(first);
    first->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), first);

    view->setInputs(inputsOf(after, 6, canDeleteAfter));
    test::drainEvents();

    QWidget *target = namedWidget(*view, *beside, expected);
    QVERIFY(target);
    QCOMPARE(QApplication::focusWidget(), target);
}

QTEST_MAIN(Page2ScreenTest)
#include "tst_page2screen.moc"

void Page2ScreenTest::arrowKeysAnalyseTheFocusedFolder_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("landed");
    QTest::newRow("down from Day 1 to its neighbour Day 10") << u"Day 1"_qs << QList<int>{Qt::Key_Down} << u"Day 10"_qs;
    QTest::newRow("up from Day 10 to Day 1") << u"Day 10"_qs << QList<int>{Qt::Key_Up} << u"Day 1"_qs;
    QTest::newRow("up from Day 1 to the root") << u"Day 1"_qs << QList<int>{Qt::Key_Up} << QString();
    QTest::newRow("down and back up") << u"Day 1"_qs << QList<int>{Qt::Key_Down, Qt::Key_Up} << u"Day 1"_qs;
}

// The arrow keys on the folder rows select the focused folder and show its
// own analysis, not the previous folder's under the new highlight.
void Page2ScreenTest::arrowKeysAnalyseTheFocusedFolder()
{
    QFETCH(QString, start);
    QFETCH(QList<int>, keys);
    QFETCH(QString, landed);
    FootageRig f;
    f.show();
    const auto urlOf = [&](const QString &name) { return name.isEmpty() ? f.root : f.root + u'/' + name; };
    f.click(urlOf(start));
    QTRY_COMPARE(f.model().selection().selectedFolderURL(), std::optional(urlOf(start)));
    QTRY_COMPARE(f.model().selection().analysisResult().totalFiles, f.totals.value(urlOf(start)));
    QCOMPARE(QApplication::focusWidget(), f.list());

    for (int key : keys)
        f.tap(Qt::Key(key));
    const QString target = urlOf(landed);
    QCOMPARE(f.model().rows().folderListNavigator().focusedId(), std::optional(target));
    QTRY_COMPARE(f.model().selection().selectedFolderURL(), std::optional(target));
    QTRY_COMPARE(f.model().selection().analysisResult().totalFiles, f.totals.value(target));
    QCOMPARE(f.screen->analysisPanel()->figureTexts().value(0), u"total_files=%1"_qs.arg(f.totals.value(target)));
}

void Page2ScreenTest::folderDuplicatesCard_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("copies");
    QTest::newRow("Day 1: its file's copy in Day 10") << u"Day 1"_qs << QStringList{u"Day 10/a.mov"_qs};
    QTest::newRow("Day 10: its file's copy in Day 1") << u"Day 10"_qs << QStringList{u"Day 1/a.mov"_qs};
    QTest::newRow("the root: both copies") << QString() << QStringList{u"Day 1/a.mov"_qs, u"Day 10/a.mov"_qs};
}

// A selected folder's result carries the copies the duplicate tracker knows
// of its files, and the duplicates card lists them; a file known only at its
// own place is no duplicate.
void Page2ScreenTest::folderDuplicatesCard()
{
    QFETCH(QString, folder);
    QFETCH(QStringList, copies);
    FootageRig f;
    f.show();
    const QString url = folder.isEmpty() ? f.root : f.root + u'/' + folder;
    QSignalSpy looked(&f.model().duplicates(), &Page2Duplicates::folderDuplicatesLookedUp);
    f.click(url);
    QVERIFY(reached(looked, 1));
    QCOMPARE(looked.last().at(0).toString(), url);
    drainEvents();

    QStringList shown;
    for (const DuplicateFileInfo &copy :
         f.model().selection().analysisResult().duplicateFiles.value_or(QList<DuplicateFileInfo>{}))
        shown.append(copy.url.mid(f.root.size() + 1));
    QCOMPARE(shown, copies);
    QWidget *card = f.screen->analysisPanel()->duplicatesCard();
    QVERIFY(card && card->isVisible());
    DuplicateListView *list = f.screen->analysisPanel()->duplicateList();
    QVERIFY(list && list->isVisible());
    QCOMPARE(list->model()->rowCount(), copies.size());
    QCOMPARE(f.model().selection().analysisResult().totalFiles, f.totals.value(url));
}

// A folder none of whose files has another place shows no duplicates card.
void Page2ScreenTest::folderWithoutDuplicatesShowsNoCard()
{
    FootageRig f;
    f.rig.page.duplicateLocations = [day10 = f.day10](const QList<FileIdentityEntry> &files) {
        QHash<QString, QList<FileLocation>> out; // each file only where it is
        for (const FileIdentityEntry &file : files)
            out.insert(json::uuidText(file.fileId),
                       {FileLocation{u"Drive"_qs, u"Drive"_qs, day10 + u'/' + file.identity.name, true, {}, {}}});
        return out;
    };
    f.show();
    QSignalSpy looked(&f.model().duplicates(), &Page2Duplicates::folderDuplicatesLookedUp);
    f.click(f.day10);
    QVERIFY(reached(looked, 1));
    drainEvents();
    QVERIFY(!f.model().selection().analysisResult().duplicateFiles);
    QVERIFY(!f.screen->analysisPanel()->duplicatesCard());
}

// The tracker knows a file's place under another spelling too (the link
// of a library through a linked folder): that place is the file itself,
// not a copy of it; a real copy in the folder beside it still is.
void Page2ScreenTest::theSameFileByAnotherSpellingIsNoCopy()
{
    FootageRig f;
    const QString own = f.day1 + u"/a.mov"_qs;
    const QString copy = f.day10 + u"/a.mov"_qs;
    test::TestEnvironment::writeFile(own, 64);
    test::TestEnvironment::writeFile(copy, 64);
    const QString linked = f.root + u"/Linked"_qs;
    QVERIFY(QFile::link(f.day1, linked));
    f.rig.page.duplicateLocations = [own, copy, linked](const QList<FileIdentityEntry> &files) {
        QHash<QString, QList<FileLocation>> out;
        for (const FileIdentityEntry &file : files)
            if (file.identity.name == u"a.mov"_qs)
                out.insert(json::uuidText(file.fileId),
                           {FileLocation{u"Drive"_qs, u"Drive"_qs, own, true, {}, {}},
                            FileLocation{u"Drive"_qs, u"Drive"_qs, linked + u"/a.mov"_qs, true, {}, {}},
                            FileLocation{u"Drive"_qs, u"Drive"_qs, copy, true, {}, {}}});
        return out;
    };
    f.show();
    QSignalSpy looked(&f.model().duplicates(), &Page2Duplicates::folderDuplicatesLookedUp);
    f.click(f.day1);
    QVERIFY(reached(looked, 1));
    drainEvents();
    QStringList shown;
    for (const DuplicateFileInfo &place :
         f.model().selection().analysisResult().duplicateFiles.value_or(QList<DuplicateFileInfo>{}))
        shown.append(place.url);
    QCOMPARE(shown, QStringList{copy});
}

void Page2ScreenTest::duplicatesCardRows_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("folder"); // the last copy's folder, below the backup drive
    QTest::addColumn<QString>("size");   // the last copy's size text
    QTest::addColumn<int>("lines");      // the last copy's folder lines
    QTest::newRow("2 copies") << 2 << u"Event"_qs << u"10 bytes"_qs << 1;
    QTest::newRow("500 copies") << 500 << u"Event"_qs << u"10 bytes"_qs << 1;
    QTest::newRow("a copy without a size") << 2 << u"Event"_qs << QString() << 1;
    QTest::newRow("a folder too long for one line")
        << 2 << QStringList(40, u"Second Cut Exports"_qs).join(u'/') + u"/Reels"_qs << u"10 bytes"_qs << 2;
}

// The duplicates card lists the result's copies in its order, as many rows
// as copies without a widget per row (the card of 500 is made of as many
// widgets as the card of 1), each row as tall as its folder lines, and a
// click on a row's eye reveals that copy, the last row's too; a click beside
// the eye reveals nothing.
void Page2ScreenTest::duplicatesCardRows()
{
    QFETCH(int, count);
    QFETCH(QString, folder);
    QFETCH(QString, size);
    QFETCH(int, lines);
    RecordingFileManager files;
    ScreenRig rig;
    const QString r = rig.page.env.root() + u"/Media"_qs;
    rig.page.folders.list = {folderAt(r, {fileAt(r + u"/a1.mov"_qs)})};
    Page2ViewModel &model = rig.page.make();
    QWidget window;
    window.resize(1280, 760);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *screen = new Page2ContentView(model, rig.services(), &window);
    layout->addWidget(screen);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    FolderAnalysisResultView *panel = screen->analysisPanel();

    const QString backup = rig.page.env.volumesFolder() + u"/Backup/"_qs;
    const auto resultWith = [&](int copies) {
        FolderAnalysisResult result;
        result.totalFiles = 1;
        QList<DuplicateFileInfo> duplicates;
        for (int i = 0; i < copies; ++i) {
            DuplicateFileInfo copy;
            copy.id = QUuid::createUuid();
            copy.folderPath = backup + (i + 1 == copies ? folder : u"Day %1"_qs.arg(i, 3, 10, QLatin1Char('0')));
            copy.url = copy.folderPath + u"/a1.mov"_qs;
            copy.fileName = u"a1.mov"_qs;
            copy.mediaType = i % 3 == 1 ? MediaKind::image : MediaKind::video;
            copy.size = i + 1 == copies ? size : u"10 bytes"_qs;
            duplicates.append(copy);
        }
        result.duplicateFiles = duplicates;
        return result;
    };
    model.selection().setSelectedFolderURL(r);
    model.selection().setLastAnalyzedAt(QDateTime(QDate(2026, 3, 4), QTime(10, 20), Qt::UTC));
    model.selection().setAnalysisResult(resultWith(1));
    drainEvents();
    QVERIFY(panel->duplicatesCard());
    const qsizetype widgetsOfOne = panel->duplicatesCard()->findChildren<QWidget *>().size();

    const FolderAnalysisResult result = resultWith(count);
    model.selection().setAnalysisResult(result);
    drainEvents();
    QWidget *card = panel->duplicatesCard();
    DuplicateListView *list = panel->duplicateList();
    QVERIFY(card && card->isVisible() && list && list->isVisible());
    QCOMPARE(card->findChildren<QWidget *>().size(), widgetsOfOne);
    QCOMPARE(card->findChild<QLabel *>(u"duplicateCount"_qs)->text(), QLocale().toString(count));

    const QList<DuplicateFileInfo> &copies = *result.duplicateFiles;
    QCOMPARE(list->model()->rowCount(), count);
    for (int i = 0; i < count; ++i)
        QCOMPARE(list->model()->index(i, 0).data().toString(), volumePrefixedDisplayPath(copies.at(i).folderPath));
    // Every row is inside the list, which is as tall as its rows: the panel
    // scrolls, the list never does.
    const DuplicateRowDelegate &rows = list->rowDelegate();
    const int last = count - 1;
    QCOMPARE(list->height(), rows.listHeight());
    QCOMPARE(list->visualRect(list->model()->index(last, 0)).bottom() + 1, list->viewport()->height());
    QCOMPARE(rows.folderLines(last), lines);
    QCOMPARE(rows.folderLines(0), 1);
    const DuplicateRowMetrics &metrics = rows.metrics();
    QCOMPARE(rows.rowHeight(last), metrics.rowHeight(lines, !size.isEmpty()));
    if (count > 2)
        QCOMPARE(rows.rowHeight(1), rows.rowHeight(0));
    QVERIFY(rows.rowHeight(last) > (size.isEmpty() ? metrics.buttonSide : metrics.folderLine + metrics.sizeLine));
    const QString shownFolder = volumePrefixedDisplayPath(copies.at(last).folderPath);
    const QRect lastRow = rows.rowRect(list->visualRect(list->model()->index(last, 0)));
    const DuplicateRowGeometry parts = rows.geometry(last, lastRow);
    QVERIFY(lastRow.contains(parts.folder) && lastRow.contains(parts.reveal) && !parts.folder.intersects(parts.reveal));
    const QStringList drawn = duplicateFolderLines(shownFolder, metrics.folderFont, parts.folder.width(), lines)
                                  .split(u'\n');
    QCOMPARE(drawn.size(), lines);
    const QFontMetrics folderMetrics(metrics.folderFont);
    for (const QString &line : drawn)
        QVERIFY2(folderMetrics.horizontalAdvance(line) <= parts.folder.width(), qPrintable(line));
    if (lines == 1) {
        QCOMPARE(drawn.first(), shownFolder);
    } else {
        // Wrapped, then shortened in the middle: its start and its end show.
        QVERIFY2(shownFolder.startsWith(drawn.first()), qPrintable(drawn.first()));
        QVERIFY2(drawn.last().endsWith(u"/Reels"_qs) && drawn.last().contains(QChar(0x2026)), qPrintable(drawn.last()));
        QVERIFY(parts.folder.height() >= 2 * folderMetrics.height());
    }

    // The list leaves the wheel to the panel around it (a real wheel event
    // goes on to the parent that takes it) and never scrolls itself.
    const QPoint over = list->visualRect(list->model()->index(0, 0)).center();
    QWheelEvent wheel(over, list->viewport()->mapToGlobal(over), {}, {0, -120}, Qt::NoButton, {}, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(list->viewport(), &wheel);
    QVERIFY(!wheel.isAccepted());
    QCOMPARE(list->verticalScrollBar()->value(), 0);

    QScrollArea *scroll = panel->findChild<QScrollArea *>();
    // The last row's eye, once the panel has scrolled to it.
    const QPoint eye = list->revealRect(last).center();
    scroll->ensureVisible(list->viewport()->mapTo(scroll->widget(), eye).x(),
                          list->viewport()->mapTo(scroll->widget(), eye).y());
    drainEvents();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(parts.folder.left() + 4, eye.y()));
    QVERIFY(files.revealed.isEmpty());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, eye);
    QCOMPARE(files.revealed, QStringList{copies.at(last).url});
    // The row is drawn on the panel's grey inside the card's orange tint.
    const QImage picture = list->viewport()->grab().toImage();
    const QPoint inside = QPoint(parts.icon.left() + 1, lastRow.top() + 2) * picture.devicePixelRatio();
    QCOMPARE(qRed(picture.pixel(inside)), qRound(0.12 * 255));
}

void Page2ScreenTest::usedSubfolderColourAfterLateColours_data()
{
    QTest::addColumn<bool>("throughTheBus");
    QTest::addColumn<bool>("versionMoves");
    QTest::newRow("the usage state publishes its colours") << false << false;
    QTest::newRow("the colours come with a new cache version") << false << true;
    QTest::newRow("the page's bus announces them") << true << false;
}

// A subfolder whose files libraries use turns the used colour once the
// colours are published, although the rows were built (and asked) before
// they were computed; its neighbour "Day 10" stays grey.
void Page2ScreenTest::usedSubfolderColourAfterLateColours()
{
    QFETCH(bool, throughTheBus);
    QFETCH(bool, versionMoves);
    FootageRig f;
    f.show();
    FolderListModel *rows = f.screen->folderList()->rows();
    const auto isUsed = [&](const QString &id) { return rows->item(rows->rowOf(id)).isUsed; };
    const auto iconIsYellow = [&](const QString &id) {
        const QImage picture = f.list()->viewport()->grab().toImage();
        const QRect row = f.list()->visualRect(rows->index(rows->rowOf(id)));
        int yellow = 0;
        for (int x = row.left(); x < row.left() + row.width() / 3; ++x)
            for (int y = row.top(); y <= row.bottom(); ++y) {
                const QColor c = picture.pixelColor(x * picture.devicePixelRatio(), y * picture.devicePixelRatio());
                yellow += c.red() > 200 && c.green() > 170 && c.blue() < 90;
            }
        return yellow > 10;
    };
    QVERIFY(rows->rowOf(f.day1) >= 0);
    QVERIFY(!isUsed(f.day1));
    QVERIFY(!iconIsYellow(f.day1));

    // The colours arrive: Day 1 holds used files.
    f.rig.page.usage.usedFolders = {f.day1};
    if (versionMoves)
        ++f.rig.page.usage.version;
    if (throughTheBus)
        emit f.rig.page.bus.folderColorsUpdated({{f.day1, true}, {f.day10, false}});
    else
        emit f.rig.page.usage.folderColorsChanged();
    drainEvents();
    f.rig.page.clock.advance(Page2InteractionGate::kUsageDebounce + std::chrono::milliseconds(50));
    drainEvents();

    QTRY_VERIFY(isUsed(f.day1));
    QVERIFY(!isUsed(f.day10));
    QVERIFY(iconIsYellow(f.day1));
    QVERIFY(!iconIsYellow(f.day10));
}

void Page2ScreenTest::analysisPanelAtEachTextSize_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("small") << int(UITextSize::small);
    QTest::newRow("medium") << int(UITextSize::medium);
    QTest::newRow("large") << int(UITextSize::large);
}

// The analysis panel (summary card, "Delete Unused Files", the duplicates
// and library cards) takes the chosen text size like the rest of the page,
// whether the size was chosen before or after its result arrived, and no
// text of it is clipped: each label's drawn bounds fit its rectangle.
void Page2ScreenTest::analysisPanelAtEachTextSize()
{
    QFETCH(int, size);
    FootageRig f;
    FolderAnalysisResult stored;
    stored.totalFiles = 2;
    stored.usedFiles = 1;
    LibraryMatch match;
    match.id = QUuid::createUuid();
    match.libraryPath = u"/Volumes/Work/Wedding.fcpbundle"_qs;
    match.libraryName = u"Wedding"_qs;
    MatchedFile file;
    file.id = QUuid::createUuid();
    file.filePath = f.day1 + u"/a.mov"_qs;
    file.fileName = u"a.mov"_qs;
    file.size = u"10 bytes"_qs;
    match.matchedFiles = {file};
    stored.libraryMatches = {match};
    f.rig.page.analyses.saveAnalysis(f.day1, f.rig.page.clock.now(), stored);
    f.show();
    applyUITextSize(f.window.get(), UITextSize(size));
    drainEvents();
    QSignalSpy looked(&f.model().duplicates(), &Page2Duplicates::folderDuplicatesLookedUp);
    f.click(f.day1);
    QVERIFY(reached(looked, 1));
    drainEvents();
    FolderAnalysisResultView *panel = f.screen->analysisPanel();
    QVERIFY(panel->summaryCard() && panel->duplicatesCard());
    QCOMPARE(panel->cards().size(), 1);

    // Every text follows the page's body font at the chosen size.
    const double body = f.list()->font().pointSizeF();
    QVERIFY(qAbs(body - QApplication::font().pointSizeF() * uiFontScale(UITextSize(size))) < 0.1);
    int labels = 0;
    for (QLabel *label : panel->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(panel) || label->text().isEmpty())
            continue;
        ++labels;
        const double ratio = label->font().pointSizeF() / body;
        QVERIFY2(ratio > 0.7 && ratio < 1.6, qPrintable(label->text() + u' ' + QString::number(ratio)));
        const QFontMetrics metrics(label->font());
        const QRect drawn = label->wordWrap()
            ? metrics.boundingRect(QRect(0, 0, label->contentsRect().width(), 10000), Qt::TextWordWrap, label->text())
            : metrics.boundingRect(label->text());
        QVERIFY2(drawn.width() <= label->contentsRect().width() + 1 && metrics.height() <= label->contentsRect().height() + 1,
                 qPrintable(u"%1: %2x%3 in %4x%5"_qs.arg(label->text()).arg(drawn.width()).arg(metrics.height())
                                .arg(label->contentsRect().width()).arg(label->contentsRect().height())));
    }
    QVERIFY(labels > 5);
    // The duplicates' painted rows too: their fonts follow the size, their
    // texts fit their places, and so after another size is chosen.
    const auto checkDuplicateRows = [&](double bodySize) {
        DuplicateListView *duplicates = panel->duplicateList();
        QVERIFY(duplicates && duplicates->model()->rowCount() > 0);
        const DuplicateRowDelegate &rows = duplicates->rowDelegate();
        const DuplicateRowMetrics &metrics = rows.metrics();
        for (const QFont &font : {metrics.folderFont, metrics.sizeFont}) {
            const double ratio = font.pointSizeF() / bodySize;
            QVERIFY2(ratio > 0.7 && ratio < 1.6, qPrintable(QString::number(ratio)));
        }
        const QFontMetrics folderMetrics(metrics.folderFont);
        const QFontMetrics sizeMetrics(metrics.sizeFont);
        QCOMPARE(duplicates->height(), rows.listHeight());
        for (int row = 0; row < duplicates->model()->rowCount(); ++row) {
            const QModelIndex index = duplicates->model()->index(row, 0);
            const QRect rect = rows.rowRect(duplicates->visualRect(index));
            const DuplicateRowGeometry parts = rows.geometry(row, rect);
            // As drawn: a path too long for its lines is shortened in the
            // middle (the test's own folder is as long as its temporary
            // folder makes it).
            const QString text = index.data().toString();
            const QStringList drawn =
                duplicateFolderLines(text, metrics.folderFont, parts.folder.width(), rows.folderLines(row)).split(u'\n');
            bool fits = int(drawn.size()) <= rows.folderLines(row)
                && folderMetrics.height() * int(drawn.size()) <= parts.folder.height() && rect.contains(parts.folder);
            for (const QString &line : drawn)
                fits = fits && folderMetrics.horizontalAdvance(line) <= parts.folder.width();
            QVERIFY2(fits, qPrintable(drawn.join(u" / ")));
            const QString size = duplicates->rows().duplicateAt(row).size;
            QVERIFY2(size.isEmpty()
                         || (sizeMetrics.horizontalAdvance(size) <= parts.size.width()
                             && sizeMetrics.height() <= parts.size.height() && rect.contains(parts.size)),
                     qPrintable(size));
            QVERIFY(rect.contains(parts.reveal) && parts.reveal.width() > metrics.iconSide);
        }
    };
    for (QPushButton *button : panel->findChildren<QPushButton *>()) {
        if (!button->isVisibleTo(panel) || button->text().isEmpty())
            continue;
        const double ratio = button->font().pointSizeF() / body;
        QVERIFY2(ratio > 0.7 && ratio < 1.6, qPrintable(button->text() + u' ' + QString::number(ratio)));
        QVERIFY2(QFontMetrics(button->font()).horizontalAdvance(button->text()) <= button->width(),
                 qPrintable(button->text()));
    }
    checkDuplicateRows(body);
    const UITextSize other = size == int(UITextSize::large) ? UITextSize::small : UITextSize::large;
    applyUITextSize(f.window.get(), other);
    drainEvents();
    checkDuplicateRows(QApplication::font().pointSizeF() * uiFontScale(other));
    const QImage picture = f.window->grab().toImage();
    QVERIFY(!picture.isNull());
}
