#include "pages/libraries/views/Page1ContentView.h"
#include "ui/AlertPresenter.h"

#include "appservices/AppMenuCommandBus.h"
#include "appservices/AppPreferences.h"
#include "core/Clock.h"
#include "core/Localizable.h"
#include "fileops/SymlinkSizeLoader.h"
#include "library/FCPLibraryWatcher.h"
#include "monitored/MonitoredFoldersManager.h"
#include "pages/libraries/Page1AddFolders.h"
#include "pages/libraries/Page1FileSelection.h"
#include "pages/libraries/Page1FolderStates.h"
#include "pages/libraries/Page1Keyboard.h"
#include "pages/libraries/Page1LibrarySelection.h"
#include "pages/libraries/Page1LinkChecks.h"
#include "pages/libraries/Page1LinkMarks.h"
#include "pages/libraries/Page1ManageMedia.h"
#include "pages/libraries/Page1QuickScan.h"
#include "pages/libraries/Page1ShownLibrary.h"
#include "pages/libraries/Page1ViewModel.h"
#include "pages/libraries/Page1VolumeEvents.h"
#include "pages/libraries/QuickScanTexts.h"
#include "pages/libraries/views/DriveSelectionSheet.h"
#include "pages/libraries/views/LibraryInfoView.h"
#include "pages/libraries/views/LibraryRowRules.h"
#include "pages/libraries/views/LibrarySelectorView.h"
#include "pages/libraries/views/ManageMediaPresenter.h"
#include "pages/libraries/views/MediaFileListSection.h"
#include "pages/libraries/views/Page1PreviewArea.h"
#include "pages/libraries/views/Page1Widgets.h"
#include "pages/libraries/views/RenderStatsCard.h"
#include "storage/P2RestartProfiler.h"
#include "ui/DraggableDivider.h"
#include "ui/FocusEntry.h"
#include "ui/FullScreenPanel.h"
#include "ui/LibraryLabels.h"
#include "ui/MediaBadges.h"
#include "ui/ScaledLayouts.h"
#include "ui/ScaledLength.h"
#include "ui/UITextSizeScaling.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace rc {

using namespace page1layout;

namespace {

// The media card: grey, radius 6 with 20 at the bottom trailing corner.
class MediaCard final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        fillPage1Panel(painter, rect(), Qt::BottomRightCorner);
        painter.fillRect(QRectF(0, 0, width(), kHeaderBarHeight), page1colors::card());
    }
};

void setDimmed(QWidget *widget, bool dimmed)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(dimmed ? 0.4 : 1.0);
    widget->setEnabled(!dimmed);
}

// The sheet hands back volume roots; the scan takes the volumes themselves.
std::optional<QList<FCPQuickScanService::VolumeInfo>> chosenVolumes(const QList<FCPQuickScanService::VolumeInfo> &offered,
                                                                   const std::optional<QStringList> &chosen)
{
    if (!chosen)
        return std::nullopt;
    QList<FCPQuickScanService::VolumeInfo> volumes;
    for (const QString &url : *chosen) {
        const auto it = std::find_if(offered.cbegin(), offered.cend(),
                                     [&](const FCPQuickScanService::VolumeInfo &volume) { return volume.url == url; });
        volumes.append(it != offered.cend() ? *it : FCPQuickScanService::VolumeInfo{url, QString(), false, false});
    }
    return volumes;
}

} // namespace

