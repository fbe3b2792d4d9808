#pragma once

#include "model/MediaFolder.h"
#include "pages/mediafolders/Page2Types.h"
#include "pages/mediafolders/views/Page2ViewRules.h"

#include <QMetaType>

#include <optional>

namespace rc {

class AnalysisTaskManager;
class MediaFoldersService;
class Page2ViewModel;

// What a row of the folder list draws and allows beyond its item, as the
// page model, the registry and the task manager hold it (hashed lookups
// only). The list model hands it to the delegate as a role and tells the
// view which rows' state changed; the row controller decides the clicks by
// it.
struct FolderRowState {
    // A root row: the registry's value of its folder now (the row's own
    // when the registry no longer has it), what the root rule makes of it,
    // and what the page does with it.
    std::optional<MediaFolder> folder;
    RootRowState root;
    bool isRestoring = false;
    bool isUpdating = false;
    double restoringProgress = 0;
    // Every row.
    bool isExpanded = false;
    bool isSelected = false;
    bool isMissing = false;       // a root: its folder missing while online
    bool isParentOffline = false; // a subfolder or a file
    // The page's own analysis: whether it runs and how far it got.
    bool isPageAnalyzing = false;
    double pageProgress = 0;
    // A subfolder: its entry of the registry's analysis queue.
    bool isQueuedOrAnalyzing = false;
    bool isEntryAnalyzing = false;
    qint64 filesAnalyzed = 0;
    qint64 totalFiles = 0;
    // A file: whether the folder list holds the keyboard.
    bool isSectionActive = false;

    // Subfolder and file rows show a folder button (and reveal) unless their
    // folder is offline or the file is missing.
    bool hasRevealButton(const FolderListItem &item) const;

    bool operator==(const FolderRowState &other) const;
};

// Where a row's state is read.
struct FolderRowSources {
    const Page2ViewModel &model;
    const MediaFoldersService &registry;
    const AnalysisTaskManager &tasks;
};

FolderRowState folderRowState(const FolderListItem &item, const FolderRowSources &sources);

// Whether a folder draws the same as before in a root row.
bool folderDrawsSame(const MediaFolder &a, const MediaFolder &b);

} // namespace rc

Q_DECLARE_METATYPE(rc::FolderRowState)
