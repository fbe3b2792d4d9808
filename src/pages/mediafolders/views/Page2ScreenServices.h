#pragma once

#include "model/FCPMediaFile.h"
#include "model/FolderAnalysisResult.h"
#include "preview/PreviewServices.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace rc {

class AnalysisTaskManager;
class AppPreferences;
class FileIcons;
class Clock;
class FileSizeLoadCoordinator;
class FileUsageService;
class FolderAnalysisStorageManager;
class GlobalFileMetadataCache;
class MediaPlayback;
class MediaFoldersService;
class VolumeEventService;

// The removal alert of a root folder row: Remove or Cancel, and the
// don't-ask-again box. A seam so that tests answer it without a dialog.
class FolderRemovalAlert
{
public:
    struct Answer {
        bool remove = false;
        bool dontAskAgain = false;
    };
    virtual ~FolderRemovalAlert() = default;
    // Asks over `parent`'s window and hands the answer on once given.
    virtual void ask(QWidget *parent, std::function<void(Answer)> answered) = 0;

    // An alert with the box as its check box and Cancel as its escape.
    static FolderRemovalAlert &standard();
};

// The inline player and metadata panel beside it, and the full-screen
// viewer. One factory, so that tests put a light stand-in in place of the
// preview library's views.
class Page2PreviewArea
{
public:
    virtual ~Page2PreviewArea() = default;
    virtual QWidget *player() = 0;
    virtual QWidget *infoPanel() = 0;
    virtual void setSelectedFile(const std::optional<FCPMediaFile> &file) = 0;
    virtual void setInfoWidth(double width) = 0;
    // The page's playback and full-screen flags as they flip.
    virtual void togglePlayback() {}
    virtual void requestFullScreen() {}
    // The player's full-screen request: its playback (none: the viewer
    // opens the file itself), the file it shows (none: nothing to show) and
    // an action to run once the viewer has closed.
    std::function<void(std::shared_ptr<MediaPlayback> player, std::optional<FCPMediaFile> file,
                       std::function<void()> onClosed)>
        onRequestFullScreen;
    // Width over height of the shown media, none when unknown.
    std::function<void(std::optional<double> aspect)> onMediaAspectChanged;
};

struct Page2PreviewFactory {
    std::function<std::unique_ptr<Page2PreviewArea>(QWidget *parent)> makeArea;
    // The viewer's content for a panel, continuing with the inline player's
    // playback when given: `onClose` gets the file shown last.
    std::function<QWidget *(FCPMediaFile initialFile, QList<FCPMediaFile> allFiles,
                            std::shared_ptr<MediaPlayback> initialPlayer,
                            std::function<void(FCPMediaFile shown)> onClose)>
        makeFullScreenViewer;
    // The preview library's VideoPlayerBox, MediaInfoPanel and
    // FullScreenMediaView on `services`; the viewer holds the registry's
    // publications through `setHighPriorityUIInteraction` while on screen
    // (empty: not).
    static Page2PreviewFactory standard(PreviewServices services = {},
                                        std::function<void(bool)> setHighPriorityUIInteraction = {});
};

// What page 2's views reach besides the page model: the registry's
// expansion and analysis state, the task manager's progress, the
// preferences, the stored analyses, the usage marks, the volume events, the
// size loader and the platform's panels. Every member lives at least as
// long as the screen.
struct Page2ScreenServices {
    AppPreferences &preferences;
    AnalysisTaskManager &tasks;
    MediaFoldersService &registry;
    FolderAnalysisStorageManager &analyses;
    FileUsageService &usage;
    Clock &clock;
    FileSizeLoadCoordinator &sizes;
    FileIcons &icons; // every file and library icon of the page
    GlobalFileMetadataCache *metadataCache = nullptr; // null: sizes are not written back
    VolumeEventService *volumes = nullptr;            // null: no volume events
    // The registry's start-up flags (didBootstrapLoad and
    // didLoadFoldersStorage both set); empty: loaded.
    std::function<bool()> isRegistryLoaded;
    // A folder waits while its removal is being confirmed; empty: nothing.
    std::function<void(QUuid folderId, QString reason)> addPauseReason;
    std::function<void(QUuid folderId)> withdrawPause;
    FolderRemovalAlert *removalAlert = nullptr; // null: the standard alert
    // The open panel and the iCloud check of the add flow; empty: the kit's
    // pickFolders and the library's warning.
    std::function<QCoro::Task<std::optional<QStringList>>(QString message)> pickFolders;
    std::function<QCoro::Task<QStringList>(QStringList folders)> filterICloudFolders;
    // The Option key at this moment; empty: Alt of the application's
    // current modifiers.
    std::function<bool()> isOptionHeld;
    // Shows the paths selected in the file manager, which reports its own
    // failures; empty: nothing is revealed.
    std::function<void(const QStringList &paths)> reveal;
    Page2PreviewFactory preview = Page2PreviewFactory::standard();
};

// Alt as the application reads it now (the Option key of the Mac's design).
bool isOptionKeyHeld(const Page2ScreenServices &services);

} // namespace rc
