#pragma once

#include "managemedia/ApplyFooterState.h"
#include "managemedia/FixBrokenTreeModel.h"
#include "managemedia/LinkStatusReadOnlyView.h"
#include "managemedia/MessageBoxAlerts.h"
#include "managemedia/FixBrokenTreeView.h"
#include "managemedia/LinkStatusRowsModel.h"
#include "managemedia/ListContext.h"
#include "managemedia/LocationRowsModel.h"
#include "managemedia/ManageMediaRules.h"
#include "model/FCPMediaFile.h"
#include "relink/AutoRelinkViewState.h"

#include <QListView>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QStackedWidget;
class QToolButton;

namespace rc {
class AppPreferences;
class FileIcons;
class AutoRelinkViewModel;
class ClickToFocusTextField;
class DonutProgressView;
class LinkStatusModel;
class VerticalDraggableDivider;
} // namespace rc

namespace rc::managemedia {

class CurrentDistributionPanel;
class DestinationChooser;
class ExternalizeTarget;
class RecoveryPolicy;
class StatusLegend;

// What the window's opener hands it.
struct AutoRelinkViewInputs {
    QList<FCPMediaFile> symlinkedFiles;
    QList<FCPMediaFile> originalFiles;
    QSet<QUuid> brokenIds;
    QSet<QUuid> unmountedIds;
    std::function<void(const RelinkResult &)> onRelinkCompleted;
    std::function<void()> onClose;
    std::function<void()> onReanalyzeRequested;
    std::function<void()> onIndexChangeRefresh;
    // Shows a path selected in the file manager; empty: nothing is revealed.
    std::function<void(const QString &path)> reveal;
    std::optional<RelinkMode> lockedMode;
    std::optional<QList<RelinkMode>> lockedTabs;
    double fixedRatio = 1.0 / 3;
    double searchFieldWidth = 220;
};

// The manage-media window's root view: tab picker and search, subtitle,
// the tab's centre list and side panel, and its footer. It owns no data:
// everything is the model's, redrawn field by field as the model publishes.
class AutoRelinkView final : public QWidget
{
    Q_OBJECT
public:
    AutoRelinkView(AutoRelinkViewInputs inputs, AutoRelinkViewModel &model, LinkStatusModel &linkStatus,
                   AppPreferences &preferences, FileIcons &icons, QWidget *parent = nullptr);
    ~AutoRelinkView() override;

    // Tests answer the alerts; null puts the message boxes back.
    void setAlertPresenter(AlertPresenter *alerts) { m_alerts = alerts; }

    // What appearing runs: the index subscription, the tab to show, the
    // tab-change routine. showEvent runs it on every appearance.
    void appear();
    void runTabChangeRoutine();

    // The reveal button of a location: reveal the file when it exists (the
    // check runs on a worker: a network drive must not freeze the window),
    // else the missing-file alert.
    void revealOrReport(const QString &path);
    void executeLinkStatus();
    void applyFixBroken();
    void closeWindow();

    // ---- what tests read ----
    QList<QAbstractButton *> tabButtons() const;
    ClickToFocusTextField *searchField() const { return m_searchField; }
    QAbstractButton *clearSearchButton() const;
    QString subtitle() const;
    WindowWidths widths() const { return m_widths; }
    ListPane externalizePane() const { return m_externalizePane; }
    ListPane mediaChangePane() const { return m_mediaChangePane; }
    FixBrokenPane fixBrokenPane() const { return m_fixBrokenPane; }
    LinkStatusReadOnlyView *linkStatusView() const { return m_linkStatusView; }
    LinkStatusModel &linkStatus() const { return m_linkStatus; }
    QListView *externalizeList() const { return m_externalizeList; }
    QListView *mediaChangeList() const { return m_mediaChangeList; }
    FixBrokenTreeView *fixBrokenList() const { return m_fixBrokenList; }
    LocationRowsModel *externalizeRows() const { return m_externalizeRows; }
    LocationRowsModel *mediaChangeRows() const { return m_mediaChangeRows; }
    FixBrokenTreeModel *fixBrokenRows() const { return m_fixBrokenRows; }
    CurrentDistributionPanel *sideDistribution() const { return m_sideDistribution; }
    StatusLegend *legend() const { return m_legend; }
    DestinationChooser *destinationChooser() const { return m_destination; }
    RecoveryPolicy *recoveryPolicy() const { return m_recovery; }
    ExternalizeTarget *externalizeTarget() const { return m_externalizeTarget; }
    QAbstractButton *executeButton() const { return m_executeButton; }
    QAbstractButton *fixBrokenButton() const { return m_fixBrokenButton; }
    QString executeFooterText() const;
    QString fixBrokenFooterText() const;
    const ListContext &listContext() const { return m_context; }
    int indexRefreshCalls() const { return m_indexRefreshCalls; }

signals:
    // After a reveal-or-report ended: revealed, answered, or dropped.
    void revealOrReportFinished();
    // After an execute or apply task returned from the model.
    void runFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    QWidget *buildTopBar();
    QWidget *buildSubtitle();
    QWidget *buildCentre();
    QWidget *buildFooters();
    void onStateChanged(AutoRelinkField field);
    void relayoutWidths();
    void applyScale();
    void refreshTab();
    void refreshSearch();
    void showSearchEmpty(int list);
    void refreshLists();
    void refreshExternalize();
    void refreshMediaChange();
    void refreshFixBroken();
    void refreshSidePanel();
    void refreshDistribution();
    // The parts of a footer its three states show.
    struct FooterWidgets {
        QStackedWidget *stack = nullptr; // ready, running, finished
        QAbstractButton *button = nullptr;
        DonutProgressView *donut = nullptr;
        QLabel *progress = nullptr;
        QLabel *success = nullptr;
        QLabel *failure = nullptr;
    };
    void refreshExecuteFooter();
    void refreshFixBrokenFooter();
    // Shows the footer's state; true when it is ready (the caller fills the counts).
    bool showFooterPhase(const FooterWidgets &footer, const managemedia::ApplyFooterInputs &inputs);
    void scheduleIndexRefresh();
    AlertPresenter &alerts();
    QCoro::Task<> runLinkStatus(bool approval, RelinkMode mode);
    QCoro::Task<> runFixBroken();
    void reportMissing(const QString &path);
    QList<RelinkMode> offeredTabs() const;

