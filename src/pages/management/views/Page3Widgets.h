#pragma once

#include "model/TransferResultData.h"
#include "pages/management/views/Page3MediaListModel.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QUuid>
#include <QDialog>
#include <QListView>
#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QToolButton;
class QVBoxLayout;
class QStackedWidget;

namespace rc {

class Clock;
class MonitoredFoldersManager;
class Page3DropActions;
class Page3ViewModel;
class TransferActivityState;

namespace page3 {

class Page3ConflictResolutionView;

using DropActionsSource = std::function<Page3DropActions &()>;

// Tells its callback the watched widget's width on every resize.
class WidthWatcher : public QObject
{
public:
    WidthWatcher(QWidget *watched, std::function<void(int)> onWidth);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void(int)> m_onWidth;
};

// The known libraries of the monitored folders; a click selects one.
class LibraryListView : public QListView
{
    Q_OBJECT
public:
    LibraryListView(Page3ViewModel &model, MonitoredFoldersManager *folders, QWidget *parent = nullptr);
    void refresh();

private:
    Page3ViewModel &m_model;
    MonitoredFoldersManager *m_folders;
    QAbstractListModel *m_rows;
};

// The media list: headers and file rows painted by one delegate, dragged as
// id text, and a drop target that takes ids back out of the current mode.
class MediaListView : public QListView
{
    Q_OBJECT
public:
    MediaListView(Page3ViewModel &model, DropActionsSource actions, QWidget *parent = nullptr);
    MediaListModel &rows() const { return *m_rows; }
    bool isDropHighlighted() const { return m_dropHighlight; }
    // A new snapshot or mode: every row compared by id.
    void republish();
    // A change of the per-file sets: only the files that entered or left one.
    void refreshChangedFiles();

protected:
    void startDrag(Qt::DropActions supported) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Page3ViewModel &m_model;
    DropActionsSource m_actions;
    MediaListModel *m_rows;
    QPersistentModelIndex m_pressed;
    QPoint m_pressAt;
    // The sets the rows were last built from.
    struct FileSets {
        QSet<QUuid> selected, assigned, unreachable, unmounted, missing;
    };
    FileSets m_shown;
    FileSets currentSets() const;
    bool m_dropHighlight = false;
};

// Filter bar, media list and the placeholders of the lower left.
class MediaPanel : public QWidget
{
    Q_OBJECT
public:
    MediaPanel(Page3ViewModel &model, DropActionsSource actions, QWidget *parent = nullptr);

private:
    void refresh();
    Page3ViewModel &m_model;
    QStackedWidget *m_stack;
    QLabel *m_busyText;
    QList<QToolButton *> m_filterButtons;
    MediaListView *m_list;
    QLabel *m_emptyText;
};

class DestinationModeTabBar : public QWidget
{
    Q_OBJECT
public:
    explicit DestinationModeTabBar(Page3ViewModel &model, QWidget *parent = nullptr);

private:
    void refresh();
    Page3ViewModel &m_model;
    QList<QToolButton *> m_tabs;
};

// The drawn picture of a destination mode: a library, two folders, arrows.
class ModeGlyph : public QWidget
{
public:
    ModeGlyph(int mode, double glyphSize, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_mode;
    double m_glyphSize;
};

// One line of the running transfer: bar, percentage, remaining time that
// counts down once a second on the page's clock, cancel.
class TransferProgressHeaderView : public QWidget
{
    Q_OBJECT
public:
    TransferProgressHeaderView(TransferActivityState &activity, Clock &clock, std::function<void()> onCancel,
                               QWidget *parent = nullptr);
    QString remainingText() const;
    bool isWide() const { return m_wide; }
    void tick(); // the once-a-second repaint of the remaining time

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void chooseLayout();
    TransferActivityState &m_activity;
    Clock &m_clock;
    QProgressBar *m_bar;
    QLabel *m_percent;
    QLabel *m_separator;
    QLabel *m_remaining;
    QToolButton *m_cancel;
    bool m_wide = true;
};

// The assigned files of one card: status from the live updates first.
class AssignedFilesModel : public QAbstractListModel
{
    Q_OBJECT
public:
    AssignedFilesModel(Page3ViewModel &model, QUuid destinationId, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void reload();
    void applyStatusUpdates();

private:
    Page3ViewModel &m_model;
    QUuid m_destinationId;
    QList<QUuid> m_ids;
    QList<QString> m_names;
    QHash<QUuid, int> m_rowOf;
    QHash<QUuid, QString> m_statusShown;
};

class DestinationFolderSection : public QWidget
{
    Q_OBJECT
public:
    DestinationFolderSection(Page3ViewModel &model, QUuid destinationId, DropActionsSource actions,
                             QWidget *parent = nullptr);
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
    QUuid m_destinationId;
    DropActionsSource m_actions;
    QLabel *m_path;
    QLabel *m_count;
    QToolButton *m_start;
    QToolButton *m_remove;
    QToolButton *m_clear;
    QListView *m_list;
    AssignedFilesModel *m_files;
    bool m_dropHighlight = false;
};

class TransferModePanel : public QWidget
{
    Q_OBJECT
public:
    TransferModePanel(Page3ViewModel &model, DropActionsSource actions, QWidget *parent = nullptr);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void rebuildCards();
    void refreshOptions();
    Page3ViewModel &m_model;
    DropActionsSource m_actions;
    QList<QToolButton *> m_options;
    QToolButton *m_add;
    QVBoxLayout *m_cards;
    QStackedWidget *m_stack;
    QList<DestinationFolderSection *> m_sections;
};

// The overview or the panel of the chosen mode, and the page's alerts and
// sheets that belong to no panel.
class DestinationPanelHost : public QWidget
{
    Q_OBJECT
public:
    DestinationPanelHost(Page3ViewModel &model, DropActionsSource actions, QWidget *parent = nullptr);

private:
    void showMode();
    void presentError();
    void presentResult();
    void presentConflicts();
    Page3ViewModel &m_model;
    QStackedWidget *m_stack;
    QPointer<QDialog> m_resultSheet;
    QPointer<Page3ConflictResolutionView> m_conflictSheet;
};

// The sheet that closes a run: route, summary, file lists, reveal, close.
class TransferResultSheet : public QDialog
{
    Q_OBJECT
public:
    TransferResultSheet(const TransferResultData &data, std::function<bool()> isReanalyzing, QWidget *parent);
};

} // namespace page3
} // namespace rc
