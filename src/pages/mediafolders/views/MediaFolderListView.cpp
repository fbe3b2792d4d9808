#include "pages/mediafolders/views/MediaFolderListView.h"

#include "appservices/AppPreferences.h"
#include "core/AnalysisTaskManager.h"
#include "core/Clock.h"
#include "core/Localizable.h"
#include "core/Log.h"
#include "ui/ICloudLibraryAlert.h"
#include "pages/mediafolders/Page2Deletion.h"
#include "pages/mediafolders/Page2FolderRemoval.h"
#include "pages/mediafolders/Page2InteractionGate.h"
#include "pages/mediafolders/Page2LibraryMatches.h"
#include "pages/mediafolders/Page2Pipeline.h"
#include "pages/mediafolders/Page2Refresh.h"
#include "pages/mediafolders/Page2RegisteredFolders.h"
#include "pages/mediafolders/Page2RestoreProgress.h"
#include "pages/mediafolders/Page2Rows.h"
#include "pages/mediafolders/Page2Selection.h"
#include "pages/mediafolders/Page2StateSync.h"
#include "pages/mediafolders/Page2TreeExpansion.h"
#include "pages/mediafolders/Page2ViewModel.h"
#include "pages/mediafolders/views/FolderListAccessibility.h"
#include "pages/mediafolders/views/FolderRowMenu.h"
#include "pages/mediafolders/views/FolderListModel.h"
#include "pages/mediafolders/views/FolderRowController.h"
#include "pages/mediafolders/views/FolderRowDelegate.h"
#include "pages/mediafolders/views/Page2Palette.h"
#include "pages/mediafolders/views/Page2ScreenServices.h"
#include "pages/mediafolders/views/PanelShape.h"
#include "platform/ReducedMotion.h"
#include "repositories/FileUsageService.h"
#include "repositories/MediaFoldersService.h"
#include "storage/FolderAnalysisStorageManager.h"
#include "ui/DonutProgressView.h"
#include "ui/KeyboardNavigableList.h"
#include "ui/LibraryLabels.h"
#include "ui/OpenPanels.h"
#include "ui/RowMotion.h"
#include "ui/ScaleFollower.h"
#include "ui/ScaledFont.h"
#include "ui/ScaledLayouts.h"
#include "ui/ScaledLength.h"
#include "ui/SectionHeaderView.h"
#include "ui/SymbolIcons.h"
#include "ui/UITextSizeScaling.h"

#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace rc {
namespace {

const QString kRemovalPauseReason = QStringLiteral("폴더 삭제 확인 대기 중");

QToolButton *symbolButton(const QString &tooltip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setToolTip(tooltip);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    return button;
}

void setSymbol(QToolButton *button, const QString &symbol, double opacity)
{
    QColor color(152, 152, 157);
    color.setAlphaF(float(opacity));
    const int side = scaled(button, 16);
    button->setIcon(QIcon(symbols::pixmap(symbol, side, color, button->devicePixelRatioF())));
    button->setIconSize(QSize(side, side));
}

QWidget *placeholder(QWidget *parent, std::optional<QString> symbol, QStringList lines, bool spinner)
{
    auto *page = new QWidget(parent);
    auto *column = new ScaledVBoxLayout(page, 16, Qt::AlignCenter);
    page->setLayout(column);
    column->addStretch();
    if (spinner) {
        auto *ring = new DonutProgressView(20, 2.5, page);
        ring->setProgress(std::optional<double>());
        column->addWidget(ring, 0, Qt::AlignHCenter);
    }
    if (symbol) {
        auto *icon = new QLabel(page);
        QColor color(152, 152, 157);
        color.setAlphaF(0.5f);
        new ScaleFollower(icon, [icon, name = *symbol, color] {
            const int side = scaled(icon, 48);
            icon->setPixmap(symbols::pixmap(name, side, color, icon->devicePixelRatioF()));
        });
        column->addWidget(icon, 0, Qt::AlignHCenter);
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        auto *label = new QLabel(localized(lines.at(i)), page);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        label->setStyleSheet(QStringLiteral("color: #98989d;"));
        setRelativeFont(label, textStyleFactor(i == 0 ? TextStyle::headline : TextStyle::caption), i == 0);
        label->setContentsMargins(20, 0, 20, 0);
        column->addWidget(label);
    }
    column->addStretch();
    return page;
}

} // namespace

FolderListView::FolderListView(QWidget *parent) : QListView(parent)
{
    installFolderListAccessibility();
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    viewport()->setAutoFillBackground(false);
}

