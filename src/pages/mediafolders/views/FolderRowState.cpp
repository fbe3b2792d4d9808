#include "pages/mediafolders/views/FolderRowState.h"

#include "core/AnalysisTaskManager.h"
#include "pages/mediafolders/Page2LibraryMatches.h"
#include "pages/mediafolders/Page2Refresh.h"
#include "pages/mediafolders/Page2RegisteredFolders.h"
#include "pages/mediafolders/Page2RestoreProgress.h"
#include "pages/mediafolders/Page2Selection.h"
#include "pages/mediafolders/Page2ViewModel.h"
#include "repositories/MediaFoldersService.h"

namespace rc {

bool folderDrawsSame(const MediaFolder &a, const MediaFolder &b)
{
    return a.id == b.id && a.resolvedURL == b.resolvedURL && a.lastKnownPath == b.lastKnownPath
        && a.lastKnownVolumeName == b.lastKnownVolumeName && a.isAccessible == b.isAccessible
        && a.isOffline == b.isOffline && a.isFullyLoaded == b.isFullyLoaded
        && a.loadingProgress == b.loadingProgress && a.loadState == b.loadState
        && a.incrementalUpdateState == b.incrementalUpdateState && a.cachedVideoCount == b.cachedVideoCount
        && a.cachedAudioCount == b.cachedAudioCount && a.cachedImageCount == b.cachedImageCount;
}

bool FolderRowState::operator==(const FolderRowState &o) const
{
    const bool sameFolder = folder.has_value() == o.folder.has_value() && (!folder || folderDrawsSame(*folder, *o.folder));
    return sameFolder && root.isAnalyzingThisFolder == o.root.isAnalyzingThisFolder
        && root.canInteract == o.root.canInteract && root.canSelect == o.root.canSelect
        && root.showsProgress == o.root.showsProgress && root.isHighlighted == o.root.isHighlighted
        && root.progress == o.root.progress && isRestoring == o.isRestoring && isUpdating == o.isUpdating
        && restoringProgress == o.restoringProgress && isExpanded == o.isExpanded && isSelected == o.isSelected
        && isMissing == o.isMissing && isParentOffline == o.isParentOffline && isPageAnalyzing == o.isPageAnalyzing
        && pageProgress == o.pageProgress && isQueuedOrAnalyzing == o.isQueuedOrAnalyzing
        && isEntryAnalyzing == o.isEntryAnalyzing && filesAnalyzed == o.filesAnalyzed && totalFiles == o.totalFiles
        && isSectionActive == o.isSectionActive;
}

bool FolderRowState::hasRevealButton(const FolderListItem &item) const
{
    switch (item.kind) {
    case FolderListItem::Kind::rootFolder: return false;
    case FolderListItem::Kind::subfolder: return !isParentOffline;
    case FolderListItem::Kind::file: return item.file() && !isParentOffline && !isMissing;
    }
    return false;
}

FolderRowState folderRowState(const FolderListItem &item, const FolderRowSources &sources)
{
    const Page2ViewModel &model = sources.model;
    const Page2Selection &selection = model.selection();
    const auto &byId = model.registered().foldersById();
    FolderRowState state;
    state.isPageAnalyzing = selection.isAnalyzing() || selection.isAnalyzingFile();
    if (const auto owner = sources.tasks.ownerState(AnalysisOwner::page2); owner && owner->isAnalyzing)
        state.pageProgress = owner->progress;
    const auto parent = byId.constFind(item.parentFolderId);
    state.isParentOffline = parent != byId.cend() && parent->isOffline;

    switch (item.kind) {
    case FolderListItem::Kind::rootFolder: {
        const auto found = byId.constFind(item.folder()->id);
        state.folder = found != byId.cend() ? *found : *item.folder();
        const MediaFolder &folder = *state.folder;
        state.isRestoring = model.restoreProgress().restoringFolderIds().contains(folder.id);
        state.isUpdating = model.refresh().updatingFolderIds().contains(folder.id);
        state.restoringProgress = model.restoreProgress().restoringProgress().value(folder.id, 0.0);
        state.root = rootRowState(
            {&folder, state.isRestoring, state.isUpdating, selection.selectedFolderURL(), state.isPageAnalyzing});
        state.isExpanded = sources.registry.expandedFolderIDs().contains(folder.id) && !state.isRestoring;
        state.isMissing =
            folder.resolvedURL && selection.missingPaths().contains(*folder.resolvedURL) && !folder.isOffline;
        break;
    }
    case FolderListItem::Kind::subfolder: {
        const QString &path = item.subfolder()->url;
        state.isSelected = selection.selectedFolderURL() && *selection.selectedFolderURL() == path;
        const auto &entries = sources.registry.subfolderAnalysisState();
        const auto entry = entries.constFind(path);
        if (entry != entries.cend()) {
            state.isEntryAnalyzing = entry->state.kind == SubfolderAnalysisState::Kind::analyzing;
            state.isQueuedOrAnalyzing =
                state.isEntryAnalyzing || entry->state.kind == SubfolderAnalysisState::Kind::queued;
            state.filesAnalyzed = entry->filesAnalyzed;
            state.totalFiles = entry->totalFiles;
        }
        state.isExpanded = sources.registry.expandedSubfolderPaths().contains(path);
        state.isMissing = selection.missingPaths().contains(path);
        break;
    }
    case FolderListItem::Kind::file: {
        const QString &url = item.file()->url;
        state.isSelected = selection.selectedFileURL() && *selection.selectedFileURL() == url;
        state.isMissing = selection.missingPaths().contains(url);
        state.isSectionActive = model.libraryMatches().activeSection() == Page2Section::folderList;
        break;
    }
    }
    return state;
}

} // namespace rc
