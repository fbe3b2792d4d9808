#include "pages/management/views/MediaAssignMenu.h"

#include "appservices/AppPreferences.h"
#include "model/UiText.h"
#include "pages/management/Page3DestinationFolders.h"
#include "pages/management/Page3EmbedQueue.h"
#include "pages/management/Page3ExternalAssignment.h"
#include "pages/management/Page3Keyboard.h"
#include "pages/management/Page3Selection.h"
#include "pages/management/Page3ViewModel.h"
#include "pages/management/views/LibraryEmbedQueueSection.h"
#include "pages/management/views/MediaListView.h"
#include "pages/management/views/Page3DragPayload.h"
#include "pages/management/views/Page3DropRouting.h"
#include "pages/management/views/Page3MediaListModel.h"
#include "ui/RowMenu.h"

#include "core/Localizable.h"

#include <QPointer>

namespace rc::page3 {

RowMenu *installMediaAssignMenu(MediaListView &list, Page3ViewModel &model, AppPreferences &preferences,
                                DropActionsSource actions)
{
    QPointer<Page3ViewModel> guarded(&model);
    return new RowMenu(list, [guarded, &preferences, actions = std::move(actions)](const QModelIndex &index) {
        QList<RowMenuItem> items;
        const QUuid fileId = index.data(Page3MediaListModel::FileIdRole).toUuid();
        if (!guarded || fileId.isNull())
            return items;
        Page3ViewModel &page = *guarded;
        // What a drag of this row would carry: the selection it is part of,
        // or the row alone, and the links it would leave out.
        const QList<QUuid> ids = decodeDragPayload(page.selection().dragPayload(fileId));
        const QList<QUuid> leftOut = page.selection().dragLeftOut(fileId);
        const auto addTo = [](const QString &place) { return UiText::format(QStringLiteral("page3_add_to %@"), {place}); };
        switch (preferences.page3DestinationMode()) {
        case DestinationPanelMode::none:
            break;
        case DestinationPanelMode::libraryEmbed:
            items.append({.name = localized(QStringLiteral("page3_add_to_embed_queue")),
                          .enabled = LibraryEmbedQueueSection::isDropAcceptable(page) && !(ids.isEmpty() && leftOut.isEmpty()),
                          .run = [guarded, ids, leftOut] {
                              if (!guarded || !LibraryEmbedQueueSection::isDropAcceptable(*guarded))
                                  return;
                              QSet<QUuid> dropped(ids.cbegin(), ids.cend());
                              dropped.unite(QSet<QUuid>(leftOut.cbegin(), leftOut.cend()));
                              guarded->embedQueue().checkEmbedDrop(std::move(dropped)); // detached
                          }});
            break;
        case DestinationPanelMode::transfer:
            for (const TransferDestination &destination : page.destinationFolders().destinations()) {
                const QUuid id = destination.id;
                items.append({.name = addTo(destination.displayPath()),
                              .enabled = destination.isAccessible && !destination.isDeleted && !ids.isEmpty(),
                              .run = [guarded, actions, id, ids] {
                                  if (!guarded)
                                      return;
                                  // The card as it is now: it may have gone
                                  // offline while the menu was open.
                                  const TransferDestination *now = guarded->destinationFolders().destination(id);
                                  if (now)
                                      dropOnCard(actions(), {id, now->isAccessible, now->isDeleted}, ids);
                              }});
            }
            break;
        case DestinationPanelMode::externalToExternal:
            for (const Page3ExternalDestination &destination : page.destinationFolders().externalDestinations()) {
                const QUuid id = destination.id;
                items.append({.name = addTo(destination.displayPath()),
                              .enabled = !ids.isEmpty(),
                              .run = [guarded, id, ids] {
                                  if (guarded && guarded->destinationFolders().externalDestination(id))
                                      guarded->externalAssignment().assignExternalItems(ids, id);
                              }});
            }
            break;
        }
        return items;
    },
    [&list, guarded] {
        // The file the arrows are on, else the first file shown.
        const std::optional<QUuid> focused =
            guarded ? guarded->keyboard().mediaNavigator().focusedId() : std::optional<QUuid>();
        QModelIndex first;
        for (int row = 0; row < list.rows().rowCount(); ++row) {
            const QModelIndex index = list.rows().index(row);
            const QUuid id = index.data(Page3MediaListModel::FileIdRole).toUuid();
            if (id.isNull())
                continue;
            if (!focused || id == *focused)
                return index;
            if (!first.isValid())
                first = index;
        }
        return first;
    });
}

} // namespace rc::page3
