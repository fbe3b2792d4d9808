#include "managemedia/ManageMediaRules.h"
#include "managemedia/AutoRelinkView.h"

#include "managemedia/FixBrokenDelegate.h"
#include "managemedia/LinkStatusRowDelegate.h"
#include "managemedia/ListRowDrawing.h"
#include "managemedia/LocationRowDelegate.h"
#include "managemedia/WindowParts.h"

#include "appservices/AppPreferences.h"
#include "core/Localizable.h"
#include "model/UiText.h"
#include "linkstatus/LinkStatusModel.h"
#include "linkstatus/LinkStatusPaths.h"
#include "managemedia/CurrentDistributionPanel.h"
#include "managemedia/DestinationChooser.h"
#include "managemedia/ExternalizeTarget.h"
#include "managemedia/PaintedRow.h"
#include "managemedia/ProjectionBar.h"
#include "managemedia/RecoveryPolicy.h"
#include "managemedia/StatusLegend.h"
#include "relink/AutoRelinkViewModel.h"
#include "relink/FixBrokenChoices.h"
#include "relink/LinkStatusLists.h"
#include "relink/RelinkVolumes.h"
#include "ui/ClickToFocusTextField.h"
#include "ui/GroupTabStop.h"
#include "ui/DonutProgressView.h"
#include "ui/DraggableDivider.h"
#include "ui/RowMenu.h"
#include "ui/ScaleFollower.h"
#include "ui/ScaledLength.h"
#include "ui/ShellColors.h"
#include "ui/SymbolIcons.h"
#include "ui/UITextSizeScaling.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QShowEvent>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace rc::managemedia {

namespace {

QString modeKey(RelinkMode mode)
{
    switch (mode) {
    case RelinkMode::linkStatus: return QStringLiteral("link_status");
    case RelinkMode::externalize: return QStringLiteral("externalize");
    case RelinkMode::mediaChange: return QStringLiteral("media_change");
    case RelinkMode::fixBroken: return QStringLiteral("fix_broken");
    }
    return QStringLiteral("link_status");
}

// The centre list at exactly C, the divider, the side panel in the rest.
class SplitRow final : public QWidget
{
public:
    SplitRow(QWidget *centre, QWidget *divider, QWidget *side, QWidget *parent)
        : QWidget(parent), m_centre(centre), m_divider(divider), m_side(side)
    {
        centre->setParent(this);
        divider->setParent(this);
        side->setParent(this);
        divider->raise();
    }
    void setCentreWidth(double width)
    {
        m_centreWidth = width;
        place();
    }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    void place()
    {
        const int c = int(std::round(m_centreWidth));
        const int d = m_divider->sizeHint().width();
        m_centre->setGeometry(0, 0, c, height());
        m_divider->setGeometry(c - d / 2, 0, d, height());
        m_side->setGeometry(c, 0, std::max(0, width() - c), height());
        m_divider->raise();
    }
    QWidget *m_centre;
    QWidget *m_divider;
    QWidget *m_side;
    double m_centreWidth = 1;
};

} // namespace

QString progressCountText(qint64 completed, qint64 total, const QLocale &locale)
{
    const QString totalText = locale.toString(total);
    QString done = locale.toString(completed);
    // Figures of equal width: padding to the total's length keeps the width.
    if (done.size() < totalText.size())
        done = QString(totalText.size() - done.size(), QChar(0x2007)) + done;
    return done + UiText::format(QStringLiteral(" / %@"), {totalText});
}

// ---------------------------------------------------------------------------
// The window

