#pragma once

#include "model/FCPMediaFile.h"
#include "pages/mediafolders/views/Page2ScreenServices.h"
#include "pages/mediafolders/views/Page2ViewRules.h"
#include "pages/mediafolders/views/UnusedFilesDeleteSheet.h"
#include "ui/FullScreenPanel.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace rc {

class Debouncer;
class DraggableDivider;
class FolderAnalysisResultView;
class MediaFolderListView;
class Page2ViewModel;

// Page 2 of the main window: the media folder list on the left, and on the
// right the preview of the selected file above the analysis of the
// selected folder or file, split by three draggable dividers. It fills its
// children from the page model and sends their callbacks back; it presents
// the deletion sheet and the full-screen viewer, and listens to volume
// events while it is in the window.
//
// The main window builds it once and keeps it in its page stack, which
// hides it at every page switch; so its appear work runs when it is first
// put into the window and its disappear work when it leaves it (or is
// destroyed there), never on show and hide.
class Page2ContentView final : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kVolumeDebounce{500};

    Page2ContentView(Page2ViewModel &model, Page2ScreenServices services, QWidget *parent = nullptr);
    ~Page2ContentView() override;

    MediaFolderListView *folderList() const { return m_list; }
    FolderAnalysisResultView *analysisPanel() const { return m_analysis; }
    Page2PreviewArea *previewArea() const { return m_preview.get(); }
    UnusedFilesDeleteSheet *deleteSheet() const { return m_sheet; }
    Page2Layout currentLayout() const { return m_layout; }
    bool hasAppeared() const { return m_appeared; }
    int appearCount() const { return m_appearCount; }

    // The full-screen request of the inline player.
    void requestFullScreen(std::shared_ptr<MediaPlayback> player, std::optional<FCPMediaFile> file,
                           std::function<void()> onClosed);

    // The volume handlers after their debounce (the last mount point).
    void handleVolumeMounted(const QString &mountPoint);
    void handleVolumeUnmounted(const QString &mountPoint);

signals:
    void volumeUnmountHandled(const QString &mountPoint);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void appear();
    void disappear();
    void layoutPanes();
    void syncAnalysisPanel();
    void showFolderRefusal(const QString &folder, const QString &reason);
    void syncPreview();
    void syncDeletionSheet();
    void presentViewer(FCPMediaFile file, QList<FCPMediaFile> allFiles, std::shared_ptr<MediaPlayback> player,
                       std::function<void()> onClosed);

    QPointer<Page2ViewModel> m_model;
    Page2ScreenServices m_services;
    MediaFolderListView *m_list = nullptr;
    QWidget *m_leftPane = nullptr;
    QWidget *m_rightPane = nullptr;
    DraggableDivider *m_pageDivider = nullptr;
    DraggableDivider *m_previewDivider = nullptr;
    DraggableDivider *m_heightDivider = nullptr;
    std::unique_ptr<Page2PreviewArea> m_preview;
    FolderAnalysisResultView *m_analysis = nullptr;
    QPointer<UnusedFilesDeleteSheet> m_sheet;
    std::optional<QUuid> m_sheetRequestId;
    QPointer<FullScreenPanel> m_fullScreen;
    std::optional<double> m_previewMediaAspect;
    Page2Layout m_layout;
    std::unique_ptr<Debouncer> m_mountDebounce;
    std::unique_ptr<Debouncer> m_unmountDebounce;
    QString m_lastMounted;
    QString m_lastUnmounted;
    QList<QMetaObject::Connection> m_volumeConnections;
    bool m_appeared = false;
    int m_appearCount = 0;
};

// The page model's answer to an unmount: a selected file or folder inside a
// registered folder that is now offline is let go, with the analysis shown.
void dropSelectionOnOfflineVolume(Page2ViewModel &model);

} // namespace rc