Page1ContentView::Page1ContentView(Page1ViewModel &model, Page1ScreenServices services, QWidget *parent)
    : QWidget(parent), m_model(model), m_services(std::move(services))
{
    setObjectName(QStringLiteral("Page1ContentView"));
    AppPreferences &prefs = m_services.preferences;

    LibrarySelectorView::Inputs selectorInputs;
    selectorInputs.onAddFolder = [this] {
        if (!m_model.quickScan().isQuickScanActive())
            startAddLibraryFlow();
    };
    selectorInputs.onQuickScan = [this] { requestQuickScan(); };
    selectorInputs.onCancelQuickScan = [this] { m_model.quickScan().setShowQuickScanCancelAlert(true); };
    selectorInputs.removeFolder = [this](const MonitoredFolder &folder, const QList<QString> &libraries) {
        m_model.addFolders().removeMonitoredFolder(folder.id, libraries);
        m_services.folders.removeFolder(folder.id);
    };
    m_selector = new LibrarySelectorView(m_model, m_services.folders, prefs, m_services.icons, m_services.sections,
                                         m_services.files,
                                         std::move(selectorInputs), this);

    RenderStatsCard::Services cardServices;
    cardServices.watcher = m_services.watcher;
    cardServices.deleteCache = m_services.deleteCache;
    cardServices.confirm = m_services.confirmCacheDeletion;
    cardServices.alert = m_services.alert;
    cardServices.files = m_services.files;
    auto *card = new RenderStatsCard(m_services.clock, std::move(cardServices));
    m_info = new LibraryInfoView(m_model, m_services.watcher, card, m_services.icons, this);

    auto binding = [&prefs](const char *property) { return RatioBinding{&prefs, QByteArray(property)}; };
    m_columnDivider = new VerticalDraggableDivider(binding("page1HorizontalRatio"), 1.0 / 3, 2.0 / 3, std::nullopt, 0, this);
    m_leftDivider = new HorizontalDraggableDivider(binding("leftPanelRatio"), DividerLimits{0.25, 0.6, std::nullopt, 10},
                                                   std::nullopt, 0, this);
    m_previewDivider = new HorizontalDraggableDivider(binding("playerHeightRatio"),
                                                      DividerLimits{0.2, 0.7, std::nullopt, 10}, std::nullopt, 0, this);
    m_viewerDivider = new VerticalDraggableDivider(binding("viewerInfoRatio"), 0.45, 0.82, std::nullopt, 0, this);

    m_player = makePlayerBox(m_services.preview, this);
    m_infoPanel = makeInfoPanel(m_services.preview, this);
    connect(m_player, &Page1PlayerBox::fullScreenRequested, this,
            [this](const std::optional<FCPMediaFile> &file, std::function<void()> onDismiss) {
                presentFullScreenPreview(file, std::move(onDismiss));
            });
    connect(m_player, &Page1PlayerBox::mediaAspectChanged, this, [this](std::optional<double> aspect) {
        m_previewMediaAspect = aspect;
        relayout();
    });

    m_mediaCard = new MediaCard(this);
    m_headerBar = new QWidget(m_mediaCard);
    auto *header = new ScaledHBoxLayout(m_headerBar, 6);
    m_headerBar->setLayout(header);
    setScaledPadding(m_headerBar, Qt::LeftEdge | Qt::RightEdge, 12);
    header->setContentsMargins(header->contentsMargins().left(), 0, header->contentsMargins().right(), 0);
    const MediaKind kinds[] = {MediaKind::video, MediaKind::audio, MediaKind::image};
    for (int i = 0; i < 3; ++i) {
        m_filters[i] = new MediaTypeFilterButton(kinds[i], 0, false, m_headerBar);
        const MediaKind kind = kinds[i];
        connect(m_filters[i], &QAbstractButton::clicked, this,
                [this, kind] { m_model.shownLibrary().toggleMediaTypeFilter(kind); });
        header->addWidget(m_filters[i]);
    }
    header->addWidget(new LibrarySortMenu(LibrarySortMenu::Scope::mediaFile, prefs, m_headerBar));
    header->addStretch();
    auto *manage = new QPushButton(localized(QStringLiteral("manage_media_button")), m_headerBar);
    manage->setObjectName(QStringLiteral("manageMediaButton"));
    setStyledFont(manage, TextStyle::callout);
    manage->setDefault(true);
    connect(manage, &QPushButton::clicked, this, [this] { m_model.manageMedia().setShowAutoRelinkSheet(true); });
    m_manageButton = manage;
    header->addWidget(manage);
    m_headerLine = new QWidget(m_mediaCard);
    m_headerLine->setAutoFillBackground(true);
    QPalette line = m_headerLine->palette();
    line.setColor(QPalette::Window, QColor(255, 255, 255, 30));
    m_headerLine->setPalette(line);

    m_lists = new QWidget(m_mediaCard);
    m_originals = new MediaFileListSection(QStringLiteral("original_files"), QStringLiteral("film.stack"),
                                           &m_model.keyboard().originalMediaNavigator(), m_services.sizeLoader,
                                           m_services.icons, m_services.files, m_lists);
    m_symlinks = new MediaFileListSection(QStringLiteral("symbolic_link_files"), QStringLiteral("externaldrive"),
                                          &m_model.keyboard().symlinkMediaNavigator(), m_services.sizeLoader,
                                          m_services.icons, m_services.files, m_lists);
    m_listDivider = new HorizontalDraggableDivider(binding("listRatio"), DividerLimits{0.15, 0.85, std::nullopt, 10}, 1.0,
                                                   12, m_lists);
    new FocusEntry(m_originals->listView(), [this] { m_model.keyboard().takeKeysInMedia(false); });
    new FocusEntry(m_symlinks->listView(), [this] { m_model.keyboard().takeKeysInMedia(true); });
    connect(m_originals, &MediaFileListSection::fileTapped, this,
            [this](const FCPMediaFile &file) { m_model.keyboard().revealMediaFile(file.url); });
    connect(m_symlinks, &MediaFileListSection::fileTapped, this, [this](const FCPMediaFile &file) {
        m_model.fileSelection().selectSymlinkFile(file.id);
        m_model.keyboard().revealMediaFile(file.url);
    });

    // ---- the model's changes ----
    for (auto signal :
         {&Page1ShownLibrary::filteredOriginalFilesChanged, &Page1ShownLibrary::filteredSymlinkedFilesChanged,
          &Page1ShownLibrary::isLoadingOriginalsChanged, &Page1ShownLibrary::isLoadingSymlinksChanged,
          &Page1ShownLibrary::symlinkDisplayPathMapChanged, &Page1ShownLibrary::symlinkedFilesChanged})
        connect(&m_model.shownLibrary(), signal, this, &Page1ContentView::refreshMediaLists);
    for (auto signal :
         {&Page1LinkMarks::validSymlinkCountChanged, &Page1LinkMarks::brokenSymlinkIdsChanged,
          &Page1LinkMarks::unmountedVolumeSymlinkIdsChanged, &Page1LinkMarks::unmountedVolumeNamesChanged})
        connect(&m_model.linkMarks(), signal, this, &Page1ContentView::refreshMediaLists);
    for (auto signal : {&Page1FileSelection::selectedMediaFileChanged,
                        &Page1FileSelection::selectedSymlinkFileIdsChanged, &Page1FileSelection::missingFileIdsChanged})
        connect(&m_model.fileSelection(), signal, this, &Page1ContentView::refreshMediaLists);
    connect(&m_model.linkChecks(), &Page1LinkChecks::symlinkRowsChanged, this, [this](const QSet<QUuid> &ids) {
        m_symlinks->listModel().rowsChanged(ids);
    });
    connect(&m_model.shownLibrary(), &Page1ShownLibrary::mediaFilterChanged, this, [this] {
        m_model.keyboard().syncMediaNavigatorItems();
        refreshFilterButtons();
    });
    connect(&m_model.shownLibrary(), &Page1ShownLibrary::selectedLibraryChanged, this,
            &Page1ContentView::handleSelectedLibraryChanged);
    connect(&m_model.manageMedia(), &Page1ManageMedia::showAutoRelinkSheetChanged, this,
            &Page1ContentView::handleShowAutoRelinkSheetChanged);
    for (auto signal :
         {&Page1FolderStates::folderAnalysisStatesChanged, &Page1FolderStates::prewarmingProgressByLibraryChanged})
        connect(&m_model.folderStates(), signal, this, &Page1ContentView::refreshBusy);
    connect(&m_model.shownLibrary(), &Page1ShownLibrary::selectedLibraryChanged, this, &Page1ContentView::refreshBusy);
    connect(&m_model.fileSelection(), &Page1FileSelection::selectedMediaFileChanged, this, [this] {
        m_player->setSelectedFile(m_model.fileSelection().selectedMediaFile());
        m_infoPanel->setSelectedFile(m_model.fileSelection().selectedMediaFile());
    });
    connect(&m_model.keyboard(), &Page1Keyboard::togglePlaybackChanged, this,
            [this] { m_player->setTogglePlaybackFlag(m_model.keyboard().togglePlayback()); });
    connect(&m_model.keyboard(), &Page1Keyboard::requestFullScreenToggleChanged, this,
            [this] { m_player->setRequestFullScreenFlag(m_model.keyboard().requestFullScreenToggle()); });
    connect(&m_model.quickScan(), &Page1QuickScan::isQuickScanActiveChanged, this, &Page1ContentView::refreshQuickScan);
    connect(&m_model.quickScan(), &Page1QuickScan::showQuickScanCancelAlertChanged, this,
            &Page1ContentView::presentQuickScanAlerts);
    connect(&m_model.quickScan(), &Page1QuickScan::quickScanMessageChanged, this,
            &Page1ContentView::presentQuickScanAlerts);
    if (FCPQuickScanService *scan = m_services.quickScan) {
        for (auto signal : {&FCPQuickScanService::isScanningChanged, &FCPQuickScanService::progressChanged,
                            &FCPQuickScanService::statusTextChanged})
            connect(scan, signal, this, &Page1ContentView::refreshQuickScan);
    }
    for (auto signal : {&AppPreferences::page1HorizontalRatioChanged, &AppPreferences::leftPanelRatioChanged,
                        &AppPreferences::playerHeightRatioChanged, &AppPreferences::viewerInfoRatioChanged,
                        &AppPreferences::listRatioChanged})
        connect(&prefs, signal, this, &Page1ContentView::relayout);
    connect(&prefs, &AppPreferences::isPreviewSectionHiddenChanged, this, &Page1ContentView::relayout);

    m_lastLibraryPath = m_model.shownLibrary().selectedLibraryPath();
    m_info->setLibrary(m_model.shownLibrary().selectedLibrary());
    m_player->setSelectedFile(m_model.fileSelection().selectedMediaFile());
    m_infoPanel->setSelectedFile(m_model.fileSelection().selectedMediaFile());
    refreshMediaLists();
    refreshFilterButtons();
    refreshBusy();
    refreshQuickScan();
}