AutoRelinkView::AutoRelinkView(AutoRelinkViewInputs inputs, AutoRelinkViewModel &model, LinkStatusModel &linkStatus,
                               AppPreferences &preferences, FileIcons &icons, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
    , m_model(model)
    , m_linkStatus(linkStatus)
    , m_preferences(preferences)
    , m_icons(icons)
{
    m_context.state = &m_model.state();
    m_context.selectLocation = [this](const QUuid &id, int index) { m_linkStatus.selectLocation(id, index); };
    m_context.selectAlternative = [this](const QUuid &id, int index) { m_model.selectAlternative(id, index); };
    m_context.keepBroken = [this](const QUuid &id) { m_model.keepBroken(id); };
    m_context.revealOrReport = [this](const QString &path) { revealOrReport(path); };
    m_context.reveal = [this](const QString &path) {
        if (m_inputs.reveal)
            m_inputs.reveal(path);
    };
    m_context.isAttributeMatch = [this](const RelinkEntry &entry, const AlternativeCandidate &candidate) {
        return m_model.isAttributeMatch(entry, candidate);
    };
    m_shownMode = m_model.state().relinkMode;
    applyUITextSize(this, m_preferences.uiTextSize());
    connect(&m_preferences, &AppPreferences::uiTextSizeChanged, this,
            [this](UITextSize size) { applyUITextSize(this, size); });
    build();
    new ScaleFollower(this, [this] { applyScale(); });
    connect(&m_model, &AutoRelinkViewModel::stateChanged, this, &AutoRelinkView::onStateChanged);
    connect(&m_preferences, &AppPreferences::mediaManageSidePanelRatioChanged, this, [this] { relayoutWidths(); });
    refreshTab();
    refreshSearch();
    refreshLists();
    refreshSidePanel();
    refreshExecuteFooter();
    refreshFixBrokenFooter();
}

AutoRelinkView::~AutoRelinkView() = default;

AlertPresenter &AutoRelinkView::alerts()
{
    if (m_alerts)
        return *m_alerts;
    if (!m_messageBoxes)
        m_messageBoxes = std::make_unique<MessageBoxAlerts>(this);
    return *m_messageBoxes;
}

QList<RelinkMode> AutoRelinkView::offeredTabs() const
{
    return m_inputs.lockedTabs ? *m_inputs.lockedTabs : allRelinkModes();
}

void AutoRelinkView::build()
{
    paintPanel(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildTopBar());
    layout->addWidget(plainDivider(this));
    layout->addWidget(buildSubtitle());
    layout->addWidget(plainDivider(this));
    layout->addWidget(buildCentre(), 1);
    layout->addWidget(plainDivider(this));
    layout->addWidget(buildFooters());
}

QWidget *AutoRelinkView::buildTopBar()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(0);
    m_searchSpacer = new QWidget(bar);
    row->addWidget(m_searchSpacer);
    row->addStretch(1);
    row->addSpacing(8);
    m_tabPicker = new QWidget(bar);
    auto *segments = new QHBoxLayout(m_tabPicker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    m_tabs = new QButtonGroup(this);
    m_tabs->setExclusive(true);
    const QList<RelinkMode> tabs = offeredTabs();
    for (RelinkMode mode : tabs) {
        auto *button = new QPushButton(localized(QStringLiteral("relink_mode_") + modeKey(mode)), m_tabPicker);
        button->setCheckable(true);
        // One Tab stop for the tabs, the chosen one's; the arrows move
        // between them and choose, as the group's own keys do.
        button->setFocusPolicy(Qt::TabFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_tabs->addButton(button, int(mode));
        segments->addWidget(button);
        connect(button, &QAbstractButton::clicked, this, [this, mode] { m_model.setRelinkMode(mode); });
    }
    keepTabStopOnChecked(*m_tabs);
    // The segments as the page switcher draws them: the chosen tab blue.
    m_tabPicker->setStyleSheet(
        QStringLiteral("QPushButton { padding: 3px 10px; border: 1px solid #48484c; background: #2c2c2e; color: #e5e5ea; }"
                       "QPushButton:checked { background: #0071e3; color: white; border-color: #0071e3; }"
                       "QPushButton:disabled { color: #6e6e73; }"));
    row->addWidget(m_tabPicker);
    row->addSpacing(8);
    row->addStretch(1);
    m_searchBox = new QWidget(bar);
    m_searchBox->setObjectName(QStringLiteral("searchBox"));
    m_searchBox->setStyleSheet(
        QStringLiteral("#searchBox { background: rgba(152,152,157,26); border-radius: 3px; }"));
    auto *search = new QHBoxLayout(m_searchBox);
    search->setContentsMargins(8, 5, 8, 5);
    search->setSpacing(6);
    search->addWidget(symbolLabel(QStringLiteral("magnifyingglass"), 11, colors::secondary(), m_searchBox));
    m_searchField = new ClickToFocusTextField(localized(QStringLiteral("link_status_search_placeholder")), m_searchBox);
    connect(m_searchField, &QLineEdit::textEdited, this, [this](const QString &text) { m_model.setSearchText(text); });
    search->addWidget(m_searchField, 1);
    m_clearSearch = new QToolButton(m_searchBox);
    m_clearSearch->setAutoRaise(true);
    m_clearSearch->setAccessibleName(localized(QStringLiteral("clear_search")));
    m_clearSearch->setIcon(QIcon(symbols::pixmap(QStringLiteral("xmark.circle.fill"), 12, colors::secondary(), 2)));
    connect(m_clearSearch, &QAbstractButton::clicked, this, [this] { m_model.setSearchText(QString()); });
    search->addWidget(m_clearSearch);
    row->addWidget(m_searchBox);
    return bar;
}

QWidget *AutoRelinkView::buildSubtitle()
{
    auto *line = new QWidget(this);
    paintPanel(line);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(16, 6, 16, 6);
    row->setSpacing(6);
    row->addWidget(symbolLabel(QStringLiteral("info.circle"), 10, colors::secondary(), line), 0, Qt::AlignTop);
    m_subtitle = label(QString(), 10.0 / 13, colors::secondary(), line);
    m_subtitle->setWordWrap(true);
    row->addWidget(m_subtitle, 1);
    return line;
}

QWidget *AutoRelinkView::buildCentre()
{
    m_centreStack = new QStackedWidget;
    m_linkStatusView = new LinkStatusReadOnlyView(m_model, m_context, m_icons, m_centreStack);

    const auto searchEmpty = [this] {
        QLabel *subtitle = nullptr;
        QWidget *pane = emptyPane(QStringLiteral("magnifyingglass"), QStringLiteral("link_status_search_empty_title"), {},
                                  {}, &subtitle);
        m_searchEmptySubtitles.append(subtitle);
        return pane;
    };
    const auto locationList = [this](LocationRowsModel *&rows) {
        auto *list = new QListView;
        setUpCentreList(list);
        rows = new LocationRowsModel(list);
        list->setModel(rows);
        auto *rowDelegate = new LocationRowDelegate(m_context, list);
        list->setItemDelegate(rowDelegate);
        new RowMenu(*list, [rowDelegate](const QModelIndex &index) { return rowDelegate->rowMenu(index); });
        return list;
    };
    // Pages of each stack, in the order of ListPane.
    m_externalizeStack = new QStackedWidget(m_centreStack);
    m_externalizeStack->addWidget(emptyPane(QStringLiteral("externaldrive.badge.plus"), QStringLiteral("externalize_empty_title"),
                                            QStringLiteral("externalize_empty_subtitle"),
                                            QStringLiteral("externalize_empty_crosslink_hint")));
    m_externalizeStack->addWidget(loadingPane(QStringLiteral("link_status_loading")));
    m_externalizeStack->addWidget(emptyPane(QStringLiteral("link.badge.plus"), QStringLiteral("link_status_no_symlinks"), {}, {}));
    m_externalizeStack->addWidget(searchEmpty());
    m_externalizeList = locationList(m_externalizeRows);
    m_externalizeStack->addWidget(m_externalizeList);

    m_mediaChangeStack = new QStackedWidget(m_centreStack);
    m_mediaChangeStack->addWidget(emptyPane(QStringLiteral("link.badge.plus"), QStringLiteral("media_change_empty_title"),
                                            QStringLiteral("media_change_empty_subtitle"),
                                            QStringLiteral("media_change_empty_crosslink_hint")));
    m_mediaChangeStack->addWidget(loadingPane(QStringLiteral("link_status_loading")));
    m_mediaChangeStack->addWidget(emptyPane(QStringLiteral("link.badge.plus"), QStringLiteral("link_status_no_symlinks"), {}, {}));
    m_mediaChangeStack->addWidget(searchEmpty());
    m_mediaChangeList = locationList(m_mediaChangeRows);
    m_mediaChangeStack->addWidget(m_mediaChangeList);

    m_fixBrokenStack = new QStackedWidget(m_centreStack);
    m_fixBrokenStack->addWidget(loadingPane(QStringLiteral("auto_relink_searching_alternatives")));
    m_fixBrokenStack->addWidget(emptyPane(QStringLiteral("checkmark.circle"), QStringLiteral("auto_relink_no_broken"),
                                          QStringLiteral("auto_relink_no_broken_subtitle"), {}));
    m_fixBrokenStack->addWidget(searchEmpty());
    auto *fixBrokenDelegate = new FixBrokenDelegate(m_context, m_fixBrokenStack);
    m_fixBrokenList = new FixBrokenTreeView(fixBrokenDelegate, m_fixBrokenStack);
    m_fixBrokenRows = new FixBrokenTreeModel(m_fixBrokenList);
    m_fixBrokenList->setModel(m_fixBrokenRows);
    new RowMenu(*m_fixBrokenList,
                [fixBrokenDelegate](const QModelIndex &index) { return fixBrokenDelegate->rowMenu(index); });
    // Sections show open: all of them after a reset, a section that comes
    // (the first offline drive) when it comes.
    connect(m_fixBrokenRows, &QAbstractItemModel::modelReset, m_fixBrokenList, &QTreeView::expandAll);
    connect(m_fixBrokenRows, &QAbstractItemModel::rowsInserted, m_fixBrokenList,
            [this](const QModelIndex &parent, int first, int last) {
                if (parent.isValid())
                    return;
                for (int row = first; row <= last; ++row)
                    m_fixBrokenList->expand(m_fixBrokenRows->index(row, 0));
            });
    m_fixBrokenStack->addWidget(m_fixBrokenList);

    m_centreStack->addWidget(m_linkStatusView);
    m_centreStack->addWidget(m_externalizeStack);
    m_centreStack->addWidget(m_mediaChangeStack);
    m_centreStack->addWidget(m_fixBrokenStack);

    // Side: the shared panel (distribution and the mode section), or the
    // destination chooser with its own distribution.
    auto *sideScroll = new QScrollArea;
    sideScroll->setAccessibleName(localized(QStringLiteral("manage_media_summary")));
    sideScroll->setWidgetResizable(true);
    sideScroll->setFrameShape(QFrame::NoFrame);
    sideScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *sideContent = new QWidget;
    paintPanel(sideContent);
    auto *side = new QVBoxLayout(sideContent);
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(0);
    m_sideDistribution = new CurrentDistributionPanel(m_icons, sideContent);
    side->addWidget(m_sideDistribution);
    side->addWidget(plainDivider(sideContent));
    m_modeStack = new QStackedWidget(sideContent);
    m_legend = new StatusLegend(m_model, m_modeStack);
    m_externalizeTarget = new ExternalizeTarget(m_model, m_linkStatus, m_modeStack);
    m_recovery = new RecoveryPolicy(m_model, m_modeStack);
    m_modeStack->addWidget(m_legend);
    m_modeStack->addWidget(m_externalizeTarget);
    m_modeStack->addWidget(new QWidget(m_modeStack));
    m_modeStack->addWidget(m_recovery);
    side->addWidget(m_modeStack);
    side->addStretch(1);
    sideScroll->setWidget(sideContent);
    m_destination = new DestinationChooser(m_model, m_linkStatus, m_icons);
    paintPanel(m_destination);
    m_sideStack = new QStackedWidget;
    m_sideStack->addWidget(sideScroll);
    m_sideStack->addWidget(m_destination);
    paintPanel(m_sideStack);

    m_divider = new VerticalDraggableDivider(RatioBinding{&m_preferences, "mediaManageSidePanelRatio"}, 0.5, 0.82, 1, 0);
    auto *split = new SplitRow(m_centreStack, m_divider, m_sideStack, this);
    paintPanel(split);
    m_body = split;
    return split;
}

QWidget *AutoRelinkView::buildFooters()
{
    m_footerStack = new QStackedWidget(this);
    m_footerStack->addWidget(new QWidget(m_footerStack)); // link status: none

    const auto progressRow = [](QWidget *parent, DonutProgressView *&donut, QLabel *&count) {
        auto *row = new QWidget(parent);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        donut = new DonutProgressView(14, 2, row);
        count = label(QString(), 10.0 / 13, colors::secondary(), row);
        count->setFont(scaledFont(count, TextStyle::caption, std::nullopt, FontDesign::standard, true));
        layout->addWidget(donut);
        layout->addWidget(count);
        return row;
    };
    const auto resultRow = [this](QWidget *parent, QLabel *&success, QLabel *&failure) {
        auto *row = new QWidget(parent);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        success = label(QString(), 10.0 / 13, colors::green(), row);
        failure = label(QString(), 10.0 / 13, colors::red(), row);
        auto *close = new QPushButton(localized(QStringLiteral("close")), row);
        close->setDefault(true);
        connect(close, &QAbstractButton::clicked, this, &AutoRelinkView::closeWindow);
        layout->addWidget(success);
        layout->addWidget(failure);
        layout->addWidget(close);
        return row;
    };

    // Execute footer of the externalize and media-change tabs.
    auto *execute = new QWidget(m_footerStack);
    auto *executeRow = new QHBoxLayout(execute);
    executeRow->setContentsMargins(16, 10, 16, 10);
    executeRow->setSpacing(12);
    executeRow->addStretch(1);
    m_executeState = new QStackedWidget(execute);
    auto *ready = new QWidget(m_executeState);
    auto *readyRow = new QHBoxLayout(ready);
    readyRow->setContentsMargins(0, 0, 0, 0);
    readyRow->setSpacing(12);
    m_multiCount = label(QString(), 10.0 / 13, colors::secondary(), ready);
    m_changeCount = label(QString(), 10.0 / 13, colors::secondary(), ready);
    auto *executeButton = new QPushButton(ready);
    connect(executeButton, &QAbstractButton::clicked, this, &AutoRelinkView::executeLinkStatus);
    m_executeButton = executeButton;
    readyRow->addWidget(m_multiCount);
    readyRow->addWidget(m_changeCount);
    readyRow->addWidget(executeButton);
    m_executeState->addWidget(ready);
    m_executeState->addWidget(progressRow(m_executeState, m_executeFooter.donut, m_executeFooter.progress));
    m_executeState->addWidget(resultRow(m_executeState, m_executeFooter.success, m_executeFooter.failure));
    m_executeFooter.stack = m_executeState;
    m_executeFooter.button = executeButton;
    executeRow->addWidget(m_executeState);
    m_footerStack->addWidget(execute);

    // Fix-broken footer.
    auto *fix = new QWidget(m_footerStack);
    auto *fixRow = new QHBoxLayout(fix);
    fixRow->setContentsMargins(16, 10, 16, 10);
    fixRow->setSpacing(12);
    fixRow->addStretch(1);
    m_fixBrokenState = new QStackedWidget(fix);
    auto *fixReady = new QWidget(m_fixBrokenState);
    auto *fixReadyRow = new QHBoxLayout(fixReady);
    fixReadyRow->setContentsMargins(0, 0, 0, 0);
    fixReadyRow->setSpacing(12);
    m_fixBrokenCount = label(QString(), 10.0 / 13, colors::secondary(), fixReady);
    auto *fixButton = new QPushButton(localized(QStringLiteral("auto_relink_execute")), fixReady);
    connect(fixButton, &QAbstractButton::clicked, this, &AutoRelinkView::applyFixBroken);
    m_fixBrokenButton = fixButton;
    fixReadyRow->addWidget(m_fixBrokenCount);
    fixReadyRow->addWidget(fixButton);
    m_fixBrokenState->addWidget(fixReady);
    m_fixBrokenState->addWidget(progressRow(m_fixBrokenState, m_fixBrokenFooter.donut, m_fixBrokenFooter.progress));
    m_fixBrokenState->addWidget(resultRow(m_fixBrokenState, m_fixBrokenFooter.success, m_fixBrokenFooter.failure));
    m_fixBrokenFooter.stack = m_fixBrokenState;
    m_fixBrokenFooter.button = fixButton;
    fixRow->addWidget(m_fixBrokenState);
    m_footerStack->addWidget(fix);
    return m_footerStack;
}

// ---- appearing and tabs ----

void AutoRelinkView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        appear();
}

void AutoRelinkView::appear()
{
    m_window = window();
    m_model.subscribeToIndexChanges();
    const RelinkMode current = m_model.state().relinkMode;
    std::optional<RelinkMode> target;
    if (m_inputs.lockedTabs) {
        if (!m_inputs.lockedTabs->contains(current))
            target = m_inputs.lockedTabs->isEmpty() ? m_inputs.lockedMode.value_or(RelinkMode::linkStatus)
                                                    : m_inputs.lockedTabs->first();
    } else {
        target = m_inputs.lockedMode.value_or(RelinkMode::linkStatus);
    }
    if (target)
        m_model.setRelinkMode(*target); // its change runs the routine when the tab changed
    runTabChangeRoutine();
    m_appeared = true;
}

void AutoRelinkView::runTabChangeRoutine()
{
    const AutoRelinkViewState &s = m_model.state();
    const RelinkMode mode = s.relinkMode;
    if (mode == RelinkMode::fixBroken && s.entries.isEmpty() && !s.isSearching)
        m_model.loadBrokenFiles(m_inputs.symlinkedFiles, m_inputs.brokenIds, m_inputs.unmountedIds);
    if (mode == RelinkMode::linkStatus || mode == RelinkMode::fixBroken) {
        if (s.linkStatusHydrationLevel == LinkStatusHydrationLevel::none && !s.isLoadingLinkStatus)
            m_linkStatus.loadLinkStatus(m_inputs.originalFiles, m_inputs.symlinkedFiles, m_inputs.brokenIds,
                                        m_inputs.unmountedIds, false);
    } else if (s.linkStatusHydrationLevel != LinkStatusHydrationLevel::full && !s.isAnalyzingMediaChangeCandidates) {
        m_linkStatus.loadLinkStatus(m_inputs.originalFiles, m_inputs.symlinkedFiles, m_inputs.brokenIds,
                                    m_inputs.unmountedIds, true);
    }
}

void AutoRelinkView::scheduleIndexRefresh()
{
    QPointer<AutoRelinkView> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->m_model.state().hasPendingIndexChange)
            return;
        self->m_model.setHasPendingIndexChange(false);
        ++self->m_indexRefreshCalls;
        if (self->m_inputs.onIndexChangeRefresh)
            self->m_inputs.onIndexChangeRefresh();
    });
}

