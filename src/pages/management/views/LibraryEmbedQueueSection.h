#pragma once

#include "model/LibraryEmbedRejectReason.h"
#include "model/LibraryEmbedRejectSummary.h"

#include <QList>
#include <QPair>
#include <QWidget>

#include <functional>
#include <memory>

class QDragEnterEvent;
class QGraphicsOpacityEffect;
class QDragLeaveEvent;
class QDropEvent;
class QLabel;
class QListView;
class QPaintEvent;
class QToolButton;
class QVBoxLayout;

namespace rc {

class FileIcons;

class Clock;
class Page3ViewModel;
class RowMotion;

namespace page3 {

class EmbedQueueListModel;
class TransferProgressHeaderView;

// The card of the library embed destination: the library, its queue of
// linked files, the run with its progress and cancel, and the notices of
// refused drops. Everything it shows is the page model's; every action is a
// call into it, except the expansion and the cancel request it writes.
class LibraryEmbedQueueSection : public QWidget
{
    Q_OBJECT
public:
    // Asks the host to open the manage-media window of the library (by its
    // path) on its externalize tab.
    using OpenExternalize = std::function<void(const QString &libraryURL)>;

    LibraryEmbedQueueSection(Page3ViewModel &model, Clock &clock, FileIcons &icons, OpenExternalize onOpenExternalize,
                             QWidget *parent = nullptr);
    ~LibraryEmbedQueueSection() override;

    // The chevron turns and the list fades in over 0.2 s; the drop
    // highlight fades over 0.15 s.
    static constexpr qint64 kExpansionMs = 200;
    static constexpr qint64 kDropHighlightFadeMs = 150;

    // Drops are taken only for a library that keeps its media inside, and
    // neither during an embed nor during a library-to-folder transfer.
    static bool isDropAcceptable(const Page3ViewModel &model);
    // Count descending, equal counts by their messages' text.
    static QList<QPair<LibraryEmbedRejectReason, qint64>> rejectEntries(const LibraryEmbedRejectSummary &summary);
    // The run button's hover text, in the order of its reasons.
    static QString runHelp(const Page3ViewModel &model);

    bool isDropHighlighted() const { return m_dropHighlight; }
    // Where the motions stand now: the chevron in degrees (0 right, 90
    // down), the list's and the highlight's opacity from 0 to 1.
    double chevronAngle() const { return m_chevronAngle; }
    double listOpacity() const { return m_listOpacity; }
    double dropHighlightOpacity() const { return m_dropHighlightOpacity; }
    RowMotion &motion() const { return *m_motion; }
    QToolButton *runButton() const { return m_run; }
    QToolButton *clearButton() const { return m_clear; }
    QToolButton *rejectToggle() const { return m_rejectToggle; }
    TransferProgressHeaderView *progressHeader() const { return m_progress; }
    QListView *list() const { return m_list; }
    EmbedQueueListModel *rows() const { return m_rows; }
    bool isListShown() const;
    void refresh();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refreshRejects();
    void setDropHighlight(bool on);
    void applyExpansionMotion();
    Page3ViewModel &m_model;
    FileIcons &m_icons;
    OpenExternalize m_openExternalize;
    QToolButton *m_chevron;
    QLabel *m_icon;
    QLabel *m_name;
    QLabel *m_title;
    QLabel *m_count;
    QWidget *m_progressBox;
    TransferProgressHeaderView *m_progress;
    QLabel *m_cancelled;
    QToolButton *m_run;
    QWidget *m_externalNotice;
    QWidget *m_listArea;
    QLabel *m_emptyHint;
    QListView *m_list;
    EmbedQueueListModel *m_rows;
    QLabel *m_notice;
    QToolButton *m_rejectToggle;
    QWidget *m_rejectLines;
    QVBoxLayout *m_rejectLayout;
    QToolButton *m_clear;
    QString m_iconFor;
    bool m_dropHighlight = false;
    std::unique_ptr<RowMotion> m_motion;
    QGraphicsOpacityEffect *m_listFade = nullptr;
    double m_chevronAngle = 0.0;
    double m_listOpacity = 1.0;
    double m_dropHighlightOpacity = 0.0;
};

} // namespace page3
} // namespace rc
