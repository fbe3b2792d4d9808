#include "pages/management/views/Page3ContentView.h"

#include "appservices/AppMenuCommandBus.h"
#include "appservices/AppPreferences.h"
#include "model/FileSizeFormat.h"
#include "monitored/MonitoredFoldersManager.h"
#include "pages/management/Page3DisplayList.h"
#include "pages/management/Page3Keyboard.h"
#include "pages/management/Page3Library.h"
#include "pages/management/Page3Selection.h"
#include "pages/management/Page3ViewModel.h"
#include "pages/management/views/DestinationModeTabBar.h"
#include "pages/management/views/DestinationPanelHost.h"
#include "pages/management/views/LibraryListView.h"
#include "pages/management/views/MediaPanel.h"
#include "pages/management/views/Page3DragPayload.h"
#include "pages/management/views/Page3DropRouting.h"
#include "pages/management/views/Page3MediaListModel.h"
#include "pages/management/views/Page3ViewKit.h"
#include "pages/management/views/Page3ViewRules.h"
#include "preview/FullScreenMediaView.h"
#include "preview/MediaInfoPanel.h"
#include "preview/VideoPlayerBox.h"
#include "ui/FullScreenPanel.h"
#include "ui/KindColors.h"
#include "ui/OpenPanels.h"
#include "ui/ShellColors.h"
#include "ui/SymbolIcons.h"
#include "ui/UITextSizeScaling.h"

#include <QGuiApplication>
#include <QScreen>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace rc {