// ---- following the model, field by field ----

void AutoRelinkView::onStateChanged(AutoRelinkField field)
{
    using F = AutoRelinkField;
    switch (field) {
    case F::relinkMode: {
        const RelinkMode mode = m_model.state().relinkMode;
        const bool changed = mode != m_shownMode;
        m_shownMode = mode;
        refreshTab();
        refreshLists();
        refreshSidePanel();
        refreshExecuteFooter();
        refreshFixBrokenFooter();
        if (changed)
            runTabChangeRoutine();
        break;
    }
    case F::searchText: {
        refreshSearch();
        refreshLists();
        refreshExecuteFooter();
        refreshFixBrokenFooter();
        // The externalize target follows the bars the model rebuilds for
        // the text; the recovery policy's counts follow the text itself.
        if (m_shownMode == RelinkMode::fixBroken)
            m_recovery->refresh();
        break;
    }
    case F::linkStatusEntries:
    case F::cachedExternalizeEntries:
    case F::cachedMediaChangeEntries:
    case F::cachedOriginalEntries:
        if (m_shownMode == RelinkMode::externalize)
            refreshExternalize();
        if (m_shownMode == RelinkMode::mediaChange)
            refreshMediaChange();
        if (m_shownMode == RelinkMode::externalize)
            m_externalizeTarget->refresh();
        refreshExecuteFooter();
        if (field == F::linkStatusEntries && m_shownMode == RelinkMode::linkStatus)
            m_linkStatusView->refresh();
        break;
    case F::cachedTab1FilteredEntries:
    case F::tab1StatusFilter:
    case F::cachedLinkStatusCounts:
    case F::inputOriginalCount:
    case F::inputSymlinkCount:
        if (m_shownMode == RelinkMode::linkStatus) {
            m_linkStatusView->refresh();
            m_legend->refresh();
            refreshDistribution();
        }
        break;
    case F::isLoadingLinkStatus:
    case F::isAnalyzingMediaChangeCandidates:
    case F::linkStatusHydrationLevel:
        refreshLists();
        break;
    case F::entries:
    case F::isSearching:
    case F::fixBrokenMatchedOnly:
    case F::candidateDurations:
        if (m_shownMode == RelinkMode::fixBroken) {
            refreshFixBroken();
            // What the rows draw besides their entries: the candidates a
            // row lists (its height) and their durations.
            if (field == F::fixBrokenMatchedOnly || field == F::candidateDurations)
                m_fixBrokenRows->relayout();
            m_recovery->refresh();
        }
        refreshFixBrokenFooter();
        break;
    case F::isRelinking:
    case F::relinkProgress:
    case F::lastRelinkCompletedCount:
    case F::lastRelinkFailedCount:
        refreshFixBrokenFooter();
        break;
    case F::isExecutingLinkStatus:
    case F::linkStatusProgress:
    case F::lastExecutedCompletedCount:
    case F::lastExecutedFailedCount:
        refreshExecuteFooter();
        break;
    case F::cachedAllFilesDistribution:
    case F::cachedDistributionDenom:
        refreshDistribution();
        break;
    case F::selectedVolumeBarName:
    case F::cachedLinkStatusVolumeBarItems:
        if (m_shownMode == RelinkMode::mediaChange)
            m_destination->refresh();
        break;
    case F::selectedExternalizeVolumeName:
    case F::cachedExternalizeVolumeBarItems:
        if (m_shownMode == RelinkMode::externalize)
            m_externalizeTarget->refresh();
        break;
    case F::selectedRecoveryVolumeName:
    case F::cachedFixBrokenVolumeBarItems:
        if (m_shownMode == RelinkMode::fixBroken)
            m_recovery->refresh();
        break;
    case F::locationExistenceMap:
    case F::contentVerifiedPaths:
    case F::contentDifferingPaths:
    case F::cachedMountedVolumeNames:
        // Only marks change: the rows repaint, their heights stay.
        if (m_shownMode == RelinkMode::externalize)
            m_externalizeList->viewport()->update();
        if (m_shownMode == RelinkMode::mediaChange)
            m_mediaChangeList->viewport()->update();
        if (m_shownMode == RelinkMode::fixBroken)
            m_fixBrokenList->viewport()->update();
        break;
    case F::hasPendingIndexChange:
        if (m_model.state().hasPendingIndexChange)
            scheduleIndexRefresh();
        break;
    }
}