std::pair<int, int> FolderListView::shownRows() const
{
    if (!model() || model()->rowCount() == 0)
        return {0, -1};
    const QRect area = viewport()->rect();
    QModelIndex top = indexAt(QPoint(area.width() / 2, area.top() + 1));
    QModelIndex bottom = indexAt(QPoint(area.width() / 2, area.bottom() - 1));
    const int first = top.isValid() ? top.row() : 0;
    const int last = bottom.isValid() ? bottom.row() : model()->rowCount() - 1;
    return {first, last};
}

void FolderListView::reportShownRows()
{
    m_reportPosted = false;
    const auto [first, last] = shownRows();
    emit shownRowsChanged(first, last);
}

void FolderListView::scheduleReport()
{
    if (m_reportPosted)
        return;
    m_reportPosted = true;
    // After the view has laid the new rows out.
    QTimer::singleShot(0, this, &FolderListView::reportShownRows);
}

void FolderListView::endDeparture()
{
    if (m_motion)
        m_motion->cancelDeparture();
    m_departed = QPixmap();
}

void FolderListView::mouseReleaseEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    auto *rows = qobject_cast<FolderListModel *>(model());
    if (event->button() != Qt::LeftButton || !index.isValid() || !m_controller || !rows) {
        QListView::mouseReleaseEvent(event);
        return;
    }
    // A copy: a click may rebuild the rows under us.
    const FolderListItem item = rows->item(index.row());
    m_controller->click(item, visualRect(index), event->position(), uiFontScaleOf(this));
    event->accept();
}

void FolderListView::paintEvent(QPaintEvent *event)
{
    QListView::paintEvent(event);
    if (m_departed.isNull())
        return;
    const auto departure = m_motion ? m_motion->departure() : std::nullopt;
    if (!departure) {
        m_departed = QPixmap();
        return;
    }
    QPainter painter(viewport());
    painter.setOpacity(departure->opacity);
    painter.drawPixmap(0, m_departedTop, m_departed);
}

void FolderListView::resizeEvent(QResizeEvent *event)
{
    endDeparture();
    QListView::resizeEvent(event);
    scheduleReport();
}

void FolderListView::scrollContentsBy(int dx, int dy)
{
    endDeparture();
    QListView::scrollContentsBy(dx, dy);
    scheduleReport();
}

void FolderListView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    if (m_motion && !m_motion->isChangeOpen())
        endDeparture();
    QListView::rowsInserted(parent, start, end);
    scheduleReport();
}

void FolderListView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    // The picture is taken while the rows are still there; only the part
    // on screen, so a 5,000-file collapse costs one viewport.
    endDeparture();
    if (m_motion && m_motion->isChangeOpen() && model()) {
        const QRect rows = visualRect(model()->index(start, 0)).united(visualRect(model()->index(end, 0)));
        const QRect shown = QRect(0, rows.top(), viewport()->width(), rows.height()) & viewport()->rect();
        if (!shown.isEmpty() && !platform::prefersReducedMotion()) {
            m_departed = viewport()->grab(shown);
            m_departedTop = shown.top();
            if (!m_motion->noteDeparted(start, shown.height()))
                m_departed = QPixmap();
        }
    }
    QListView::rowsAboutToBeRemoved(parent, start, end);
    scheduleReport();
}

