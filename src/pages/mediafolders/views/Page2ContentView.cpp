#include "pages/mediafolders/views/Page2ContentView.h"
#include "ui/AlertPresenter.h"

#include "appservices/AppPreferences.h"
#include "core/AnalysisTaskManager.h"
#include "core/Debouncer.h"
#include "core/Localizable.h"
#include "core/Log.h"
#include "core/VolumeEventService.h"
#include "model/UiText.h"
#include "pages/mediafolders/Page2Deletion.h"
#include "pages/mediafolders/Page2Files.h"
#include "pages/mediafolders/Page2Keyboard.h"
#include "pages/mediafolders/Page2LibraryMatches.h"
#include "pages/mediafolders/Page2Pipeline.h"
#include "pages/mediafolders/Page2Refresh.h"
#include "pages/mediafolders/Page2RegisteredFolders.h"
#include "pages/mediafolders/Page2Restore.h"
#include "pages/mediafolders/Page2Rows.h"
#include "pages/mediafolders/Page2Selection.h"
#include "pages/mediafolders/Page2SelectionAnalysis.h"
#include "pages/mediafolders/Page2StateSync.h"
#include "pages/mediafolders/Page2ViewModel.h"
#include "pages/mediafolders/views/FolderAnalysisResultView.h"
#include "pages/mediafolders/views/MediaFolderListView.h"
#include "pages/mediafolders/views/UnusedFilesDeleteSheet.h"
#include "ui/DraggableDivider.h"
#include "ui/FullScreenPanel.h"
#include "ui/UITextSizeScaling.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace rc {
namespace {

QScreen *viewerScreen()
{
    if (QWidget *active = QApplication::activeWindow())
        if (QWindow *handle = active->windowHandle())
            if (handle->screen())
                return handle->screen();
    if (QScreen *primary = QGuiApplication::primaryScreen())
        return primary;
    const QList<QScreen *> screens = QGuiApplication::screens();
    return screens.isEmpty() ? nullptr : screens.first();
}

} // namespace

void dropSelectionOnOfflineVolume(Page2ViewModel &model)
{
    bool cleared = false;
    if (model.selection().selectedFileURL()
        && model.registered().isInsideOfflineFolder(*model.selection().selectedFileURL())) {
        model.selection().setSelectedFileURL(std::nullopt);
        model.selection().setSelectedMediaFile(std::nullopt);
        model.selection().setCachedFCPMediaFile(std::nullopt);
        cleared = true;
    }
    if (model.selection().selectedFolderURL()
        && model.registered().isInsideOfflineFolder(*model.selection().selectedFolderURL())) {
        model.selection().setSelectedFolderURL(std::nullopt);
        cleared = true;
    }
    if (cleared) {
        model.selection().setAnalysisResult(emptyFolderAnalysisResult());
        model.selection().setLastAnalyzedAt(std::nullopt);
    }
}

