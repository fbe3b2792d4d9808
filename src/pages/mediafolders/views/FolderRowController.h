#pragma once

#include "model/MediaFile.h"
#include "model/MediaFolder.h"
#include "pages/mediafolders/views/FolderRowGeometry.h"
#include "pages/mediafolders/views/FolderRowState.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>

namespace rc {

class FolderListModel;
class Page2ViewModel;
class RowMotion;
struct Page2ScreenServices;

// What the folder list's rows do: a click on a row or one of its small
// controls, and the same actions for the keyboard and accessibility
// clients. Each decides by the row's state as it stands at the moment of
// the click, and refuses what the row refuses (the folder loading,
// updating, restoring or being analysed). The list view hands it the
// clicks; the delegate only paints.
class FolderRowController
{
public:
    struct Actions {
        std::function<void(const QString &url)> selectFolder;
        std::function<void(const MediaFile &file)> selectFile;
        // The removal procedure of a root row (alert, pause, removal).
        std::function<void(const MediaFolder &folder)> removeFolder;
    };

    // `motion` turns the chevrons and moves the rows of an expansion.
    FolderRowController(Page2ViewModel &model, Page2ScreenServices &services, RowMotion &motion, Actions actions);

    // The row's state now, read from the page model.
    FolderRowState stateOf(const FolderListItem &item) const;
    FolderRowControls controls(const FolderListItem &item, const QRectF &cell, double scale) const;
    // What a click at `point` does in the row, run now.
    void click(const FolderListItem &item, const QRectF &cell, const QPointF &point, double scale);
    // Whether a click at `point` would act now, rather than be refused.
    bool acceptsClick(const FolderListItem &item, const QRectF &cell, const QPointF &point, double scale) const;

    // What the row's parts do, shared by the clicks and the accessibility
    // actions; each refuses what the click would refuse.
    void activateRow(const FolderListItem &item);
    void toggleRow(const FolderListItem &item);
    void refreshRow(const FolderListItem &item);
    void removeRow(const FolderListItem &item);
    void revealRow(const FolderListItem &item);
    // The text an accessibility client reads for the row: the path shown
    // for a root folder, the name for the others.
    QString rowLabel(const FolderListItem &item) const;
    bool isExpanded(const FolderListItem &item) const;
    // The row's small controls in their painted order (the chevron, then a
    // root's refresh and remove, or a reveal), under the names a screen
    // reader and the row's menu give them, each enabled where its click
    // would act now.
    struct NamedAction {
        void (FolderRowController::*run)(const FolderListItem &) = nullptr;
        QString name;
        bool enabled = true;
    };
    QList<NamedAction> rowActions(const FolderListItem &item) const;

private:
    bool canActivate(const FolderListItem &item, const FolderRowState &state) const;
    bool canToggle(const FolderListItem &item, const FolderRowState &state) const;
    bool canRefresh(const FolderListItem &item, const FolderRowState &state) const;
    bool canRemove(const FolderListItem &item, const FolderRowState &state) const;
    bool canReveal(const FolderListItem &item, const FolderRowState &state) const;

    Page2ViewModel &m_model;
    Page2ScreenServices &m_services;
    RowMotion &m_motion;
    Actions m_actions;
};

} // namespace rc