void AutoRelinkView::refreshTab()
{
    const RelinkMode mode = m_model.state().relinkMode;
    if (QAbstractButton *button = m_tabs->button(int(mode)))
        button->setChecked(true);
    else if (QAbstractButton *checked = m_tabs->checkedButton()) {
        m_tabs->setExclusive(false);
        checked->setChecked(false);
        m_tabs->setExclusive(true);
    }
    m_subtitle->setText(localized(QStringLiteral("relink_subtitle_") + modeKey(mode)));
    m_centreStack->setCurrentIndex(int(mode));
    m_sideStack->setCurrentIndex(mode == RelinkMode::mediaChange ? 1 : 0);
    m_modeStack->setCurrentIndex(int(mode));
    m_footerStack->setCurrentIndex(mode == RelinkMode::linkStatus    ? 0
                                   : mode == RelinkMode::fixBroken ? 2
                                                                   : 1);
}

void AutoRelinkView::refreshSearch()
{
    const QString &text = m_model.state().searchText;
    m_searchField->setBoundText(text);
    m_clearSearch->setVisible(!text.isEmpty());
}

void AutoRelinkView::showSearchEmpty(int list)
{
    // Laid out only when it shows: a keystroke with hits never wraps it.
    m_searchEmptySubtitles[list]->setText(UiText::format(QStringLiteral("link_status_search_empty_subtitle %@"),
                                                         {m_model.state().searchText}));
}