    AutoRelinkViewInputs m_inputs;
    AutoRelinkViewModel &m_model;
    LinkStatusModel &m_linkStatus;
    AppPreferences &m_preferences;
    FileIcons &m_icons;
    AlertPresenter *m_alerts = nullptr;
    std::unique_ptr<MessageBoxAlerts> m_messageBoxes;
    ListContext m_context;
    WindowWidths m_widths;
    RelinkMode m_shownMode = RelinkMode::linkStatus;
    bool m_appeared = false;
    int m_indexRefreshCalls = 0;
    QPointer<QWidget> m_window;

    // top bar
    QButtonGroup *m_tabs = nullptr;
    QWidget *m_tabPicker = nullptr;
    QWidget *m_searchBox = nullptr;
    QWidget *m_searchSpacer = nullptr;
    ClickToFocusTextField *m_searchField = nullptr;
    QToolButton *m_clearSearch = nullptr;
    QLabel *m_subtitle = nullptr;
    // centre
    QWidget *m_body = nullptr;
    QStackedWidget *m_centreStack = nullptr;
    VerticalDraggableDivider *m_divider = nullptr;
    QStackedWidget *m_sideStack = nullptr;
    LinkStatusReadOnlyView *m_linkStatusView = nullptr;
    QStackedWidget *m_externalizeStack = nullptr;
    QStackedWidget *m_mediaChangeStack = nullptr;
    QStackedWidget *m_fixBrokenStack = nullptr;
    QListView *m_externalizeList = nullptr;
    QListView *m_mediaChangeList = nullptr;
    FixBrokenTreeView *m_fixBrokenList = nullptr;
    LocationRowsModel *m_externalizeRows = nullptr;
    LocationRowsModel *m_mediaChangeRows = nullptr;
    FixBrokenTreeModel *m_fixBrokenRows = nullptr;
    QList<QLabel *> m_searchEmptySubtitles;
    SearchableNames m_externalizeSearch;
    SearchableNames m_mediaChangeSearch;
    ListPane m_externalizePane = ListPane::loading;
    ListPane m_mediaChangePane = ListPane::loading;
    managemedia::FixBrokenPane m_fixBrokenPane = managemedia::FixBrokenPane::searching;
    // side
    CurrentDistributionPanel *m_sideDistribution = nullptr;
    QStackedWidget *m_modeStack = nullptr;
    StatusLegend *m_legend = nullptr;
    ExternalizeTarget *m_externalizeTarget = nullptr;
    RecoveryPolicy *m_recovery = nullptr;
    DestinationChooser *m_destination = nullptr;
    // footers
    QStackedWidget *m_footerStack = nullptr;
    QStackedWidget *m_executeState = nullptr;
    QLabel *m_multiCount = nullptr;
    QLabel *m_changeCount = nullptr;
    QAbstractButton *m_executeButton = nullptr;
    QStackedWidget *m_fixBrokenState = nullptr;
    QLabel *m_fixBrokenCount = nullptr;
    QAbstractButton *m_fixBrokenButton = nullptr;
    FooterWidgets m_executeFooter;
    FooterWidgets m_fixBrokenFooter;
};

// The progress row's count text: the completed number right-aligned in the
// width of the total, so the row keeps its width while the count grows.
QString progressCountText(qint64 completed, qint64 total, const QLocale &locale);

} // namespace rc::managemedia
