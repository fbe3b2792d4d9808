// The selected folder as a registry target, the tree expansion commands, and
// the arrow keys of the folder list and of the library-match pane.
#include "pages/mediafolders/Page2ViewModel.h"

#include "core/PathContainment.h"
#include "repositories/DefaultMediaFolderRepository.h"
#include "repositories/MediaFoldersService.h"

namespace rc {

namespace {

const MediaFolder *folderWithId(const QList<MediaFolder> &folders, const QUuid &id)
{
    for (const MediaFolder &folder : folders)
        if (folder.id == id)
            return &folder;
    return nullptr;
}

const MediaFolder *rootAt(const QList<MediaFolder> &folders, const QString &url)
{
    for (const MediaFolder &folder : folders)
        if (folder.resolvedURL == url)
            return &folder;
    return nullptr;
}

} // namespace

// ---- targets -----------------------------------------------------------------------------------

std::optional<SelectedFolderTarget> Page2ViewModel::selectedFolderTarget() const
{
    if (m_selection.selectedFileURL() || !m_selection.selectedFolderURL())
        return std::nullopt;
    return m_registered.folderTarget(*m_selection.selectedFolderURL());
}

bool Page2ViewModel::isSelectedFolderTreeExpanded() const
{
    const std::optional<SelectedFolderTarget> target = selectedFolderTarget();
    if (!target)
        return false;
    if (const auto *root = std::get_if<SelectedFolderTarget::Root>(&target->target))
        return registry().isFolderTreeExpanded(root->rootId);
    const auto &sub = std::get<SelectedFolderTarget::Subfolder>(target->target);
    return registry().isSubfolderTreeExpanded(sub.folderId, sub.path);
}

bool Page2ViewModel::isSelectedFolderExpanded() const
{
    const std::optional<SelectedFolderTarget> target = selectedFolderTarget();
    if (!target)
        return false;
    if (const auto *root = std::get_if<SelectedFolderTarget::Root>(&target->target))
        return registry().expandedFolderIDs().contains(root->rootId);
    return registry().expandedSubfolderPaths().contains(std::get<SelectedFolderTarget::Subfolder>(target->target).path);
}

void Page2ViewModel::toggleRootFolderTree(const QUuid &folderId)
{
    const MediaFolder *folder = folderWithId(m_registered.folders(), folderId);
    if (!folder || !folder->isFullyLoaded)
        return;
    registry().setFolderTreeExpanded(folderId, !registry().expandedFolderIDs().contains(folderId));
    m_stateSync.requestLocalObjectWillChange();
    m_rows.rebuildFlatDisplayItems();
}

void Page2ViewModel::setTreeExpanded(const QString &url, bool expanded)
{
    const std::optional<SelectedFolderTarget> target = m_registered.folderTarget(url);
    if (!target)
        return;
    if (const auto *root = std::get_if<SelectedFolderTarget::Root>(&target->target)) {
        const MediaFolder *folder = folderWithId(m_registered.folders(), root->rootId);
        if (!folder || !folder->isFullyLoaded)
            return;
        registry().setFolderTreeExpanded(root->rootId, expanded);
    } else {
        const auto &sub = std::get<SelectedFolderTarget::Subfolder>(target->target);
        registry().setSubfolderTreeExpanded(sub.folderId, sub.path, expanded);
    }
    m_stateSync.requestLocalObjectWillChange();
    m_rows.rebuildFlatDisplayItems();
}

void Page2ViewModel::toggleSubfolderExpanded(const QString &url)
{
    registry().toggleSubfolderExpanded(url);
    m_stateSync.requestLocalObjectWillChange();
    m_rows.rebuildFlatDisplayItems();
}

void Page2ViewModel::expandFocusedRow(bool wholeTree)
{
    const std::optional<QString> focused = m_rows.folderListNavigator().focusedId();
    if (!focused || m_rows.navigatorFileMap().contains(*focused))
        return;
    if (wholeTree) {
        setTreeExpanded(*focused, true);
        return;
    }
    if (m_rows.isFolderExpandedMap().value(*focused)) {
        const auto child = m_rows.firstChildURLMap().constFind(*focused);
        if (child != m_rows.firstChildURLMap().cend())
            m_rows.folderListNavigator().select(*child);
        return;
    }
    if (const MediaFolder *root = rootAt(m_registered.folders(), *focused)) {
        if (root->isFullyLoaded)
            toggleRootFolderExpanded(root->id);
        return;
    }
    toggleSubfolderExpanded(*focused);
}

void Page2ViewModel::collapseFocusedRow(bool wholeTree)
{
    const std::optional<QString> focused = m_rows.folderListNavigator().focusedId();
    if (!focused)
        return;
    auto toParent = [&] {
        const auto parent = m_rows.parentURLMap().constFind(*focused);
        if (parent != m_rows.parentURLMap().cend())
            m_rows.folderListNavigator().select(*parent);
    };
    if (m_rows.navigatorFileMap().contains(*focused)) {
        toParent();
        return;
    }
    if (wholeTree) {
        setTreeExpanded(*focused, false);
        return;
    }
    if (m_rows.isFolderExpandedMap().value(*focused)) {
        if (const MediaFolder *root = rootAt(m_registered.folders(), *focused))
            toggleRootFolderExpanded(root->id);
        else
            toggleSubfolderExpanded(*focused);
        return;
    }
    toParent();
}

// ---- routing ------------------------------------------------------------------------------------

bool Page2ViewModel::routeArrowKey(ArrowDirection direction, bool shift)
{
    const bool vertical = direction == ArrowDirection::up || direction == ArrowDirection::down;
    if (m_matches.activeSection() == Page2Section::libraryMatches) {
        if (vertical) {
            if (shift)
                m_matches.jumpLibraryGroup(direction);
            else
                m_matches.moveInLibraryGroup(direction);
        } else if (direction == ArrowDirection::left) {
            m_matches.leaveSection();
        }
        return true;
    }
    if (shift) {
        if (direction != ArrowDirection::right || !m_selection.selectedFolderURL() || m_matches.libraryOrder().isEmpty()
            || m_matches.libraryIdToFileIds().value(m_matches.libraryOrder().first()).isEmpty())
            return false;
        enterLibraryMatches();
        return true;
    }
    switch (direction) {
    case ArrowDirection::up:
        if (m_rows.folderListNavigator().items().isEmpty())
            return false;
        m_rows.folderListNavigator().selectPrevious();
        return true;
    case ArrowDirection::down:
        if (m_rows.folderListNavigator().items().isEmpty())
            return false;
        m_rows.folderListNavigator().selectNext();
        return true;
    case ArrowDirection::left:
        collapseFocusedRow(false);
        return true;
    case ArrowDirection::right:
        expandFocusedRow(false);
        return true;
    }
    return false;
}

void Page2ViewModel::enterLibraryMatches()
{
    const QUuid library = m_matches.libraryOrder().first();
    const QUuid firstFile = m_matches.libraryIdToFileIds().value(library).first();
    m_matches.setExpandedLibraryId(library);
    m_matches.analysisNavigator().select(firstFile);
    m_matches.setActiveSection(Page2Section::libraryMatches);
    const auto it = m_matches.matchedFileMap().constFind(firstFile);
    if (it != m_matches.matchedFileMap().cend())
        m_files.selectMatchedFile(*it);
}

void Page2ViewModel::onFolderRowImmediateSelect(const QString &url)
{
    if (m_rows.navigatorFileMap().contains(url)) {
        m_selection.setSelectedFileURL(url);
        m_selection.setSelectedFolderURL(std::nullopt);
    } else {
        m_selection.setSelectedFolderURL(url);
        m_selection.setSelectedFileURL(std::nullopt);
    }
}

void Page2ViewModel::onFolderRowSettled(const QString &url)
{
    const auto it = m_rows.navigatorFileMap().constFind(url);
    if (it != m_rows.navigatorFileMap().cend()) {
        const MediaFile file = *it;
        m_selection.setSelectedMediaFile(file);
        m_selection.setCachedFCPMediaFile(Page2Files::provisionalPreview(file));
        m_files.selectFile(file);
        return;
    }
    m_selection.setSelectedMediaFile(std::nullopt);
    m_selection.setCachedFCPMediaFile(std::nullopt);
    m_analysis.selectFolder(url);
}

} // namespace rc