void AutoRelinkView::refreshLists()
{
    switch (m_shownMode) {
    case RelinkMode::linkStatus: m_linkStatusView->refresh(); break;
    case RelinkMode::externalize: refreshExternalize(); break;
    case RelinkMode::mediaChange: refreshMediaChange(); break;
    case RelinkMode::fixBroken: refreshFixBroken(); break;
    }
}

void AutoRelinkView::refreshExternalize()
{
    const AutoRelinkViewState &s = m_model.state();
    const QList<LinkStatusEntry> visible = m_externalizeSearch.visible(s.cachedExternalizeEntries, s.searchText);
    m_externalizePane = listPane({m_inputs.originalFiles.isEmpty(), s.isLoadingLinkStatus, s.linkStatusEntries.isEmpty(),
                                  !visible.isEmpty(), s.isAnalyzingMediaChangeCandidates, hasSearchText(s.searchText)});
    if (m_externalizePane == ListPane::searchEmpty)
        showSearchEmpty(0);
    m_externalizeStack->setCurrentIndex(int(m_externalizePane));
    m_externalizeRows->setEntries(m_externalizePane == ListPane::rows ? visible : QList<LinkStatusEntry>{});
}

void AutoRelinkView::refreshMediaChange()
{
    const AutoRelinkViewState &s = m_model.state();
    const QList<LinkStatusEntry> visible = m_mediaChangeSearch.visible(s.cachedMediaChangeEntries, s.searchText);
    m_mediaChangePane = listPane({m_inputs.symlinkedFiles.isEmpty(), s.isLoadingLinkStatus, s.linkStatusEntries.isEmpty(),
                                  !visible.isEmpty(), s.isAnalyzingMediaChangeCandidates, hasSearchText(s.searchText)});
    if (m_mediaChangePane == ListPane::searchEmpty)
        showSearchEmpty(1);
    m_mediaChangeStack->setCurrentIndex(int(m_mediaChangePane));
    m_mediaChangeRows->setEntries(m_mediaChangePane == ListPane::rows ? visible : QList<LinkStatusEntry>{});
}

