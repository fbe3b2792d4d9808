#include "pages/mediafolders/Page2TreeExpansion.h"

#include "pages/mediafolders/Page2RegisteredFolders.h"
#include "pages/mediafolders/Page2Rows.h"
#include "pages/mediafolders/Page2Selection.h"
#include "pages/mediafolders/Page2StateSync.h"
#include "repositories/MediaFoldersService.h"

#include <algorithm>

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

Page2TreeExpansion::Page2TreeExpansion(MediaFoldersService &registry, Page2RegisteredFolders &registered,
                                       Page2Rows &rows, Page2Selection &selection, Page2StateSync &stateSync,
                                       QObject *parent)
    : QObject(parent)
    , m_registry(registry)
    , m_registered(registered)
    , m_rows(rows)
    , m_selection(selection)
    , m_stateSync(stateSync)
{
}

void Page2TreeExpansion::rebuildAfterExpansion()
{
    m_stateSync.requestLocalObjectWillChange();
    m_rows.rebuildFlatDisplayItems();
}

std::optional<SelectedFolderTarget> Page2TreeExpansion::selectedFolderTarget() const
{
    if (m_selection.selectedFileURL() || !m_selection.selectedFolderURL())
        return std::nullopt;
    return m_registered.folderTarget(*m_selection.selectedFolderURL());
}

bool Page2TreeExpansion::isSelectedFolderTreeExpanded() const
{
    const std::optional<SelectedFolderTarget> target = selectedFolderTarget();
    if (!target)
        return false;
    if (const auto *root = std::get_if<SelectedFolderTarget::Root>(&target->target))
        return m_registry.isFolderTreeExpanded(root->rootId);
    const auto &sub = std::get<SelectedFolderTarget::Subfolder>(target->target);
    return m_registry.isSubfolderTreeExpanded(sub.folderId, sub.path);
}

bool Page2TreeExpansion::isSelectedFolderExpanded() const
{
    const std::optional<SelectedFolderTarget> target = selectedFolderTarget();
    if (!target)
        return false;
    if (const auto *root = std::get_if<SelectedFolderTarget::Root>(&target->target))
        return m_registry.expandedFolderIDs().contains(root->rootId);
    const auto &sub = std::get<SelectedFolderTarget::Subfolder>(target->target);
    return m_registry.expandedSubfolderPaths().contains(sub.path);
}

void Page2TreeExpansion::toggleRootFolderTree(const QUuid &folderId)
{
    const MediaFolder *folder = folderWithId(m_registered.folders(), folderId);
    if (!folder || !folder->isFullyLoaded)
        return;
    m_registry.setFolderTreeExpanded(folderId, !m_registry.expandedFolderIDs().contains(folderId));
    rebuildAfterExpansion();
}

void Page2TreeExpansion::setTreeExpanded(const QString &url, bool expanded)
{
    const std::optional<SelectedFolderTarget> target = m_registered.folderTarget(url);
    if (!target)
        return;
    if (const auto *root = std::get_if<SelectedFolderTarget::Root>(&target->target)) {
        const MediaFolder *folder = folderWithId(m_registered.folders(), root->rootId);
        if (!folder || !folder->isFullyLoaded)
            return;
        m_registry.setFolderTreeExpanded(root->rootId, expanded);
    } else {
        const auto &sub = std::get<SelectedFolderTarget::Subfolder>(target->target);
        m_registry.setSubfolderTreeExpanded(sub.folderId, sub.path, expanded);
    }
    rebuildAfterExpansion();
}

void Page2TreeExpansion::toggleSubfolderExpanded(const QString &url)
{
    m_registry.toggleSubfolderExpanded(url);
    rebuildAfterExpansion();
}

void Page2TreeExpansion::expandFocusedRow(bool wholeTree)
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

void Page2TreeExpansion::collapseFocusedRow(bool wholeTree)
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

void Page2TreeExpansion::toggleRootFolderExpanded(const QUuid &folderId)
{
    const auto it = std::find_if(m_registered.folders().cbegin(), m_registered.folders().cend(),
                                 [&](const MediaFolder &folder) { return folder.id == folderId; });
    if (it == m_registered.folders().cend() || !it->isFullyLoaded)
        return;
    m_registry.toggleFolderExpanded(folderId);
    rebuildAfterExpansion();
}

} // namespace rc