Page2ContentView::Page2ContentView(Page2ViewModel &model, Page2ScreenServices services, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("page2ContentView"));
    AppPreferences &prefs = m_services.preferences;

    MediaFolderListView::Actions listActions;
    listActions.selectFolder = [this](const QString &url) {
        m_model->rows().folderListNavigator().select(url);
        m_model->analysis().selectFolder(url);
    };
    listActions.selectFile = [this](const MediaFile &file) {
        m_model->rows().folderListNavigator().select(file.url);
        m_model->files().selectFile(file);
    };
    listActions.cachedDataLoaded = [this](const QString &url, const FolderAnalysisResult &result) {
        m_model->analysis().applyAnalysisUpdate(url, result);
    };
    m_leftPane = new QWidget(this);
    auto *leftColumn = new QVBoxLayout(m_leftPane);
    leftColumn->setContentsMargins(0, 6, 0, 6);
    m_list = new MediaFolderListView(model, m_services, std::move(listActions), m_leftPane);
    leftColumn->addWidget(m_list);

    m_pageDivider = new DraggableDivider(Qt::Vertical, {&prefs, "page2HorizontalRatio"}, {1.0 / 3.0, 2.0 / 3.0},
                                         std::nullopt, 0, this);
    m_rightPane = new QWidget(this);
    m_preview = m_services.preview.makeArea(m_rightPane);
    m_preview->onRequestFullScreen = [this](std::shared_ptr<MediaPlayback> player, std::optional<FCPMediaFile> file,
                                            std::function<void()> onClosed) {
        requestFullScreen(std::move(player), std::move(file), std::move(onClosed));
    };
    m_preview->onMediaAspectChanged = [this](std::optional<double> aspect) {
        m_previewMediaAspect = aspect;
        layoutPanes();
    };
    m_previewDivider = new DraggableDivider(Qt::Vertical, {&prefs, "viewerInfoRatio"}, {0.45, 0.82}, std::nullopt, 0,
                                            m_rightPane);
    m_heightDivider = new DraggableDivider(Qt::Horizontal, {&prefs, "playerHeightRatio"}, {0.2, 0.7, std::nullopt, 10},
                                           std::nullopt, 0, m_rightPane);

    FolderAnalysisResultView::Actions panel;
    panel.onMatchedFileSelected = [this](const MatchedFile &file) { m_model->files().selectMatchedFile(file); };
    panel.onLibraryFileClicked = [this](const QUuid &id) {
        // Only while a folder is selected: the card of the file opens and the
        // library section takes the keyboard.
        if (m_model->selection().selectedFileURL() && !m_model->selection().selectedFolderURL())
            return;
        const auto found = m_model->libraryMatches().matchedFileMap().constFind(id);
        if (found != m_model->libraryMatches().matchedFileMap().cend())
            m_model->files().focusMatchedFile(*found);
    };
    panel.onToggleLibraryExpand = [this](const QUuid &id) { m_model->libraryMatches().toggleLibraryExpansion(id); };
    panel.onReanalyzeRequested = [this] {
        if (const auto url = m_model->selection().selectedFolderURL())
            m_model->refresh().rescanFolderOfMissingFile(*url);
    };
    panel.onReanalyzeFileRequested = [this] {
        if (const auto url = m_model->selection().selectedFileURL())
            m_model->refresh().rescanFolderOfMissingFile(*url);
    };
    panel.onDeleteUnusedRequested = [this] { m_model->deletion().requestUnusedDeletion(); };
    panel.onReveal = [reveal = m_services.reveal](const QString &path) {
        if (reveal)
            reveal({path});
    };
    m_analysis = new FolderAnalysisResultView(m_services.tasks, m_services.icons, std::move(panel), m_rightPane);

    connect(&prefs, &AppPreferences::page2HorizontalRatioChanged, this, &Page2ContentView::layoutPanes);
    connect(&prefs, &AppPreferences::playerHeightRatioChanged, this, &Page2ContentView::layoutPanes);
    connect(&prefs, &AppPreferences::viewerInfoRatioChanged, this, &Page2ContentView::layoutPanes);
    connect(&prefs, &AppPreferences::isPreviewSectionHiddenChanged, this, &Page2ContentView::layoutPanes);

    for (auto signal : {&Page2Selection::analysisResultChanged, &Page2Selection::isAnalyzingChanged,
                        &Page2Selection::isAnalyzingFileChanged, &Page2Selection::selectedFolderURLChanged,
                        &Page2Selection::selectedFileURLChanged, &Page2Selection::lastAnalyzedAtChanged,
                        &Page2Selection::missingPathsChanged, &Page2Selection::shownResultOutdated})
        connect(&model.selection(), signal, this, &Page2ContentView::syncAnalysisPanel);
    connect(&model.stateSync(), &Page2StateSync::objectWillChange, this, &Page2ContentView::syncAnalysisPanel);
    for (auto signal : {&Page2LibraryMatches::expandedLibraryIdChanged, &Page2LibraryMatches::activeSectionChanged})
        connect(&model.libraryMatches(), signal, this, &Page2ContentView::syncAnalysisPanel);
    connect(&model.registered(), &Page2RegisteredFolders::foldersChanged, this, &Page2ContentView::syncAnalysisPanel);
    connect(&model.deletion(), &Page2Deletion::unknownUsageReasonsChanged, this, &Page2ContentView::syncAnalysisPanel);
    connect(&model.deletion(), &Page2Deletion::deletionReadinessChanged, this, &Page2ContentView::syncAnalysisPanel);
    connect(&model.libraryMatches().analysisNavigator().published(), &NavigatorSignals::focusedIdChanged, this,
            &Page2ContentView::syncAnalysisPanel);
    for (auto signal : {&Page2Selection::cachedFCPMediaFileChanged, &Page2Selection::selectedFileURLChanged})
        connect(&model.selection(), signal, this, &Page2ContentView::syncPreview);
    connect(&model.registered(), &Page2RegisteredFolders::foldersChanged, this, &Page2ContentView::syncPreview);
    connect(&model.keyboard(), &Page2Keyboard::requestFullScreenToggleChanged, this, [this] {
        if (!m_model->keyboard().requestFullScreenToggle())
            return;
        m_model->keyboard().setRequestFullScreenToggle(false);
        m_preview->requestFullScreen();
    });
    // The model flips its flag for each toggle; the player toggles on every flip.
    connect(&model.keyboard(), &Page2Keyboard::togglePlaybackChanged, this, [this] { m_preview->togglePlayback(); });
    connect(&model.deletion(), &Page2Deletion::unusedDeletionRequestChanged, this,
            &Page2ContentView::syncDeletionSheet);
    connect(&model.pipeline(), &Page2Pipeline::folderRefused, this, &Page2ContentView::showFolderRefusal);

    m_mountDebounce = std::make_unique<Debouncer>(
        kVolumeDebounce, [this] { handleVolumeMounted(m_lastMounted); }, m_services.clock);
    m_unmountDebounce = std::make_unique<Debouncer>(
        kVolumeDebounce, [this] { handleVolumeUnmounted(m_lastUnmounted); }, m_services.clock);

    syncAnalysisPanel();
    syncPreview();
    if (parent)
        appear();
}