void AutoRelinkView::refreshFixBroken()
{
    const AutoRelinkViewState &s = m_model.state();
    const QList<RelinkEntry> visible = visibleBrokenEntries(s.entries, s.searchText);
    m_fixBrokenPane = managemedia::fixBrokenPane(s.entries.isEmpty(), s.isSearching, !visible.isEmpty(),
                                                 hasSearchText(s.searchText));
    if (m_fixBrokenPane == FixBrokenPane::searchEmpty)
        showSearchEmpty(2);
    m_fixBrokenStack->setCurrentIndex(int(m_fixBrokenPane));
    m_fixBrokenRows->setEntries(m_fixBrokenPane == FixBrokenPane::list ? visible : QList<RelinkEntry>{});
}

void AutoRelinkView::refreshDistribution()
{
    const AutoRelinkViewState &s = m_model.state();
    if (s.relinkMode == RelinkMode::mediaChange) {
        m_destination->refreshDistribution();
        return;
    }
    QSet<Tab1DisplayState> filter;
    if (s.relinkMode == RelinkMode::fixBroken)
        filter = {Tab1DisplayState::offline, Tab1DisplayState::broken};
    else if (s.relinkMode == RelinkMode::linkStatus)
        filter = s.tab1StatusFilter;
    m_sideDistribution->setInputs({s.cachedAllFilesDistribution, m_model.allFilesDistributionTotal(),
                                   m_model.currentLibraryPath, filter, s.relinkMode == RelinkMode::fixBroken,
                                   s.cachedDistributionDenom});
}

void AutoRelinkView::refreshSidePanel()
{
    refreshDistribution();
    switch (m_shownMode) {
    case RelinkMode::linkStatus: m_legend->refresh(); break;
    case RelinkMode::externalize: m_externalizeTarget->refresh(); break;
    case RelinkMode::mediaChange: m_destination->refresh(); break;
    case RelinkMode::fixBroken: m_recovery->refresh(); break;
    }
}