MediaFolderListView::MediaFolderListView(Page2ViewModel &model, Page2ScreenServices &services, Actions actions,
                                         QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_services(services)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("mediaFolderList"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    SectionHeaderView::Options header;
    header.titleKey = QStringLiteral("media_folders");
    header.systemImage = QStringLiteral("folder.fill");
    header.showsDivider = true;
    header.dividerHorizontalPadding = 8;
    header.titleAccessory = new LibrarySortMenu(LibrarySortMenu::Scope::mediaFolder, services.preferences);
    m_header = new SectionHeaderView(header, this);
    // The list's own keys for the same: Alt (the Mac's Option) with an arrow.
    const auto withKey = [](const char *key, Qt::Key arrow) {
        return localized(QString::fromLatin1(key)) + QStringLiteral(" - ")
             + QKeySequence(Qt::AltModifier | arrow).toString(QKeySequence::NativeText);
    };
    m_expandAll = symbolButton(withKey("expand_all", Qt::Key_Right), m_header);
    m_collapseAll = symbolButton(withKey("collapse_all", Qt::Key_Left), m_header);
    m_add = symbolButton(localized(QStringLiteral("add_folder")), m_header);
    m_header->addTrailing(m_expandAll);
    m_header->addTrailing(m_collapseAll);
    m_header->addTrailing(m_add);
    connect(m_expandAll, &QToolButton::clicked, this, &MediaFolderListView::expandSelectedFolderTree);
    connect(m_collapseAll, &QToolButton::clicked, this, &MediaFolderListView::collapseSelectedFolderTree);
    connect(m_add, &QToolButton::clicked, this, [this] { presentFolderPicker(); });
    column->addWidget(m_header);

    m_stack = new QStackedWidget(this);
    m_list = new FolderListView(m_stack);
    m_rows = new FolderListModel(
        services.sizes, services.metadataCache,
        [this](const QUuid &id) {
            const auto &byId = m_model.registered().foldersById();
            const auto found = byId.constFind(id);
            return found != byId.cend() && found->isOffline;
        },
        [this](const FolderListItem &item) {
            return folderRowState(item, {m_model, m_services.registry, m_services.tasks});
        },
        this);
    FolderRowController::Actions rowActions;
    rowActions.selectFolder = [this](const QString &url) {
        if (m_actions.selectFolder)
            m_actions.selectFolder(url);
    };
    rowActions.selectFile = [this](const MediaFile &file) {
        if (m_actions.selectFile)
            m_actions.selectFile(file);
    };
    rowActions.removeFolder = [this](const MediaFolder &folder) { removeFolder(folder); };
    m_delegate = new FolderRowDelegate(*m_rows, services.clock, services.icons, this);
    m_controller = std::make_unique<FolderRowController>(model, services, m_delegate->motion(), std::move(rowActions));
    m_list->setModel(m_rows);
    m_list->setAccessibleName(localized(QStringLiteral("media_folders")));
    m_list->setItemDelegate(m_delegate);
    m_list->setMotion(&m_delegate->motion());
    m_list->setController(m_controller.get());
    new ScaleFollower(m_list, [this] {
        const int pad = scaled(m_list, kFolderListPadding);
        m_list->setVerticalPadding(pad);
        m_list->doItemsLayout();
    });
    connect(m_list, &FolderListView::shownRowsChanged, this, &MediaFolderListView::onShownRows);

    // Up and down step the focus; Alt with left or right (which the window's
    // routing leaves to the list) opens or closes the whole tree.
    NavigableKeyActions keys;
    keys.left = [this] {
        const RowMotion::Change change(m_delegate->motion(), RowMotion::kExpansionChangeMs);
        m_model.expansion().collapseFocusedRow(isOptionKeyHeld(m_services));
    };
    keys.right = [this] {
        const RowMotion::Change change(m_delegate->motion(), RowMotion::kExpansionChangeMs);
        m_model.expansion().expandFocusedRow(isOptionKeyHeld(m_services));
    };
    keys.deleteKey = [this] { m_model.deletion().deleteSelectedFile(); };
    KeyboardNavigableModifier::install(m_list, model.rows().folderListNavigator(), std::move(keys));
    installFolderRowMenu(*m_list, *m_rows, *m_controller,
                         [this] { return m_model.rows().folderListNavigator().focusedId(); });
    new NavigableScrollView(m_list, model.rows().folderListNavigator(),
                            std::function<QModelIndex(const QString &)>([this](const QString &id) {
                                const int row = m_rows->rowOf(id);
                                return row < 0 ? QModelIndex() : m_rows->index(row);
                            }));

    m_restoring = placeholder(m_stack, std::nullopt, {QStringLiteral("restoring_media_folders")}, true);
    m_empty = placeholder(m_stack, QStringLiteral("folder.badge.questionmark"),
                          {QStringLiteral("no_media_folders"), QStringLiteral("add_media_folder_description"),
                           QStringLiteral("page2_compare_analysis_guide")},
                          false);
    m_stack->addWidget(m_list);
    m_stack->addWidget(m_restoring);
    m_stack->addWidget(m_empty);
    column->addWidget(m_stack, 1);

    new ScaleFollower(this, [this] { updateHeaderControls(); });

    connect(&model.rows(), &Page2Rows::flatDisplayItemsChanged, this, &MediaFolderListView::refresh);
    connect(&model.registered(), &Page2RegisteredFolders::foldersChanged, this, &MediaFolderListView::refresh);
    connect(&model.stateSync(), &Page2StateSync::objectWillChange, this, &MediaFolderListView::repaintRows);
    connect(&model.refresh(), &Page2Refresh::updatingFolderIdsChanged, this, &MediaFolderListView::repaintRows);
    for (auto signal :
         {&Page2RestoreProgress::restoringFolderIdsChanged, &Page2RestoreProgress::restoringProgressChanged})
        connect(&model.restoreProgress(), signal, this, &MediaFolderListView::repaintRows);
    for (auto signal : {&Page2Selection::missingPathsChanged, &Page2Selection::selectedFileURLChanged,
                        &Page2Selection::selectedFolderURLChanged, &Page2Selection::isAnalyzingChanged,
                        &Page2Selection::isAnalyzingFileChanged})
        connect(&model.selection(), signal, this, &MediaFolderListView::repaintRows);
    connect(&model.libraryMatches(), &Page2LibraryMatches::activeSectionChanged, this,
            &MediaFolderListView::repaintRows);
    connect(&model.registered(), &Page2RegisteredFolders::subfolderAnalysisStateChanged, this,
            &MediaFolderListView::repaintRows);
    connect(&services.tasks, &AnalysisTaskManager::progressChanged, this, &MediaFolderListView::repaintRows);
    connect(&services.tasks, &AnalysisTaskManager::isAnalyzingChanged, this, &MediaFolderListView::repaintRows);
    connect(&services.registry, &MediaFoldersService::expandedFolderIDsChanged, this,
            &MediaFolderListView::repaintRows);
    connect(&services.registry, &MediaFoldersService::expandedSubfolderPathsChanged, this,
            &MediaFolderListView::repaintRows);
    connect(&services.registry, &MediaFoldersService::subfolderAnalysisStateChanged, this,
            &MediaFolderListView::repaintRows);
    refresh();
}

MediaFolderListView::~MediaFolderListView()
{
    // The list outlives the controller by a moment: it must not reach it.
    m_list->setController(nullptr);
    *m_alive = false;
}

void MediaFolderListView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(panelShape(rect(), Qt::BottomLeftCorner), page2palette::panelBackground());
}

