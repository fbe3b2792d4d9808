#pragma once

#include "pages/management/views/Page3ScreenServices.h"

#include <QMessageBox>
#include <QPointer>
#include <QUuid>
#include <QWidget>

class QDragEnterEvent;
class QDragLeaveEvent;
class QDropEvent;
class QLabel;
class QListView;
class QPaintEvent;
class QToolButton;

namespace rc {

class ElidedLabel;
class Page3ViewModel;

namespace page3 {

class ExternalAssignedItemRow;
class ExternalItemsModel;
class TransferProgressHeaderView;

// The card of one external destination folder: expand control, path, count,
// a warning while its last run was cancelled, start / open / remove (or the
// live progress while its own move runs), and its files. Media rows dropped
// on it as page 3's id text are assigned to it.
class Page3ExternalDestinationFolderSection : public QWidget
{
    Q_OBJECT
public:
    Page3ExternalDestinationFolderSection(Page3ViewModel &model, QUuid destinationId, const Page3ScreenServices &services,
                                          QWidget *parent = nullptr);
    ~Page3ExternalDestinationFolderSection() override;
    QUuid destinationId() const { return m_destinationId; }
    void refresh();

    bool isDropTargeted() const { return m_dropTargeted; }
    bool isActive() const;
    QToolButton *expandButton() const { return m_expand; }
    QToolButton *startButton() const { return m_start; }
    QToolButton *openButton() const { return m_open; }
    QToolButton *removeButton() const { return m_remove; }
    QToolButton *clearButton() const { return m_clear; }
    QLabel *countBadge() const { return m_count; }
    QLabel *cancelledGlyph() const { return m_cancelled; }
    QLabel *emptyText() const { return m_empty; }
    QListView *itemList() const { return m_list; }
    ExternalAssignedItemRow *rowDelegate() const { return m_rows; }
    TransferProgressHeaderView *progressHeader() const { return m_progress; }
    ElidedLabel *pathLabel() const { return m_path; }
    // The remove question while it is up.
    QMessageBox *removeAlert() const { return m_removeAlert; }

    // The drop's text as the ids it names, each once, in the payload's order.
    static QList<QUuid> droppedIds(const QString &payload);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void askToRemove();
    void setDropTargeted(bool targeted);
    Page3ViewModel &m_model;
    FileManagerRequests m_files;
    QUuid m_destinationId;
    QToolButton *m_expand;
    ElidedLabel *m_path;
    QWidget *m_controls;
    TransferProgressHeaderView *m_progress;
    QLabel *m_count;
    QLabel *m_cancelled;
    QToolButton *m_start;
    QToolButton *m_open;
    QToolButton *m_remove;
    QWidget *m_body;
    QLabel *m_empty;
    QListView *m_list;
    ExternalItemsModel *m_items;
    ExternalAssignedItemRow *m_rows;
    QToolButton *m_clear;
    QPointer<QMessageBox> m_removeAlert;
    bool m_dropTargeted = false;
    bool m_expandedShown = false;
};

} // namespace page3
} // namespace rc
