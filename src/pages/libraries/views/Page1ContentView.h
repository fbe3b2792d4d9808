#pragma once

#include "library/FCPQuickScanService.h"
#include "pages/libraries/views/AddLibraryFlow.h"
#include "pages/libraries/Page1FolderLibraries.h"
#include "pages/libraries/views/Page1Layout.h"
#include "pages/libraries/views/RenderCardController.h"
#include "preview/PreviewServices.h"
#include "ui/FileManagerRequests.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;

namespace rc {

class AppMenuCommandBus;
class AppPreferences;
class FileIcons;
class P2RestartProfiler;
class DraggableDivider;
class FCPLibraryWatcher;
class LibraryInfoView;
class LibrarySelectorView;
class MediaFileListSection;
class MediaTypeFilterButton;
class MonitoredFoldersManager;
class Page1InfoPanel;
class Page1PlayerBox;
class Page1ViewModel;
class SymlinkSizeLoader;
class VerticalDraggableDivider;

// What the page 1 screen reaches besides its model. The application's wiring
// gives the process's own; tests replace what they watch.
struct Page1ScreenServices {
    AppPreferences &preferences;
    MonitoredFoldersManager &folders;
    Clock &clock;
    FileIcons &icons; // every file and library icon of the page
    FCPQuickScanService *quickScan = nullptr;
    FCPLibraryWatcher *watcher = nullptr;
    SymlinkSizeLoader *sizeLoader = nullptr;
    Page1FolderLibraries::Services sections;
    FileManagerRequests files;
    AddLibraryServices addLibrary;
    // The menu's commands, which reach the screen only while it is shown;
    // null: none.
    AppMenuCommandBus *menuCommands = nullptr;
    std::function<QList<FCPQuickScanService::VolumeInfo>()> mountedVolumes;
    // Shows the drive selection; empty: the real sheet.
    std::function<void()> presentDriveSelection;
    RenderCardController::DeleteCache deleteCache;
    RenderCardController::AskToDelete confirmCacheDeletion;
    std::function<void(const QString &title, const QString &message)> alert;
    // Holds the background work back while the full-screen viewer plays.
    std::function<void(bool on)> highPriorityInteraction;
    // Marks the screen's first showing for the start-up measurements.
    P2RestartProfiler *profiler = nullptr;
    // The inline player's, the metadata panel's and the full-screen viewer's.
    PreviewServices preview;
};

// The libraries page: the library selector over the selected library's
// information on the left, the preview over the media card with its two
// lists on the right, every split a stored ratio. It holds only passing
// state; everything it shows comes from the page model, and every action is
// handed to it.
class Page1ContentView : public QWidget
{
    Q_OBJECT
public:
    Page1ContentView(Page1ViewModel &model, Page1ScreenServices services, QWidget *parent = nullptr);
    ~Page1ContentView() override;

    Page1ViewModel &model() const { return m_model; }
    LibrarySelectorView *selector() const { return m_selector; }
    LibraryInfoView *infoView() const { return m_info; }
    MediaFileListSection *originalsList() const { return m_originals; }
    MediaFileListSection *symlinksList() const { return m_symlinks; }
    QAbstractButton *manageMediaButton() const { return m_manageButton; }
    QWidget *manageMediaWindow() const { return m_manageWindow; }
    QWidget *fullScreenWindow() const { return m_fullScreenWindow; }
    bool isDriveSelectionShown() const { return m_showDriveSelection; }
    const Page1RightLayout &rightLayout() const { return m_right; }
    // The menu's commands, as the bus delivers them.
    void handleAddLibraryCommand();
    void handleQuickScanCommand();
    void handleOpenMediaManagementCommand();
    // The drive selection is closed by its sheet.
    void closeDriveSelection() { m_showDriveSelection = false; }
    void presentFullScreenPreview(const std::optional<FCPMediaFile> &file, std::function<void()> onDismiss);

signals:
    void manageMediaWindowOpened();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void relayout();
    void refreshMediaLists();
    void refreshFilterButtons();
    void refreshBusy();
    void refreshQuickScan();
    void syncNavigatorsIfListsChanged();
    void handleSelectedLibraryChanged();
    void handleShowAutoRelinkSheetChanged();
    void requestQuickScan();
    void startAddLibraryFlow();
    void presentQuickScanAlerts();
    Page1Ratios ratios() const;

    Page1ViewModel &m_model;
    Page1ScreenServices m_services;
    LibrarySelectorView *m_selector = nullptr;
    LibraryInfoView *m_info = nullptr;
    DraggableDivider *m_columnDivider = nullptr;
    DraggableDivider *m_leftDivider = nullptr;
    DraggableDivider *m_previewDivider = nullptr;
    DraggableDivider *m_viewerDivider = nullptr;
    DraggableDivider *m_listDivider = nullptr;
    Page1PlayerBox *m_player = nullptr;
    Page1InfoPanel *m_infoPanel = nullptr;
    QWidget *m_mediaCard = nullptr;
    QWidget *m_headerBar = nullptr;
    QWidget *m_headerLine = nullptr;
    QWidget *m_lists = nullptr;
    MediaFileListSection *m_originals = nullptr;
    MediaFileListSection *m_symlinks = nullptr;
    MediaTypeFilterButton *m_filters[3] = {};
    QAbstractButton *m_manageButton = nullptr;
    QPointer<QWidget> m_manageWindow;
    QPointer<QWidget> m_fullScreenWindow;
    Page1RightLayout m_right;
    std::optional<double> m_previewMediaAspect;
    bool m_showDriveSelection = false;
    std::optional<QString> m_lastLibraryPath;
    QString m_originalsKey;
    QString m_symlinksKey;
    QList<QMetaObject::Connection> m_commands;
    bool m_presentingQuickScanAlert = false;
};

} // namespace rc