void MediaFolderListView::refresh()
{
    if (!m_model.registered().folders().isEmpty())
        m_content = Content::list;
    else if (m_services.isRegistryLoaded && !m_services.isRegistryLoaded())
        m_content = Content::restoring;
    else
        m_content = Content::empty;
    m_stack->setCurrentWidget(m_content == Content::list ? static_cast<QWidget *>(m_list)
                              : m_content == Content::restoring ? m_restoring
                                                                : m_empty);
    m_rows->apply(m_model.rows().flatDisplayItems());
    updateHeaderControls();
}

void MediaFolderListView::repaintRows()
{
    // Only the rows whose state changed are drawn again.
    m_rows->refreshStates();
    updateHeaderControls();
}

void MediaFolderListView::updateHeaderControls()
{
    const Page2TreeExpansion &expansion = m_model.expansion();
    setSymbol(m_expandAll, QStringLiteral("rectangle.expand.vertical"),
              expansion.isSelectedFolderTreeExpanded() || !expansion.selectedFolderTarget() ? 0.3 : 1.0);
    setSymbol(m_collapseAll, QStringLiteral("rectangle.compress.vertical"),
              expansion.isSelectedFolderExpanded() ? 1.0 : 0.3);
    setSymbol(m_add, QStringLiteral("plus.circle"), 1.0);
    m_add->setEnabled(!m_isPresentingFolderPicker);
}

void MediaFolderListView::expandSelectedFolderTree()
{
    if (!m_model.expansion().selectedFolderTarget() || m_model.expansion().isSelectedFolderTreeExpanded())
        return;
    setSelectedFolderTreeExpanded(true);
}

void MediaFolderListView::collapseSelectedFolderTree()
{
    if (!m_model.expansion().isSelectedFolderExpanded())
        return;
    setSelectedFolderTreeExpanded(false);
}

void MediaFolderListView::setSelectedFolderTreeExpanded(bool expanded)
{
    const auto target = m_model.expansion().selectedFolderTarget();
    if (!target)
        return;
    const RowMotion::Change change(m_delegate->motion(), RowMotion::kExpansionChangeMs);
    if (const auto *root = std::get_if<SelectedFolderTarget::Root>(&target->target))
        m_services.registry.setFolderTreeExpanded(root->rootId, expanded);
    else {
        const auto &sub = std::get<SelectedFolderTarget::Subfolder>(target->target);
        m_services.registry.setSubfolderTreeExpanded(sub.folderId, sub.path, expanded);
    }
    m_model.stateSync().requestLocalObjectWillChange();
    m_model.rows().rebuildFlatDisplayItems();
}