Page2ContentView::~Page2ContentView()
{
    if (m_fullScreen)
        m_fullScreen->deleteLater();
    disappear();
}

bool Page2ContentView::event(QEvent *event)
{
    // A page stack hides and shows its pages at every switch; only the
    // insertion into the window and the removal from it count here.
    if (event->type() == QEvent::ParentChange) {
        if (parentWidget())
            appear();
        else
            disappear();
    }
    return QWidget::event(event);
}

void Page2ContentView::appear()
{
    if (m_appeared || !m_model)
        return;
    m_appeared = true;
    ++m_appearCount;
    m_model->restore().page2OnAppear();
    for (const QMetaObject::Connection &connection : std::as_const(m_volumeConnections))
        disconnect(connection);
    m_volumeConnections.clear();
    if (m_services.volumes) {
        m_volumeConnections.append(connect(m_services.volumes, &VolumeEventService::volumeMounted, this,
                                           [this](const QString &mountPoint) {
                                               m_lastMounted = mountPoint;
                                               m_mountDebounce->schedule();
                                           }));
        m_volumeConnections.append(connect(m_services.volumes, &VolumeEventService::volumeUnmounted, this,
                                           [this](const QString &mountPoint) {
                                               m_lastUnmounted = mountPoint;
                                               m_unmountDebounce->schedule();
                                           }));
    }
}

void Page2ContentView::disappear()
{
    if (!m_appeared)
        return;
    m_appeared = false;
    if (m_model)
        m_model->cancelAllTasks();
    for (const QMetaObject::Connection &connection : std::as_const(m_volumeConnections))
        disconnect(connection);
    m_volumeConnections.clear();
    m_mountDebounce->cancel();
    m_unmountDebounce->cancel();
}

void Page2ContentView::handleVolumeMounted(const QString &mountPoint)
{
    logLine(QStringLiteral("🔵 [Page2ContentView] 볼륨 마운트 감지: ") + mountPoint);
}

void Page2ContentView::handleVolumeUnmounted(const QString &mountPoint)
{
    logLine(QStringLiteral("🔴 [Page2ContentView] 볼륨 언마운트 감지: ") + mountPoint);
    if (m_model)
        dropSelectionOnOfflineVolume(*m_model);
    emit volumeUnmountHandled(mountPoint);
}

void Page2ContentView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutPanes();
}