bool AutoRelinkView::showFooterPhase(const FooterWidgets &footer, const ApplyFooterInputs &inputs)
{
    const ApplyFooterState state = ApplyFooterState::of(inputs);
    footer.stack->setCurrentIndex(int(state.phase));
    switch (state.phase) {
    case ApplyFooterState::Phase::running:
        footer.donut->setProgress(state.progress);
        footer.progress->setText(progressCountText(inputs.progress.completed, inputs.progress.total, QLocale()));
        return false;
    case ApplyFooterState::Phase::finished:
        footer.success->setVisible(state.showsSuccess);
        footer.success->setText(keyedCount(QStringLiteral("auto_relink_success_count %lld"), inputs.lastCompleted));
        footer.failure->setVisible(state.showsFailure);
        footer.failure->setText(keyedCount(QStringLiteral("auto_relink_fail_count %lld"), inputs.lastFailed));
        return false;
    case ApplyFooterState::Phase::ready:
        footer.button->setEnabled(state.canExecute);
        return true;
    }
    return true;
}

void AutoRelinkView::refreshExecuteFooter()
{
    const AutoRelinkViewState &s = m_model.state();
    const bool externalize = s.relinkMode == RelinkMode::externalize;
    // Only the tabs that show it count for it; a tab change refreshes it.
    if (!externalize && s.relinkMode != RelinkMode::mediaChange)
        return;
    const ExecuteCounts counts = executeCounts(s.linkStatusEntries, s.searchText, s.relinkMode);
    const int pending = externalize ? counts.originals : counts.links;
    if (!showFooterPhase(m_executeFooter, {s.isExecutingLinkStatus, s.linkStatusProgress, s.lastExecutedCompletedCount,
                                           s.lastExecutedFailedCount, pending}))
        return;
    m_multiCount->setVisible(!externalize && !s.cachedMediaChangeEntries.isEmpty());
    m_multiCount->setText(keyedCount(QStringLiteral("link_status_multi_count %lld"), s.cachedMediaChangeEntries.size()));
    m_changeCount->setText(keyedCount(externalize ? QStringLiteral("externalize_change_count %lld")
                                             : QStringLiteral("link_status_change_count %lld"),
                                 pending));
    colour(m_changeCount, pending < 1 ? colors::secondary() : externalize ? colors::red() : colors::orange());
    m_executeButton->setText(localized(externalize ? QStringLiteral("externalize_execute")
                                                   : QStringLiteral("link_status_execute")));
    m_executeButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; padding: 3px 12px; "
                                                  "border-radius: 5px; } QPushButton:disabled { background: #444; "
                                                  "color: #888; }")
                                       .arg(externalize ? colors::red().name() : colors::blue().name()));
}

void AutoRelinkView::refreshFixBrokenFooter()
{
    const AutoRelinkViewState &s = m_model.state();
    if (s.relinkMode != RelinkMode::fixBroken)
        return;
    const int count = fixBrokenChangeCount(s.entries, s.searchText);
    if (!showFooterPhase(m_fixBrokenFooter, {s.isRelinking, s.relinkProgress, s.lastRelinkCompletedCount,
                                             s.lastRelinkFailedCount, count}))
        return;
    m_fixBrokenCount->setText(keyedCount(QStringLiteral("fixbroken_change_count %lld"), count));
    colour(m_fixBrokenCount, count >= 1 ? colors::orange() : colors::secondary());
}

QString AutoRelinkView::executeFooterText() const
{
    QStringList parts;
    const QList<QLabel *> labels = m_executeState->currentWidget()->findChildren<QLabel *>();
    for (QLabel *label : labels) {
        if (!label->isHidden() && !label->text().isEmpty())
            parts.append(label->text());
    }
    return parts.join(QStringLiteral(" | "));
}

QString AutoRelinkView::fixBrokenFooterText() const
{
    QStringList parts;
    const QList<QLabel *> labels = m_fixBrokenState->currentWidget()->findChildren<QLabel *>();
    for (QLabel *label : labels) {
        if (!label->isHidden() && !label->text().isEmpty())
            parts.append(label->text());
    }
    return parts.join(QStringLiteral(" | "));
}

// ---- layout ----

void AutoRelinkView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayoutWidths();
}

void AutoRelinkView::relayoutWidths()
{
    m_widths = windowWidths(width(), m_preferences.mediaManageSidePanelRatio());
    static_cast<SplitRow *>(m_body)->setCentreWidth(m_widths.centre);
    m_divider->setTotalLength(m_widths.available);
    const double nameColumn = m_inputs.fixedRatio * m_widths.centre;
    if (std::abs(nameColumn - m_context.nameColumnWidth) > 0.5) {
        m_context.nameColumnWidth = nameColumn;
        m_externalizeRows->relayout();
        m_mediaChangeRows->relayout();
        m_fixBrokenRows->relayout();
    }
}

void AutoRelinkView::applyScale()
{
    const double scale = uiFontScaleOf(this);
    m_context.metrics = Metrics(scale);
    m_searchSpacer->setFixedWidth(int(m_inputs.searchFieldWidth * scale));
    m_searchBox->setFixedWidth(int(m_inputs.searchFieldWidth * scale));
    m_tabPicker->setFixedWidth(int(460 * scale));
    m_externalizeRows->relayout();
    m_mediaChangeRows->relayout();
    m_fixBrokenRows->relayout();
    m_linkStatusView->list()->reset();
}

QList<QAbstractButton *> AutoRelinkView::tabButtons() const
{
    return m_tabs->buttons();
}

QAbstractButton *AutoRelinkView::clearSearchButton() const
{
    return m_clearSearch;
}

QString AutoRelinkView::subtitle() const
{
    return m_subtitle->text();
}