Page1ContentView::~Page1ContentView()
{
    if (m_manageWindow)
        m_manageWindow->close();
    if (m_fullScreenWindow)
        m_fullScreenWindow->close();
}

Page1Ratios Page1ContentView::ratios() const
{
    const AppPreferences &prefs = m_services.preferences;
    return {prefs.page1HorizontalRatio(), prefs.leftPanelRatio(), prefs.playerHeightRatio(), prefs.viewerInfoRatio(),
            prefs.listRatio(), prefs.isPreviewSectionHidden()};
}

void Page1ContentView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void Page1ContentView::relayout()
{
    const Page1Ratios r = ratios();
    const Page1RootLayout root = page1RootLayout(width(), r);
    const double pad = kPadding;
    const double leftWidth = std::max(0.0, root.leftWidth);
    const double rightWidth = std::max(0.0, root.rightWidth);
    const double columnHeight = height();

    // Left column.
    const Page1LeftLayout left = page1LeftLayout(columnHeight, r);
    m_selector->setGeometry(QRectF(pad, pad, leftWidth, std::max(0.0, left.selectorHeight)).toRect());
    m_leftDivider->setTotalLength(left.leftAvailableHeight);
    m_leftDivider->setGeometry(QRectF(pad, pad + left.selectorHeight, leftWidth, kDividerHeight).toRect());
    m_info->setGeometry(
        QRectF(pad, pad + left.selectorHeight + kDividerHeight, leftWidth, std::max(0.0, left.infoHeight)).toRect());

    m_columnDivider->setTotalLength(root.availableWidth);
    m_columnDivider->setGeometry(QRectF(pad + leftWidth, 0, kDividerHeight, columnHeight).toRect());

    // Right column.
    const double x = pad + leftWidth + kDividerHeight;
    m_right = page1RightLayout(rightWidth, columnHeight, r, m_previewMediaAspect);
    double y = pad;
    const bool preview = !r.isPreviewSectionHidden;
    m_player->setVisible(preview);
    m_previewDivider->setVisible(preview);
    m_viewerDivider->setVisible(preview && m_right.showsInfoPanel);
    m_infoPanel->setVisible(preview && m_right.showsInfoPanel);
    if (preview) {
        m_player->setGeometry(QRectF(x, y, m_right.playerWidth, m_right.playerHeight).toRect());
        if (m_right.showsInfoPanel) {
            m_viewerDivider->setTotalLength(m_right.previewRowWidth);
            m_viewerDivider->setGeometry(
                QRectF(x + m_right.playerWidth, y, kDividerHeight, m_right.playerHeight).toRect());
            m_infoPanel->setGeometry(QRectF(x + m_right.playerWidth + kDividerHeight, y, m_right.infoWidth,
                                            m_right.playerHeight)
                                         .toRect());
        }
        y += m_right.playerHeight;
        m_previewDivider->setTotalLength(m_right.mediaAvailableHeight);
        m_previewDivider->setSnapRatio(m_right.snapRatio);
        m_previewDivider->setGeometry(QRectF(x, y, rightWidth, kDividerHeight).toRect());
        y += kDividerHeight;
    }
    const double cardHeight = std::max(0.0, columnHeight - pad - y);
    m_mediaCard->setGeometry(QRectF(x, y, rightWidth, cardHeight).toRect());
    m_headerBar->setGeometry(0, 0, int(rightWidth), int(kHeaderBarHeight));
    m_headerLine->setGeometry(0, int(kHeaderBarHeight), int(rightWidth), int(kHeaderDividerLine));
    const double listsTop = kHeaderBarHeight + kHeaderDividerLine;
    m_lists->setGeometry(QRectF(0, listsTop, rightWidth, std::max(0.0, cardHeight - listsTop)).toRect());
    m_originals->setGeometry(QRectF(0, 0, rightWidth, std::max(60.0, m_right.originalsHeight)).toRect());
    m_listDivider->setTotalLength(m_right.listsHeight);
    m_listDivider->setGeometry(QRectF(0, m_right.originalsHeight, rightWidth, kDividerHeight).toRect());
    m_symlinks->setGeometry(
        QRectF(0, m_right.originalsHeight + kDividerHeight, rightWidth, std::max(60.0, m_right.symlinksHeight)).toRect());
}