Page3ContentView::Page3ContentView(Page3ViewModel &model, Page3ScreenServices services, MonitoredFoldersManager *folders,
                                   AppMenuCommandBus *menuCommands, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_services(std::move(services))
    , m_dropActions(page3::dropActionsFor(model, m_services.preferences))
    , m_menuCommands(menuCommands)
{
    setObjectName(QStringLiteral("page3"));
    // Toggles and tabs: accent text on a faint accent fill when on, dimmed when off.
    setStyleSheet(QStringLiteral(
        "QToolButton { color: rgba(255,255,255,217); border: none; border-radius: 4px; padding: 4px 8px; }"
        "QToolButton:checked { color: rgb(10,132,255); background: rgba(10,132,255,46); }"
        "QToolButton:disabled { color: rgba(152,152,157,102); }"
        "QToolButton#page3Start { background: rgb(10,132,255); color: white; }"
        "QListView { background: rgb(31,31,31); color: rgba(255,255,255,217); border: none; }"
        "QScrollArea, QWidget#page3Cards { background: rgb(31,31,31); border: none; }"
        "QListView#page3AssignedList { background: rgb(41,41,41); }"
        "QToolButton#page3Start:disabled { background: rgba(10,132,255,60); color: rgba(255,255,255,110); }"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    auto *columns = new QSplitter(Qt::Horizontal, this);
    columns->setHandleWidth(6);
    outer->addWidget(columns);

    AppPreferences &preferences = m_services.preferences;

    auto *left = new QSplitter(Qt::Vertical, columns);
    left->setHandleWidth(6);
    left->addWidget(new page3::LibraryListView(model, folders, left));
    left->addWidget(new page3::MediaPanel(model, m_services, [this]() -> Page3DropActions & { return *m_dropActions; }, left));
    page3::boundSplitter(left, preferences.page3LeftPanelRatio(), 0.2, 0.8,
                         [&preferences](double ratio) { preferences.setPage3LeftPanelRatio(ratio); });

    // Right column: the preview above the tab bar and the destination panel.
    auto *right = new QSplitter(Qt::Vertical, columns);
    right->setHandleWidth(6);
    auto *preview = new QSplitter(Qt::Horizontal, right);
    preview->setObjectName(QStringLiteral("page3Preview"));
    preview->setHandleWidth(6);
    auto *player = new VideoPlayerBox(m_services.preview, preview);
    auto *info = new MediaInfoPanel(m_services.preview, preview);
    preview->addWidget(player);
    preview->addWidget(info);
    page3::boundSplitter(preview, preferences.viewerInfoRatio(), 0.45, 0.82,
                         [&preferences](double ratio) { preferences.setViewerInfoRatio(ratio); });
    auto *lower = new QWidget(right);
    auto *rightLayout = new QVBoxLayout(lower);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(6);
    rightLayout->addWidget(new page3::DestinationModeTabBar(model, preferences, lower));
    rightLayout->addWidget(
        new page3::DestinationPanelHost(model, m_services, [this]() -> Page3DropActions & { return *m_dropActions; }, lower), 1);
    right->addWidget(preview);
    right->addWidget(lower);
    right->setObjectName(QStringLiteral("page3RightColumn"));
    page3::boundSplitter(right, preferences.playerHeightRatio(), 0.2, 0.7,
                         [&preferences](double ratio) { preferences.setPlayerHeightRatio(ratio); });
    // The divider under the preview stops where the player has the media's
    // proportions (16:9 until the player tells the media's own).
    player->setOnMediaAspectChanged([this](std::optional<double> aspect) { m_previewMediaAspect = aspect; });
    page3::snapSplitter(
        right,
        [this, right, &preferences]() -> std::optional<double> {
            // The rule's column height counts the page's margins around it.
            return page3::rightColumnLayout(right->width(), right->height() + 12, preferences.isPreviewSectionHidden(),
                                            preferences.playerHeightRatio(), preferences.viewerInfoRatio(),
                                            m_previewMediaAspect)
                .snapRatio;
        },
        10, 0.2, 0.7, [&preferences](double ratio) { preferences.setPlayerHeightRatio(ratio); });
    preview->setVisible(!preferences.isPreviewSectionHidden());
    connect(&preferences, &AppPreferences::isPreviewSectionHiddenChanged, preview,
            [preview](bool hidden) { preview->setVisible(!hidden); });
    const auto showPreviewFile = [this, player, info] {
        const std::optional<FCPMediaFile> file = m_model.selection().previewFile();
        player->setSelectedFile(file);
        info->setSelectedFile(file);
    };
    for (auto signal : {&Page3Selection::selectedFilesChanged, &Page3Selection::selectedAssignedFilesChanged})
        connect(&model.selection(), signal, this, showPreviewFile);
    connect(&model.library(), &Page3Library::flatFilesChanged, this, showPreviewFile);
    connect(&model.keyboard(), &Page3Keyboard::togglePlaybackChanged, player, &VideoPlayerBox::togglePlayback);
    connect(&model.keyboard(), &Page3Keyboard::requestFullScreenToggleChanged, player,
            &VideoPlayerBox::requestFullScreen);
    player->setOnRequestFullScreen([this](std::shared_ptr<MediaPlayback> playback, QImage image,
                                          std::optional<FCPMediaFile> file, std::function<void()> dismiss) {
        openFullScreen(std::move(playback), std::move(image), std::move(file), std::move(dismiss));
    });
    connect(preview, &QSplitter::splitterMoved, info, [info, preview] {
        info->setPanelWidth(preview->sizes().value(1));
    });
    // Below the wide width the player takes the whole row, without the panel.
    auto *narrowing = new page3::WidthWatcher(preview, [info](int width) {
        info->setVisible(width >= page3::kWideLayoutMinWidth);
    });
    Q_UNUSED(narrowing);

    columns->addWidget(left);
    columns->addWidget(right);
    page3::boundSplitter(columns, preferences.page3HorizontalRatio(), 1.0 / 3, 2.0 / 3,
                         [&preferences](double ratio) { preferences.setPage3HorizontalRatio(ratio); });
}

Page3ContentView::~Page3ContentView()
{
    if (m_fullScreenWindow)
        m_fullScreenWindow->close();
}

void Page3ContentView::openFullScreen(std::shared_ptr<MediaPlayback> player, QImage image,
                                      std::optional<FCPMediaFile> file, std::function<void()> dismiss)
{
    if (!file)
        return;
    if (m_fullScreenWindow) {
        m_fullScreenWindow->close();
        m_fullScreenWindow = nullptr;
    }
    QWidget *key = QApplication::activeWindow();
    QScreen *screen = key && key->screen() ? key->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return; // no screen at all: no viewer
    auto *panel = new FullScreenPanel();
    panel->setAttribute(Qt::WA_DeleteOnClose);
    applyUITextSize(panel, m_services.preferences.uiTextSize());
    QPointer<FullScreenPanel> weakPanel(panel);
    QPointer<Page3ViewModel> page(&m_model);
    FullScreenMediaView::Inputs inputs;
    inputs.initialFile = *file;
    // The arrows step through the list as it is shown (its filter, its
    // folded groups), never onto a row the user cannot see.
    for (const QUuid &id : m_model.displayList().visibleFileOrder())
        if (const auto found = m_model.library().fileByID().constFind(id); found != m_model.library().fileByID().cend())
            inputs.allFiles.append(*found);
    inputs.initialPlayer = std::move(player);
    inputs.initialImage = std::move(image);
    inputs.onClose = [page, weakPanel](const FCPMediaFile &shownLast) {
        if (page)
            page->selection().selectMediaFile(shownLast);
        if (weakPanel)
            weakPanel->close();
    };
    auto *content = new FullScreenMediaView(std::move(inputs), m_services.preview, panel);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    QPointer<Page3ContentView> self(this);
    new FullScreenWindowDelegate(*panel, [self, dismiss] {
        if (self)
            self->m_fullScreenWindow = nullptr;
        if (dismiss)
            dismiss();
    });
    panel->presentOn(screen);
    content->setFocus();
    m_fullScreenWindow = panel;
}

void Page3ContentView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_menuCommands && !m_manageMediaCommand)
        m_manageMediaCommand = connect(m_menuCommands, &AppMenuCommandBus::openMediaManagement, this,
                                       [this] { m_model.selection().openManageMediaForSelectedLibrary(); });
}

void Page3ContentView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    disconnect(m_manageMediaCommand);
    m_manageMediaCommand = {};
}

} // namespace rc
