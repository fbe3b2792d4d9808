#pragma once

#include "pages/libraries/Page1FolderLibraries.h"
#include "pages/libraries/views/LibraryRowRules.h"
#include "pages/libraries/views/RowParts.h"
#include "ui/FileManagerRequests.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStyledItemDelegate>

#include <memory>

class QListView;

namespace rc {

class FileIcons;

class Clock;
class LibraryListModel;

// Paints a library row (the file row with its status block and buttons) or a
// folder's notice, and turns clicks into the row's actions.
class LibraryRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum Action { refresh = 0, reveal = 1, remove = 2 };
    LibraryRowDelegate(QListView *view, LibraryListModel &model, Clock &clock, FileIcons &icons,
                       FileManagerRequests files);
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    // A click on a row's body or one of its buttons.
    void clickRow(const QString &url);
    void runAction(const QString &url, int action);
    // The actions a row's buttons offer, in their order, with the names a
    // screen reader and the row's menu give them; none for a notice.
    struct NamedAction {
        int action = -1;
        QString name;
        bool enabled = true;
    };
    QList<NamedAction> rowActions(const QString &url) const;
    int launchBounceToken(const QString &url) const;

private:
    QList<RowPart> partsOf(const LibraryRowInputs &row) const;
    QPointer<QListView> m_view;
    LibraryListModel &m_model;
    Clock &m_clock;
    FileIcons &m_icons;
    FileManagerRequests m_files;
    // Click state lives with the row's identity.
    mutable QHash<QString, std::shared_ptr<LibraryClickTracker>> m_clicks;
};

} // namespace rc