void Page2ContentView::layoutPanes()
{
    const AppPreferences &prefs = m_services.preferences;
    Page2LayoutInput input;
    input.pageWidth = width();
    input.rightPaneHeight = height();
    input.page2HorizontalRatio = prefs.page2HorizontalRatio();
    input.playerHeightRatio = prefs.playerHeightRatio();
    input.viewerInfoRatio = prefs.viewerInfoRatio();
    input.isPreviewHidden = prefs.isPreviewSectionHidden();
    input.mediaAspect = m_previewMediaAspect;
    m_layout = page2Layout(input);
    const Page2Layout &l = m_layout;

    const int h = height();
    const int left = 6;
    const int leftWidth = std::max(0, qRound(l.leftWidth));
    m_leftPane->setGeometry(left, 0, leftWidth, h);
    m_pageDivider->setTotalLength(l.innerWidth);
    m_pageDivider->setGeometry(left + leftWidth, 0, int(DraggableDivider::kBarThickness), h);
    const int rightX = left + leftWidth + int(DraggableDivider::kBarThickness);
    const int rightWidth = std::max(0, qRound(l.rightWidth));
    m_rightPane->setGeometry(rightX, 0, rightWidth, h);

    const bool hidden = prefs.isPreviewSectionHidden();
    int y = 6;
    m_preview->player()->setVisible(!hidden);
    m_preview->infoPanel()->setVisible(!hidden && !l.narrow);
    m_previewDivider->setVisible(!hidden && !l.narrow);
    m_heightDivider->setVisible(!hidden);
    if (!hidden) {
        const int previewH = qRound(l.previewHeight);
        const int playerW = qRound(l.playerWidth);
        m_preview->player()->setGeometry(0, y, playerW, previewH);
        if (!l.narrow) {
            m_previewDivider->setTotalLength(l.previewTotalWidth);
            m_previewDivider->setGeometry(playerW, y, int(DraggableDivider::kBarThickness), previewH);
            m_preview->infoPanel()->setGeometry(playerW + int(DraggableDivider::kBarThickness), y,
                                                qRound(l.infoWidth), previewH);
            m_preview->setInfoWidth(l.infoWidth);
        }
        y += previewH;
        // The snap point follows the player's width and the media's aspect.
        m_heightDivider->setSnapRatio(l.snapRatio);
        m_heightDivider->setTotalLength(l.dividerTotalHeight);
        m_heightDivider->setGeometry(0, y, rightWidth, int(DraggableDivider::kBarThickness));
        y += int(DraggableDivider::kBarThickness);
    }
    m_analysis->setGeometry(0, y, rightWidth, std::max(0, qRound(l.analysisHeight)));
}

void Page2ContentView::syncAnalysisPanel()
{
    if (!m_model)
        return;
    Page2ViewModel &model = *m_model;
    FolderAnalysisResultView::Inputs inputs;
    inputs.result = model.selection().analysisResult();
    inputs.isAnalyzing = model.selection().isAnalyzing() || model.selection().isAnalyzingFile();
    inputs.selectedFolderName =
        selectedItemName(model.selection().selectedFolderURL(), model.selection().selectedFileURL());
    inputs.isFileSelected = model.selection().selectedFileURL() && !model.selection().selectedFolderURL();
    inputs.connectableHeader = model.selection().isSelectedFileConnectable();
    inputs.lastAnalyzedAt = model.selection().lastAnalyzedAt();
    inputs.expandedLibraryId = model.libraryMatches().expandedLibraryId();
    inputs.isSectionActive = model.libraryMatches().activeSection() == Page2Section::libraryMatches;
    inputs.highlightedFileId = model.libraryMatches().analysisNavigator().focusedId();
    inputs.isFolderMissing = model.selection().selectedFolderURL()
        && model.selection().missingPaths().contains(*model.selection().selectedFolderURL());
    inputs.isFileMissing = model.selection().selectedFileURL()
        && model.selection().missingPaths().contains(*model.selection().selectedFileURL());
    // A name of bytes that are no UTF-8 comes back with replacement
    // characters, a path no file has: that file is there, its name unreadable.
    inputs.isFileNameUnreadable =
        inputs.isFileMissing && model.selection().selectedFileURL()->contains(QChar::ReplacementCharacter);
    inputs.canDeleteUnused = model.deletion().canDeleteUnusedFiles();
    inputs.unknownUsageReasons = model.deletion().unknownUsageReasons();
    m_analysis->setInputs(std::move(inputs));
}

