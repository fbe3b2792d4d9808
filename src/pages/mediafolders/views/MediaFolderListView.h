#pragma once

#include "model/FolderAnalysisResult.h"
#include "model/MediaFile.h"
#include "model/MediaFolder.h"

#include <QListView>
#include <QPixmap>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QLabel;
class QStackedWidget;
class QToolButton;

namespace rc {

class FolderListModel;
class FolderRowController;
class FolderRowDelegate;
class RowMotion;
class Page2ViewModel;
class SectionHeaderView;
struct Page2ScreenServices;

// The list itself: one QListView over the row model with the one row
// delegate; it reports the range of rows on screen after every scroll,
// resize and change of the rows.
class FolderListView final : public QListView
{
    Q_OBJECT
public:
    explicit FolderListView(QWidget *parent = nullptr);
    std::pair<int, int> shownRows() const;
    // The motion whose changes fade the rows that leave.
    void setMotion(RowMotion *motion) { m_motion = motion; }
    // What the rows' clicks do; a left click on a row goes to it.
    void setController(FolderRowController *controller) { m_controller = controller; }
    FolderRowController *controller() const { return m_controller; }

signals:
    void shownRowsChanged(int first, int last);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

public:
    void reportShownRows();
    // The list's padding above the first row and below the last.
    void setVerticalPadding(int pixels) { setViewportMargins(0, pixels, 0, pixels); }

private:
    void scheduleReport();
    void endDeparture();
    bool m_reportPosted = false;
    RowMotion *m_motion = nullptr;
    FolderRowController *m_controller = nullptr;
    // What the rows that left showed, and where.
    QPixmap m_departed;
    int m_departedTop = 0;
};

// The left pane of page 2: the header (title, sort menu, expand all,
// collapse all, add) over the list of rows, or the restoring placeholder,
// or the empty state; the add flow; the removal procedure of a root row;
// the stored analysis of each root row read once at its first showing.
class MediaFolderListView final : public QWidget
{
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const QString &url)> selectFolder;
        std::function<void(const MediaFile &file)> selectFile;
        std::function<void(const QString &url, const FolderAnalysisResult &result)> cachedDataLoaded;
    };
    enum class Content { list, restoring, empty };

    MediaFolderListView(Page2ViewModel &model, Page2ScreenServices &services, Actions actions,
                        QWidget *parent = nullptr);
    ~MediaFolderListView() override;

    Content content() const { return m_content; }
    FolderListView *listView() const { return m_list; }
    FolderListModel *rows() const { return m_rows; }
    FolderRowDelegate *delegate() const { return m_delegate; }
    FolderRowController *controller() const { return m_controller.get(); }
    QToolButton *expandAllButton() const { return m_expandAll; }
    QToolButton *collapseAllButton() const { return m_collapseAll; }
    QToolButton *addButton() const { return m_add; }
    bool isPresentingFolderPicker() const { return m_isPresentingFolderPicker; }

    // The header controls' operations.
    void expandSelectedFolderTree();
    void collapseSelectedFolderTree();
    QCoro::Task<> presentFolderPicker();
    // A root row's removal: the alert when asked for, the pause meanwhile.
    void removeFolder(const MediaFolder &folder);

    // Re-reads the model: the content choice, the rows, the header's dims.
    void refresh();

signals:
    // The add flow ended (nothing chosen, all filtered out, or handed over).
    void folderPickerFinished();
    // A root row's stored analysis lookup ended.
    void cachedAnalysisLoadFinished(const QString &url);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setSelectedFolderTreeExpanded(bool expanded);
    void updateHeaderControls();
    void repaintRows();
    void onShownRows(int first, int last);
    QCoro::Task<> loadCachedAnalysis(QString url);
    QCoro::Task<> updateUsedPathsWhenReady(FolderAnalysisResult result);

    Page2ViewModel &m_model;
    Page2ScreenServices &m_services;
    Actions m_actions;
    SectionHeaderView *m_header = nullptr;
    QToolButton *m_expandAll = nullptr;
    QToolButton *m_collapseAll = nullptr;
    QToolButton *m_add = nullptr;
    QStackedWidget *m_stack = nullptr;
    FolderListView *m_list = nullptr;
    QWidget *m_restoring = nullptr;
    QWidget *m_empty = nullptr;
    FolderListModel *m_rows = nullptr;
    FolderRowDelegate *m_delegate = nullptr;
    std::unique_ptr<FolderRowController> m_controller;
    Content m_content = Content::empty;
    bool m_isPresentingFolderPicker = false;
    QSet<QUuid> m_loadedCachedAnalysis; // hasLoadedCachedAnalysis, per root row
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace rc