void Page1ContentView::refreshMediaLists()
{
    MediaListMarks originalMarks;
    originalMarks.missingFileIds = m_model.fileSelection().missingFileIds();
    MediaListMarks linkMarks = originalMarks;
    linkMarks.symlinkDisplayPathMap = m_model.shownLibrary().symlinkDisplayPathMap();
    linkMarks.brokenFileIds = m_model.linkMarks().brokenSymlinkIds();
    linkMarks.unmountedVolumeFileIds = m_model.linkMarks().unmountedVolumeSymlinkIds();
    linkMarks.unmountedVolumeNames = m_model.linkMarks().unmountedVolumeNames();
    const QString library = m_model.shownLibrary().selectedLibraryPath().value_or(QString());
    const std::optional<QUuid> selected = m_model.fileSelection().selectedMediaFile()
                                              ? std::optional<QUuid>(m_model.fileSelection().selectedMediaFile()->id)
                                              : std::nullopt;

    MediaListInputs originals;
    originals.files = m_model.shownLibrary().filteredOriginalFiles();
    originals.libraryPath = library;
    originals.marks = originalMarks;
    originals.emptyMessage = localized(m_model.shownLibrary().isLoadingOriginals() ? QStringLiteral("loading")
                                                                    : QStringLiteral("no_original_files"));
    originals.selectedFileId = selected;
    m_originals->setInputs(std::move(originals));

    MediaListInputs links;
    links.files = m_model.shownLibrary().filteredSymlinkedFiles();
    links.libraryPath = library;
    links.marks = linkMarks;
    links.emptyMessage = localized(m_model.shownLibrary().isLoadingSymlinks() ? QStringLiteral("loading")
                                                               : QStringLiteral("no_symlinked_files"));
    links.selectedFileId = selected;
    links.selectedFileIds = m_model.fileSelection().selectedSymlinkFileIds();
    links.validSymlinkCount = m_model.linkMarks().validSymlinkCount();
    links.totalSymlinkFileCount = m_model.shownLibrary().symlinkedFiles().size();
    m_symlinks->setInputs(std::move(links));
    syncNavigatorsIfListsChanged();
}

