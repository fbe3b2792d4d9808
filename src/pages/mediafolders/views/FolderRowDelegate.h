#pragma once

#include "model/MediaFile.h"
#include "model/MediaFolder.h"
#include "pages/mediafolders/Page2Types.h"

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

// The one timer behind everything that moves in the folder list: the
// spinners, the stage lines' ellipses and the chevrons' turns. Painting a
// moving part notes its row; each frame repaints the rows noted since the
// last one, so the timer runs only while something moving is on screen and
// stops at the first frame that finds none. Phases are read from the clock,
// so a test steps the clock and calls tick() itself.
class RowMotion final : public QObject
{
    Q_OBJECT
public:
    static constexpr int kFrameMs = 33;
    // The chevrons' turns: 0.2 s for a root folder, 0.15 s for a subfolder.
    static constexpr qint64 kRootTurnMs = 200;
    static constexpr qint64 kSubfolderTurnMs = 150;
    // The expansion changes made from the keyboard and the header's expand
    // and collapse buttons.
    static constexpr qint64 kExpansionChangeMs = 200;
    // A row entering inside a change starts drawn this share of its height
    // above its place.
    static constexpr double kEntryLift = 0.5;

    // Where a row that entered inside an animated change is drawn now.
    struct Entry {
        double opacity = 1.0;
        double lift = 0.0; // share of the row's height above its place
    };

    // An animated change, open for as long as it lives: the rows that enter
    // meanwhile fade and slide in over its duration. The changes run
    // synchronously, so the rows they bring enter before it closes; an inner
    // change keeps the outer one's duration.
    class Change
    {
    public:
        Change(RowMotion &motion, qint64 durationMs);
        ~Change();
        Change(const Change &) = delete;
        Change &operator=(const Change &) = delete;

    private:
        RowMotion &m_motion;
    };

    RowMotion(Clock &clock, std::function<void(const QSet<QString> &rowIds)> repaint, QObject *parent = nullptr);

    // The row `rowId` draws a moving part now.
    void noteMoving(const QString &rowId);
    // Milliseconds since the motion (re)started: the spinners' and the
    // ellipses' common phase.
    qint64 elapsedMs() const;
    // The chevron's turn in degrees (0 pointing right, 90 down) for a row
    // whose expansion is `expanded` now: a change glides over `durationMs`,
    // eased in and out, unless the desktop asks for reduced motion; the
    // first sight of a row does not glide.
    double chevronAngle(const QString &rowId, bool expanded, qint64 durationMs);
    // The row `rowId` has entered: it fades and slides in when a change is
    // open and the desktop does not ask for reduced motion.
    void noteEntered(const QString &rowId);
    bool isChangeOpen() const { return m_changeDepth > 0; }
    // Whether any row may still be entering: the paint's cheap test before
    // it looks its row up.
    bool hasEntries();
    Entry entry(const QString &rowId);
    bool isRunning() const { return m_timer.isActive(); }
    // One frame.
    void tick();

private:
    struct Turn {
        bool expanded = false;
        std::optional<qint64> changedMs; // none: at rest
    };
    Clock &m_clock;
    std::function<void(const QSet<QString> &)> m_repaint;
    QTimer m_timer;
    QSet<QString> m_seen;
    qint64 m_startMs = 0;
    QHash<QString, Turn> m_turns; // folder rows only
    struct Entering {
        qint64 startMs = 0;
        qint64 durationMs = 0;
    };
    QHash<QString, Entering> m_entering;
    qint64 m_enteringEndMs = 0; // when the last one rests
    int m_changeDepth = 0;
    qint64 m_changeMs = 0;
};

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