void Page2ContentView::showFolderRefusal(const QString &folder, const QString &reason)
{
    // Not modal: the page goes on, and each refusal is its own alert.
    Alert alert;
    alert.objectName = QStringLiteral("mediaFolderRefusal");
    alert.title = UiText::format(QStringLiteral("media_folder_refused_title %@"),
                                 {QFileInfo(folder).fileName().isEmpty() ? folder : QFileInfo(folder).fileName()});
    alert.message = reason;
    applyUITextSize(openAlert(window(), alert), m_services.preferences.uiTextSize());
}

void Page2ContentView::syncPreview()
{
    if (m_model)
        m_preview->setSelectedFile(m_model->selection().previewMediaFile());
}

void Page2ContentView::syncDeletionSheet()
{
    if (!m_model)
        return;
    const auto &request = m_model->deletion().unusedDeletionRequest();
    if (request && m_sheetRequestId == request->id)
        return;
    if (m_sheet) {
        m_sheet->dismiss();
        m_sheet->deleteLater();
        m_sheet.clear();
    }
    m_sheetRequestId.reset();
    if (!request)
        return;
    m_sheetRequestId = request->id;
    QPointer<Page2ViewModel> model = m_model;
    m_sheet = new UnusedFilesDeleteSheet(
        request->files, request->permanentDelete, m_services.icons,
        [model] {
            if (model)
                model->deletion().performUnusedDeletion();
        },
        [model] {
            if (model)
                model->deletion().setUnusedDeletionRequest(std::nullopt);
        },
        window());
    applyUITextSize(m_sheet, m_services.preferences.uiTextSize());
    m_sheet->open();
}

void Page2ContentView::requestFullScreen(std::shared_ptr<MediaPlayback> player, std::optional<FCPMediaFile> file,
                                         std::function<void()> onClosed)
{
    if (!m_model)
        return;
    const QList<FCPMediaFile> list = m_model->libraryMatches().activeSection() == Page2Section::folderList
        ? m_model->files().previewSiblingFiles()
        : m_model->files().libraryMatchPreviewFiles();
    QList<FCPMediaFile> all;
    if (file && std::any_of(list.cbegin(), list.cend(), [&](const FCPMediaFile &f) { return f.url == file->url; }))
        all = list;
    else if (file)
        all = {*file};
    if (!file)
        return;
    presentViewer(*file, std::move(all), std::move(player), std::move(onClosed));
}

void Page2ContentView::presentViewer(FCPMediaFile file, QList<FCPMediaFile> allFiles,
                                     std::shared_ptr<MediaPlayback> player, std::function<void()> onClosed)
{
    if (m_fullScreen) {
        m_fullScreen->close();
        m_fullScreen.clear();
    }
    QScreen *screen = viewerScreen();
    if (!screen) {
        // Nowhere to put the viewer: the player takes its media back.
        if (onClosed)
            onClosed();
        return;
    }
    auto *panel = new FullScreenPanel;
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setObjectName(QStringLiteral("page2FullScreenPanel"));
    QPointer<FullScreenPanel> weakPanel(panel);
    QPointer<Page2ViewModel> model = m_model;
    QWidget *viewer = m_services.preview.makeFullScreenViewer(
        std::move(file), std::move(allFiles), std::move(player), [model, weakPanel](FCPMediaFile shown) {
            if (model)
                model->files().selectPreviewItem(shown);
            if (weakPanel)
                weakPanel->close();
        });
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(viewer);
    applyUITextSize(panel, m_services.preferences.uiTextSize());
    QPointer<Page2ContentView> self(this);
    new FullScreenWindowDelegate(*panel, [self, weakPanel, onClosed] {
        if (self && self->m_fullScreen == weakPanel)
            self->m_fullScreen.clear();
        if (onClosed)
            onClosed();
    });
    m_fullScreen = panel;
    panel->presentOn(screen);
    viewer->setFocus();
}

} // namespace rc