void Page1ContentView::syncNavigatorsIfListsChanged()
{
    // Keyed on which lists are shown, not on their lengths: two libraries
    // with equal counts still hand the arrow keys the new library's files.
    const QString library = m_model.shownLibrary().selectedLibraryPath().value_or(QString());
    const QString originals = mediaListKey(library, m_model.shownLibrary().filteredOriginalFiles());
    const QString links = mediaListKey(library, m_model.shownLibrary().filteredSymlinkedFiles());
    if (originals == m_originalsKey && links == m_symlinksKey)
        return;
    m_originalsKey = originals;
    m_symlinksKey = links;
    m_model.keyboard().syncMediaNavigatorItems();
}

void Page1ContentView::refreshFilterButtons()
{
    const std::optional<FCPLibraryInfo> &library = m_model.shownLibrary().selectedLibrary();
    const qint64 counts[] = {library ? library->mediaInfo.videoCount : 0, library ? library->mediaInfo.audioCount : 0,
                             library ? library->mediaInfo.imageCount : 0};
    const MediaKind kinds[] = {MediaKind::video, MediaKind::audio, MediaKind::image};
    for (int i = 0; i < 3; ++i) {
        m_filters[i]->setCount(int(counts[i]));
        m_filters[i]->setSelected(m_model.shownLibrary().mediaFilter() == MediaFilter::mediaType(kinds[i]));
    }
}