// ---- actions ----

void AutoRelinkView::closeWindow()
{
    if (m_inputs.onClose) {
        m_inputs.onClose();
        return;
    }
    if (m_window)
        m_window->close();
}

void AutoRelinkView::executeLinkStatus()
{
    const AutoRelinkViewState &s = m_model.state();
    const RelinkMode mode = s.relinkMode;
    ExecuteContext context;
    context.counts = executeCounts(s.linkStatusEntries, s.searchText, mode);
    // Asked only where it decides something: it reads each changed original's volume.
    context.hasNonLocalSource = context.counts.originals > 0 && m_linkStatus.hasNonLocalExternalizeSource();
    context.nasPolicy = m_preferences.nasDeletePolicy();
    context.askBeforeExternalize = m_preferences.askBeforeExternalizeOriginal();
    context.askBeforeMediaChange = m_preferences.askBeforeMediaChangeApply();
    QPointer<AutoRelinkView> self(this);
    decideExecute(context, alerts(), [self, mode](const ExecuteDecision &decision) {
        if (!self)
            return;
        if (decision.clearAskBeforeExternalize)
            self->m_preferences.setAskBeforeExternalizeOriginal(false);
        if (decision.clearAskBeforeMediaChange)
            self->m_preferences.setAskBeforeMediaChangeApply(false);
        if (decision.run)
            self->runLinkStatus(decision.approval, mode); // detached: the view neither keeps nor cancels it
    });
}

QCoro::Task<> AutoRelinkView::runLinkStatus(bool approval, RelinkMode mode)
{
    QPointer<AutoRelinkView> self(this);
    const std::function<void(const RelinkResult &)> completed = m_inputs.onRelinkCompleted;
    LinkStatusModel &linkStatus = m_linkStatus;
    AutoRelinkViewModel &model = m_model;
    // Named, not a temporary of the co_await expression: GCC 12 destroys
    // those twice. The rows carry the run's outcome; the result is not read.
    QCoro::Task<FileJobResult> running = linkStatus.executeLinkStatusChanges(approval, mode);
    co_await std::move(running);
    if (completedLinkStatusCount(model.state().linkStatusEntries) >= 1 && completed) {
        RelinkResult result = linkStatus.makeLinkStatusRelinkResult();
        // The externalized originals' journals go with it: the page that
        // writes the library's record closes them once it is on the disk.
        result.journals = linkStatus.takeExternalizeJournals();
        completed(result);
    }
    if (self)
        emit self->runFinished();
}

void AutoRelinkView::applyFixBroken()
{
    const AutoRelinkViewState &s = m_model.state();
    QPointer<AutoRelinkView> self(this);
    decideFixBroken(fixBrokenChangeCount(s.entries, s.searchText), m_preferences.askBeforeFixBrokenApply(), alerts(),
                    [self](const FixBrokenDecision &decision) {
                        if (!self)
                            return;
                        if (decision.clearAskBefore)
                            self->m_preferences.setAskBeforeFixBrokenApply(false);
                        if (decision.run)
                            self->runFixBroken();
                    });
}

QCoro::Task<> AutoRelinkView::runFixBroken()
{
    QPointer<AutoRelinkView> self(this);
    const std::function<void(const RelinkResult &)> completed = m_inputs.onRelinkCompleted;
    AutoRelinkViewModel &model = m_model;
    QCoro::Task<FileJobResult> running = model.applyFixBroken(); // named: see runLinkStatus
    co_await std::move(running);
    if (completedRelinkCount(model.state().entries) >= 1 && completed)
        completed(model.fixBrokenRelinkResult());
    if (self)
        emit self->runFinished();
}

void AutoRelinkView::revealOrReport(const QString &path)
{
    auto *watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher, path] {
        watcher->deleteLater();
        if (watcher->result()) {
            if (m_inputs.reveal)
                m_inputs.reveal(path);
        } else {
            reportMissing(path);
        }
        emit revealOrReportFinished();
    });
    watcher->setFuture(QtConcurrent::run([path] { return QFileInfo::exists(path); }));
}

void AutoRelinkView::reportMissing(const QString &path)
{
    const std::optional<MediaFolder> folder = m_model.mediaFolderContaining(path);
    AlertSpec spec;
    spec.kind = AlertSpec::Kind::missingFile;
    spec.icon = AlertSpec::Icon::information;
    spec.title = localized(QStringLiteral("link_status_missing_file_title"));
    spec.message = folder ? UiText::format(QStringLiteral("link_status_missing_file_message_folder %@"),
                                           {folder->displayName()})
                          : localized(QStringLiteral("link_status_missing_file_message"));
    spec.buttons = {localized(QStringLiteral("link_status_missing_file_reanalyze")),
                    localized(QStringLiteral("link_status_missing_file_close"))};
    spec.defaultButton = 0;
    spec.escapeButton = 1;
    spec.affirmativeButton = 0;
    QPointer<AutoRelinkView> self(this);
    alerts().present(spec, [self, folder, path](const AlertAnswer &answer) {
        if (!self || answer.button != 0)
            return;
        if (folder) {
            self->m_model.refreshFolderOfMissingLocation(folder->id, {normalizedLocationPath(path)});
            return;
        }
        if (self->m_inputs.onReanalyzeRequested)
            self->m_inputs.onReanalyzeRequested();
        if (self->m_inputs.onClose)
            self->m_inputs.onClose();
        if (self->m_window)
            self->m_window->close();
    });
}

} // namespace rc::managemedia
