#pragma once

#include "pages/management/views/AssignedFilesListContent.h"
#include "pages/management/views/AssignedFilesModel.h"
#include "pages/management/views/ClearListButton.h"
#include "pages/management/views/Page3DropActionsSource.h"
#include "ui/FileManagerRequests.h"

#include <QListView>
#include <QUuid>
#include <QWidget>

class QDragEnterEvent;
class QDragLeaveEvent;
class QDropEvent;
class QLabel;
class QPaintEvent;
class QToolButton;

namespace rc {

class CapsuleView;
class Page3DropActions;
class Page3ViewModel;

namespace page3 {

class DestinationFolderSection : public QWidget
{
    Q_OBJECT
public:
    DestinationFolderSection(Page3ViewModel &model, QUuid destinationId, FileManagerRequests files,
                             DropActionsSource actions, QWidget *parent = nullptr);
    QUuid destinationId() const { return m_destinationId; }
    bool isDropHighlighted() const { return m_dropHighlight; }
    void refresh();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Page3ViewModel &m_model;
    FileManagerRequests m_fileManager;
    QUuid m_destinationId;
    DropActionsSource m_actions;
    QToolButton *m_expand;
    QLabel *m_path;
    // Deleted, or on a drive away; hidden while the folder is usable.
    CapsuleView *m_volumeBadge;
    QLabel *m_count;
    QToolButton *m_start;
    QToolButton *m_remove;
    ClearListButton *m_clear;
    AssignedFilesListContent *m_list;
    AssignedFilesModel *m_files;
    QLabel *m_empty;
    bool m_dropHighlight = false;
};

} // namespace page3
} // namespace rc