void Page1ContentView::refreshBusy()
{
    const bool busy = m_model.folderStates().isSelectedLibraryBusy();
    setDimmed(m_headerBar, busy);
    setDimmed(m_headerLine, busy);
    setDimmed(m_lists, busy);
    m_info->setAnalyzing(busy);
}

void Page1ContentView::refreshQuickScan()
{
    const FCPQuickScanService *scan = m_services.quickScan;
    m_selector->setQuickScan(m_model.quickScan().isQuickScanActive(), scan ? scan->progress() : 0.0,
                             scan ? scan->statusText() : QString());
}

void Page1ContentView::handleSelectedLibraryChanged()
{
    m_info->setLibrary(m_model.shownLibrary().selectedLibrary());
    refreshFilterButtons();
    refreshMediaLists();
    const std::optional<QString> path = m_model.shownLibrary().selectedLibraryPath();
    if (path == m_lastLibraryPath)
        return;
    m_lastLibraryPath = path;
    m_model.librarySelection().selectLibrary(m_model.shownLibrary().selectedLibrary(), false);
}

void Page1ContentView::handleShowAutoRelinkSheetChanged()
{
    if (!m_model.manageMedia().showAutoRelinkSheet() || m_manageWindow)
        return;
    QPointer<Page1ViewModel> page(&m_model);
    m_manageWindow = presentManageMediaWindow(
        m_model, m_services.preferences, m_services.icons, m_services.files.reveal, window(), std::nullopt,
        QList<RelinkMode>{RelinkMode::linkStatus, RelinkMode::externalize, RelinkMode::mediaChange,
                          RelinkMode::fixBroken},
        localized(QStringLiteral("manage_media_window_title")), [page] {
            if (page)
                page->manageMedia().setShowAutoRelinkSheet(false);
        });
    emit manageMediaWindowOpened();
}

void Page1ContentView::presentFullScreenPreview(const std::optional<FCPMediaFile> &file,
                                                std::function<void()> onDismiss)
{
    if (!file)
        return;
    if (m_fullScreenWindow) {
        m_fullScreenWindow->close();
        m_fullScreenWindow = nullptr;
    }
    QList<FCPMediaFile> all = m_model.shownLibrary().filteredOriginalFiles();
    all += m_model.shownLibrary().filteredSymlinkedFiles();
    QWidget *focused = QApplication::activeWindow();
    QScreen *screen = focused && focused->screen() ? focused->screen() : QGuiApplication::primaryScreen();
    auto *panel = new FullScreenPanel();
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setObjectName(QStringLiteral("FullScreenPreview"));
    applyUITextSize(panel, m_services.preferences.uiTextSize());
    QPointer<FullScreenPanel> weakPanel(panel);
    QPointer<Page1ViewModel> page(&m_model);
    QWidget *content = makeFullScreenMediaView(*file, all,
                                               [page, weakPanel](const FCPMediaFile &shownLast) {
                                                   if (page)
                                                       page->keyboard().revealMediaFile(shownLast.url);
                                                   if (weakPanel)
                                                       weakPanel->close();
                                               },
                                               m_services.highPriorityInteraction, m_services.preview, panel);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    QPointer<Page1ContentView> self(this);
    new FullScreenWindowDelegate(*panel, [self, onDismiss] {
        if (self)
            self->m_fullScreenWindow = nullptr;
        if (onDismiss)
            onDismiss();
    });
    panel->presentOn(screen);
    content->setFocus();
    m_fullScreenWindow = panel;
}