QCoro::Task<> MediaFolderListView::presentFolderPicker()
{
    if (m_isPresentingFolderPicker)
        co_return;
    m_isPresentingFolderPicker = true;
    updateHeaderControls();
    m_model.interactionGate().beginHighPriorityInteraction();
    QPointer<MediaFolderListView> self(this);
    Page2ViewModel &model = m_model;
    const qint64 started = m_services.clock.monotonicMs();
    const QString message = localized(QStringLiteral("select_media_folder"));
    std::optional<QStringList> chosen;
    if (m_services.pickFolders)
        chosen = co_await m_services.pickFolders(message);
    else
        chosen = co_await pickFolders(message, true);
    model.interactionGate().endHighPriorityInteraction();
    if (!self)
        co_return;
    m_isPresentingFolderPicker = false;
    updateHeaderControls();
    const double seconds = double(m_services.clock.monotonicMs() - started) / 1000.0;
    const QString prefix = QStringLiteral("⚠️ [Page2 FolderPicker] 패널 응답 지연 경고: ");
    if (!chosen || chosen->isEmpty()) {
        if (seconds > 0.25)
            logLine(prefix + QString::asprintf("%.3f", seconds) + QStringLiteral("s (cancel)"));
        emit folderPickerFinished();
        co_return;
    }
    if (seconds > 0.25)
        logLine(prefix + QString::asprintf("%.3f", seconds) + QStringLiteral("s (selected %1)").arg(chosen->size()));
    // Named, not a temporary of the co_await: GCC 12 destroys those twice.
    QCoro::Task<QStringList> filtering = m_services.filterICloudFolders ? m_services.filterICloudFolders(*chosen)
                                                                        : filterICloudLibrariesWithWarning(*chosen);
    const QStringList kept = co_await filtering;
    if (!kept.isEmpty())
        co_await model.pipeline().addFolders(kept);
    if (self)
        emit self->folderPickerFinished();
}

void MediaFolderListView::removeFolder(const MediaFolder &folder)
{
    if (!m_services.preferences.askBeforeRemoveMediaFolder()) {
        m_model.removal().removeFolder(folder.id);
        return;
    }
    if (m_services.addPauseReason)
        m_services.addPauseReason(folder.id, kRemovalPauseReason);
    FolderRemovalAlert &alert = m_services.removalAlert ? *m_services.removalAlert : FolderRemovalAlert::standard();
    QPointer<MediaFolderListView> self(this);
    const QUuid id = folder.id;
    alert.ask(window(), [self, id](FolderRemovalAlert::Answer answer) {
        if (!self)
            return;
        if (!answer.remove) {
            if (self->m_services.withdrawPause)
                self->m_services.withdrawPause(id);
            return;
        }
        if (answer.dontAskAgain)
            self->m_services.preferences.setAskBeforeRemoveMediaFolder(false);
        // The pause stays: the registry drops it with the folder.
        self->m_model.removal().removeFolder(id);
    });
}

void MediaFolderListView::onShownRows(int first, int last)
{
    m_rows->setVisibleRange(first, last);
    if (last < first)
        return;
    for (int row = std::max(first, 0); row <= last && row < m_rows->rowCount(); ++row) {
        const FolderListItem &item = m_rows->item(row);
        if (item.kind != FolderListItem::Kind::rootFolder)
            continue;
        const MediaFolder *folder = item.folder();
        if (!folder || m_loadedCachedAnalysis.contains(folder->id) || m_model.restoreProgress().isUsageDataReady()
            || !folder->resolvedURL)
            continue;
        m_loadedCachedAnalysis.insert(folder->id);
        loadCachedAnalysis(*folder->resolvedURL);
    }
}

QCoro::Task<> MediaFolderListView::loadCachedAnalysis(QString url)
{
    const std::shared_ptr<bool> alive = m_alive;
    FolderAnalysisStorageManager &analyses = m_services.analyses;
    const std::optional<StoredFolderAnalysis> record = co_await analyses.getStoredAsync(url);
    if (!*alive)
        co_return;
    if (record) {
        if (m_actions.cachedDataLoaded)
            m_actions.cachedDataLoaded(url, record->analysisResult);
        if (!m_services.usage.isInitializing())
            m_services.usage.updateUsedPaths(record->analysisResult);
        else
            updateUsedPathsWhenReady(record->analysisResult);
    }
    emit cachedAnalysisLoadFinished(url);
}

QCoro::Task<> MediaFolderListView::updateUsedPathsWhenReady(FolderAnalysisResult result)
{
    // The usage marks are not tied to the row: the wait runs to its end.
    FileUsageService &usage = m_services.usage;
    Clock &clock = m_services.clock;
    for (int waits = 0; waits < 100 && usage.isInitializing(); ++waits)
        (void)co_await clock.sleep(std::chrono::milliseconds(100));
    usage.updateUsedPaths(result);
}

} // namespace rc
