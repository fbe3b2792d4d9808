#include "pages/mediafolders/views/FolderRowController.h"

#include "core/Localizable.h"
#include "model/VolumeNames.h"
#include "pages/mediafolders/Page2Refresh.h"
#include "pages/mediafolders/Page2Rows.h"
#include "pages/mediafolders/Page2StateSync.h"
#include "pages/mediafolders/Page2TreeExpansion.h"
#include "pages/mediafolders/views/FolderListAccessibility.h"
#include "pages/mediafolders/Page2ViewModel.h"
#include "pages/mediafolders/views/Page2ScreenServices.h"
#include "repositories/MediaFoldersService.h"
#include "ui/RowMotion.h"

namespace rc {

FolderRowController::FolderRowController(Page2ViewModel &model, Page2ScreenServices &services, RowMotion &motion,
                                         Actions actions)
    : m_model(model), m_services(services), m_motion(motion), m_actions(std::move(actions))
{
}

FolderRowState FolderRowController::stateOf(const FolderListItem &item) const
{
    return folderRowState(item, {m_model, m_services.registry, m_services.tasks});
}

FolderRowControls FolderRowController::controls(const FolderListItem &item, const QRectF &cell, double scale) const
{
    return folderRowControls(item, stateOf(item), cell, scale);
}

void FolderRowController::click(const FolderListItem &item, const QRectF &cell, const QPointF &point, double scale)
{
    switch (folderRowPartAt(item, stateOf(item), cell, point, scale)) {
    case FolderRowPart::chevron: toggleRow(item); return;
    case FolderRowPart::refresh: refreshRow(item); return;
    case FolderRowPart::remove: removeRow(item); return;
    case FolderRowPart::reveal: revealRow(item); return;
    case FolderRowPart::row: activateRow(item); return;
    }
}

bool FolderRowController::acceptsClick(const FolderListItem &item, const QRectF &cell, const QPointF &point,
                                       double scale) const
{
    const FolderRowState state = stateOf(item);
    switch (folderRowPartAt(item, state, cell, point, scale)) {
    case FolderRowPart::chevron: return canToggle(item, state);
    case FolderRowPart::refresh: return canRefresh(item, state);
    case FolderRowPart::remove: return canRemove(item, state);
    case FolderRowPart::reveal: return canReveal(item, state);
    case FolderRowPart::row: return canActivate(item, state);
    }
    return false;
}

bool FolderRowController::canActivate(const FolderListItem &item, const FolderRowState &state) const
{
    switch (item.kind) {
    case FolderListItem::Kind::rootFolder:
        if (state.isUpdating)
            return false; // the whole row is deaf while the folder updates
        return state.root.canSelect && state.folder->resolvedURL && m_actions.selectFolder;
    case FolderListItem::Kind::subfolder:
        return !((state.isPageAnalyzing && state.isSelected) || state.isQueuedOrAnalyzing) && m_actions.selectFolder;
    case FolderListItem::Kind::file: return bool(m_actions.selectFile);
    }
    return false;
}

void FolderRowController::activateRow(const FolderListItem &item)
{
    const FolderRowState state = stateOf(item);
    if (!canActivate(item, state))
        return;
    switch (item.kind) {
    case FolderListItem::Kind::rootFolder: {
        // A copy: the selection may rebuild the folders under us.
        const QString url = *state.folder->resolvedURL;
        m_actions.selectFolder(url);
        return;
    }
    case FolderListItem::Kind::subfolder: m_actions.selectFolder(item.subfolder()->url); return;
    case FolderListItem::Kind::file: m_actions.selectFile(*item.file()); return;
    }
}

bool FolderRowController::canToggle(const FolderListItem &item, const FolderRowState &state) const
{
    switch (item.kind) {
    case FolderListItem::Kind::rootFolder:
        return !state.isUpdating && state.folder->isFullyLoaded && !state.isRestoring;
    case FolderListItem::Kind::subfolder: return !state.isQueuedOrAnalyzing;
    case FolderListItem::Kind::file: return false;
    }
    return false;
}

void FolderRowController::toggleRow(const FolderListItem &item)
{
    const FolderRowState state = stateOf(item);
    if (!canToggle(item, state))
        return;
    switch (item.kind) {
    case FolderListItem::Kind::rootFolder: {
        const QUuid id = state.folder->id;
        const RowMotion::Change change(m_motion, RowMotion::kRootTurnMs);
        if (isOptionKeyHeld(m_services))
            m_model.expansion().toggleRootFolderTree(id);
        else
            m_model.expansion().toggleRootFolderExpanded(id);
        return;
    }
    case FolderListItem::Kind::subfolder: {
        const MediaSubfolder &sub = *item.subfolder();
        const RowMotion::Change change(m_motion, RowMotion::kSubfolderTurnMs);
        if (isOptionKeyHeld(m_services)) {
            m_services.registry.setSubfolderTreeExpanded(item.parentFolderId, sub.url, !state.isExpanded);
            m_model.stateSync().requestLocalObjectWillChange();
            m_model.rows().rebuildFlatDisplayItems();
        } else {
            m_model.expansion().toggleSubfolderExpanded(sub.url);
        }
        return;
    }
    case FolderListItem::Kind::file: return;
    }
}

bool FolderRowController::canRefresh(const FolderListItem &item, const FolderRowState &state) const
{
    return item.kind == FolderListItem::Kind::rootFolder && !state.isUpdating && state.root.canInteract;
}

void FolderRowController::refreshRow(const FolderListItem &item)
{
    const FolderRowState state = stateOf(item);
    if (canRefresh(item, state))
        m_model.refresh().refreshFolder(state.folder->id);
}

bool FolderRowController::canRemove(const FolderListItem &item, const FolderRowState &state) const
{
    return item.kind == FolderListItem::Kind::rootFolder && !state.isUpdating && m_actions.removeFolder;
}

void FolderRowController::removeRow(const FolderListItem &item)
{
    const FolderRowState state = stateOf(item);
    if (!canRemove(item, state))
        return;
    const MediaFolder folder = *state.folder;
    m_actions.removeFolder(folder);
}

bool FolderRowController::canReveal(const FolderListItem &item, const FolderRowState &state) const
{
    return state.hasRevealButton(item) && m_services.reveal;
}

void FolderRowController::revealRow(const FolderListItem &item)
{
    if (canReveal(item, stateOf(item)))
        m_services.reveal({item.kind == FolderListItem::Kind::subfolder ? item.subfolder()->url : item.file()->url});
}

QString FolderRowController::rowLabel(const FolderListItem &item) const
{
    switch (item.kind) {
    case FolderListItem::Kind::rootFolder: return volumePrefixedDisplayPath(stateOf(item).folder->displayPath());
    case FolderListItem::Kind::subfolder: return item.subfolder()->name;
    case FolderListItem::Kind::file: return item.file()->name;
    }
    return {};
}

bool FolderRowController::isExpanded(const FolderListItem &item) const
{
    return item.kind != FolderListItem::Kind::file && stateOf(item).isExpanded;
}

QList<FolderRowController::NamedAction> FolderRowController::rowActions(const FolderListItem &item) const
{
    const FolderRowState state = stateOf(item);
    QList<NamedAction> actions;
    if (item.kind != FolderListItem::Kind::file)
        actions.append({&FolderRowController::toggleRow,
                        localized(state.isExpanded ? QStringLiteral("disclosure_collapse")
                                                   : QStringLiteral("disclosure_expand")),
                        canToggle(item, state)});
    if (item.kind == FolderListItem::Kind::rootFolder) {
        actions.append({&FolderRowController::refreshRow, refreshActionName(), canRefresh(item, state)});
        actions.append({&FolderRowController::removeRow, removeFolderActionName(), canRemove(item, state)});
    } else if (state.hasRevealButton(item)) {
        actions.append({&FolderRowController::revealRow, openInFinderActionName(), canReveal(item, state)});
    }
    return actions;
}

} // namespace rc