void Page1ContentView::requestQuickScan()
{
    if (m_model.quickScan().isQuickScanActive() || (m_services.quickScan && m_services.quickScan->isScanning())
        || m_showDriveSelection)
        return;
    m_showDriveSelection = true;
    if (m_services.presentDriveSelection) {
        m_services.presentDriveSelection();
        return;
    }
    const QList<FCPQuickScanService::VolumeInfo> volumes =
        m_services.mountedVolumes ? m_services.mountedVolumes() : QList<FCPQuickScanService::VolumeInfo>();
    QPointer<Page1ContentView> self(this);
    auto *sheet = new DriveSelectionSheet(
        volumes,
        [self, volumes](std::optional<QStringList> chosen) {
            if (!self)
                return;
            self->m_showDriveSelection = false;
            self->m_model.quickScan().startQuickScan(chosenVolumes(volumes, chosen));
        },
        [self] {
            if (self)
                self->m_showDriveSelection = false;
        },
        window());
    // A window of its own: it takes the user's text size itself.
    applyUITextSize(sheet, m_services.preferences.uiTextSize());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
}

void Page1ContentView::startAddLibraryFlow()
{
    runAddLibraryFlow(m_services.addLibrary); // detached
}

void Page1ContentView::presentQuickScanAlerts()
{
    if (m_presentingQuickScanAlert)
        return;
    QPointer<Page1ContentView> self(this);
    if (m_model.quickScan().showQuickScanCancelAlert()) {
        m_presentingQuickScanAlert = true;
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (!self)
                    return;
                Alert alert;
                alert.title = localized(quickscantexts::stopTitleKey);
                alert.message = localized(quickscantexts::stopQuestionKey);
                alert.buttons = {{localized(quickscantexts::keepSearchingKey), AlertButton::Role::reject, {}},
                                 {localized(quickscantexts::stopKey), AlertButton::Role::destructive, {}}};
                openAlert(self->window(), alert, [self](const AlertAnswer &answer) {
                    if (!self)
                        return;
                    self->m_presentingQuickScanAlert = false;
                    self->m_model.quickScan().answerCancelAlert(answer.button == 1);
                });
            },
            Qt::QueuedConnection);
        return;
    }
    if (const std::optional<QString> message = m_model.quickScan().quickScanMessage()) {
        m_presentingQuickScanAlert = true;
        // The model's no-result message is a catalog key; its count message
        // is a text already, which the lookup gives back as it is.
        const QString text = localized(*message);
        QMetaObject::invokeMethod(
            this,
            [self, text] {
                if (!self)
                    return;
                Alert alert;
                alert.icon = Alert::Icon::none;
                alert.title = localized(quickscantexts::outcomeTitleKey);
                alert.message = text;
                alert.buttons = {{localized(quickscantexts::okKey), AlertButton::Role::accept, {}}};
                openAlert(self->window(), alert, [self](const AlertAnswer &) {
                    if (!self)
                        return;
                    self->m_presentingQuickScanAlert = false;
                    self->m_model.quickScan().setQuickScanMessage(std::nullopt);
                });
            },
            Qt::QueuedConnection);
    }
}

void Page1ContentView::handleAddLibraryCommand()
{
    if (!m_model.quickScan().isQuickScanActive())
        startAddLibraryFlow();
}

void Page1ContentView::handleQuickScanCommand()
{
    requestQuickScan();
}

void Page1ContentView::handleOpenMediaManagementCommand()
{
    if (m_model.shownLibrary().selectedLibrary())
        m_model.manageMedia().setShowAutoRelinkSheet(true);
}

void Page1ContentView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_services.profiler)
        m_services.profiler->mark(QStringLiteral("page1.firstMount"));
    m_model.volumeEvents().observeVolumeEvents();
    m_model.keyboard().syncMediaNavigatorItems();
    if (m_services.menuCommands && m_commands.isEmpty()) {
        AppMenuCommandBus &bus = *m_services.menuCommands;
        m_commands.append(connect(&bus, &AppMenuCommandBus::addLibrary, this, &Page1ContentView::handleAddLibraryCommand));
        m_commands.append(connect(&bus, &AppMenuCommandBus::quickScan, this, &Page1ContentView::handleQuickScanCommand));
        m_commands.append(connect(&bus, &AppMenuCommandBus::openMediaManagement, this,
                                  &Page1ContentView::handleOpenMediaManagementCommand));
    }
    relayout();
}

void Page1ContentView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    for (const QMetaObject::Connection &connection : std::as_const(m_commands))
        disconnect(connection);
    m_commands.clear();
    m_model.cancelAllTasks();
}

} // namespace rc
