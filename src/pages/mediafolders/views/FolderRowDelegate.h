#pragma once

#include "model/MediaFile.h"
#include "model/MediaFolder.h"
#include "pages/mediafolders/Page2Types.h"
#include "ui/RowMotion.h"

#include <QHash>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QAbstractItemView;

namespace rc {

class Clock;
class FolderListModel;
class Page2ViewModel;
struct Page2ScreenServices;

// The small controls of a row, where they lie in the row's rectangle (the
// painting and the hit test share them).
struct FolderRowControls {
    QRectF chevron;
    QRectF refresh; // root rows
    QRectF remove;  // root rows
    QRectF reveal;  // subfolder rows online, file rows online and present
};

inline constexpr double kFolderListRowSpacing = 2;
inline constexpr double kFolderListPadding = 12;

// The heights at a scale: the root header, a subfolder, a file (the row
// spacing included).
double rootRowHeight(double scale);
double subfolderRowHeight(double scale);
double fileRowHeight(double scale);

// The one delegate of the folder list: paints the root, subfolder and file
// rows from the row list and from what the page model, the registry and the
// task manager hold at paint time (hashed lookups only), and runs the rows'
// clicks and their small controls' clicks and tooltips.
class FolderRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const QString &url)> selectFolder;
        std::function<void(const MediaFile &file)> selectFile;
        // The removal procedure of a root row (alert, pause, removal).
        std::function<void(const MediaFolder &folder)> removeFolder;
    };

    FolderRowDelegate(Page2ViewModel &model, Page2ScreenServices &services, FolderListModel &rows, Actions actions,
                      QObject *parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    FolderRowControls controls(const FolderListItem &item, const QRectF &rect, double scale) const;
    // What a click at `point` does in the row, run now.
    void click(const FolderListItem &item, const QRectF &rect, const QPointF &point, double scale);
    // Whether a click at `point` would act now, rather than be refused (the
    // folder loading, updating, restoring or being analysed).
    bool acceptsClick(const FolderListItem &item, const QRectF &rect, const QPointF &point, double scale) const;
    // The tooltip's text key at `point`, empty where there is none.
    QString tooltipKey(const FolderListItem &item, const QRectF &rect, const QPointF &point, double scale) const;

    // What the row's parts do, shared by the clicks and the accessibility
    // actions; each refuses what the click would refuse.
    void activateRow(const FolderListItem &item);
    void toggleRow(const FolderListItem &item);
    void refreshRow(const FolderListItem &item);
    void removeRow(const FolderListItem &item);
    void revealRow(const FolderListItem &item);
    // Subfolder and file rows show a folder button (and reveal) unless their
    // folder is offline or the file is missing.
    bool hasRevealButton(const FolderListItem &item) const;
    // The text an accessibility client reads for the row: the path shown
    // for a root folder, the name for the others.
    QString rowLabel(const FolderListItem &item) const;
    bool isExpanded(const FolderListItem &item) const;

    RowMotion &motion() const { return *m_motion; }

private:
    enum class Part { chevron, refresh, remove, reveal, row };
    Part partAt(const FolderListItem &item, const QRectF &rect, const QPointF &point, double scale) const;
    bool canActivate(const FolderListItem &item) const;
    bool canToggle(const FolderListItem &item) const;
    bool canRefresh(const FolderListItem &item) const;
    bool canRemove(const FolderListItem &item) const;
    bool canReveal(const FolderListItem &item) const;
    void paintRoot(QPainter &p, const QRectF &rect, const FolderListItem &item, double scale) const;
    void paintSubfolder(QPainter &p, const QRectF &rect, const FolderListItem &item, double scale) const;
    void paintFile(QPainter &p, const QRectF &rect, const FolderListItem &item, double scale) const;
    const MediaFolder &currentFolder(const FolderListItem &item) const;
    bool isParentOffline(const FolderListItem &item) const;
    double pageProgress() const;
    bool isPageAnalyzing() const;

    Page2ViewModel &m_model;
    Page2ScreenServices &m_services;
    FolderListModel &m_rows;
    Actions m_actions;
    // The view that paints with this delegate, learnt at paint time.
    mutable QPointer<QAbstractItemView> m_view;
    std::unique_ptr<RowMotion> m_motion;
};

} // namespace rc
