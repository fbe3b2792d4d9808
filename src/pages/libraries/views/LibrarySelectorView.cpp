#include "pages/libraries/views/LibrarySelectorView.h"

#include "appservices/AppPreferences.h"
#include "core/AnalysisTaskManager.h"
#include "core/Clock.h"
#include "core/Localizable.h"
#include "library/FCPQuickScanService.h"
#include "model/UiText.h"
#include "model/VolumeNames.h"
#include "monitored/MonitoredFoldersManager.h"
#include "pages/libraries/Page1AutoLoad.h"
#include "pages/libraries/Page1FileSelection.h"
#include "pages/libraries/Page1FolderStates.h"
#include "pages/libraries/Page1Keyboard.h"
#include "pages/libraries/Page1ShownLibrary.h"
#include "pages/libraries/Page1ViewModel.h"
#include "pages/libraries/QuickScanTexts.h"
#include "pages/libraries/views/LibraryRowMenu.h"
#include "pages/libraries/views/Page1Widgets.h"
#include "pages/libraries/views/RowParts.h"
#include "ui/DonutProgressView.h"
#include "ui/FocusEntry.h"
#include "ui/FileListRow.h"
#include "ui/KeyboardNavigableList.h"
#include "ui/KindColors.h"
#include "ui/LibraryGlyph.h"
#include "ui/LibraryLabels.h"
#include "ui/ScaleFollower.h"
#include "ui/ScaledFrames.h"
#include "ui/ScaledLayouts.h"
#include "ui/ScaledLength.h"
#include "ui/SectionHeaderView.h"
#include "ui/ShellColors.h"
#include "ui/SymbolIcons.h"
#include "ui/UITextSizeScaling.h"
#include "ui/UniformRowListView.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace rc {

namespace {

constexpr double kRowSpacing = 2;

} // namespace

ScanningStatusTexts scanningStatusTexts(const QString &statusText)
{
    using Scan = FCPQuickScanService;
    if (statusText == Scan::spotlightStatusKey || statusText == Scan::volumesStatusKey
        || statusText == Scan::doneStatusKey)
        return {QString(), localized(statusText)};
    if (statusText.endsWith(Scan::volumeStatusSuffix)) {
        const QString volume = statusText.chopped(Scan::volumeStatusSuffix.size());
        if (volume.isEmpty())
            return {};
        return {volume, UiText::format(Scan::volumeStatusFormatKey, {volume})};
    }
    return {QString(), statusText};
}

// ---- the empty state ----

namespace {

QWidget *makeEmptyFoldersView(QWidget *parent)
{
    auto *view = new QWidget(parent);
    auto *stack = new ScaledVBoxLayout(view, 12, Qt::AlignCenter);
    view->setLayout(stack);
    setScaledPadding(view, 0, 40);
    auto *symbol = new QLabel(view);
    symbol->setAlignment(Qt::AlignCenter);
    new ScaleFollower(symbol, [symbol] {
        const int side = scaled(symbol, 40);
        symbol->setPixmap(symbols::pixmap(QStringLiteral("folder.badge.plus"), side, shellcolors::secondaryText(),
                                          symbol->devicePixelRatioF()));
    });
    stack->addWidget(symbol, 0, Qt::AlignHCenter);
    auto *title = styledLabel(localized(QStringLiteral("no_libraries_added")), TextStyle::headline,
                              shellcolors::secondaryText(), view);
    title->setAlignment(Qt::AlignCenter);
    stack->addWidget(title);
    auto *hint = styledLabel(localized(QStringLiteral("add_library_hint")), TextStyle::caption,
                             shellcolors::secondaryText(), view);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    stack->addWidget(hint);
    QColor guideColor = shellcolors::secondaryText();
    guideColor.setAlphaF(0.9f);
    auto *guide = styledLabel(localized(QStringLiteral("page1_compare_analysis_guide")), TextStyle::caption,
                              guideColor, view);
    guide->setAlignment(Qt::AlignCenter);
    guide->setWordWrap(true);
    stack->addWidget(guide);
    stack->addStretch();
    return view;
}

} // namespace

// ---- the panel ----

LibrarySelectorView::LibrarySelectorView(Page1ViewModel &model, MonitoredFoldersManager &folders,
                                         AppPreferences &preferences, FileIcons &icons,
                                         Page1FolderLibraries::Services sectionServices, FileManagerRequests files,
                                         Inputs inputs, QWidget *parent)
    : QWidget(parent), m_model(model), m_folders(folders), m_preferences(preferences),
      m_sectionServices(std::move(sectionServices)), m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("LibrarySelectorView"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, page1colors::panel());
    setPalette(palette);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *glyph = new FCPLibraryGlyph(shellcolors::secondaryText());
    setScaledFixedFrame(glyph, 16, 16);
    SectionHeaderView::Options header;
    header.titleKey = QStringLiteral("libraries");
    header.customIcon = glyph;
    header.titleAccessory = new LibrarySortMenu(LibrarySortMenu::Scope::library, preferences);
    header.iconColor = kindcolors::primaryText();
    header.showsDivider = true;
    header.dividerHorizontalPadding = 8;
    auto *headerView = new SectionHeaderView(header, this);

    m_idleControls = new QWidget(headerView);
    auto *idle = new ScaledHBoxLayout(m_idleControls, 6);
    m_idleControls->setLayout(idle);
    idle->setContentsMargins(0, 0, 0, 0);
    auto *scan = new QPushButton(localized(quickscantexts::searchButtonKey), m_idleControls);
    scan->setToolTip(localized(quickscantexts::searchButtonTooltipKey));
    setStyledFont(scan, TextStyle::callout);
    connect(scan, &QPushButton::clicked, this, [this] {
        if (m_inputs.onQuickScan)
            m_inputs.onQuickScan();
    });
    m_quickScanButton = scan;
    idle->addWidget(scan);
    auto *add = new SymbolButton(QStringLiteral("plus.circle"), shellcolors::secondaryText(),
                                 QStringLiteral("add_library"), TextStyle::body, m_idleControls);
    connect(add, &QToolButton::clicked, this, [this] {
        if (m_inputs.onAddFolder)
            m_inputs.onAddFolder();
    });
    m_addButton = add;
    idle->addWidget(add);
    headerView->addTrailing(m_idleControls);

    m_scanControls = new QWidget(headerView);
    auto *scanning = new ScaledHBoxLayout(m_scanControls, 6);
    m_scanControls->setLayout(scanning);
    scanning->setContentsMargins(0, 0, 0, 0);
    m_scanGroup = new QWidget(m_scanControls);
    auto *group = new ScaledHBoxLayout(m_scanGroup, 6);
    m_scanGroup->setLayout(group);
    group->setContentsMargins(0, 0, 0, 0);
    m_scanRing = new DonutProgressView(14, 2, m_scanGroup);
    m_scanRing->progressColor = shellcolors::accent();
    group->addWidget(m_scanRing);
    m_scanningPrefix = styledLabel(QString(), TextStyle::caption, shellcolors::secondaryText(), m_scanGroup);
    group->addWidget(m_scanningPrefix);
    auto *ellipsis = new AnimatedEllipsis(m_scanGroup);
    setStyledFont(ellipsis, TextStyle::caption);
    setScaledFixedFrame(ellipsis, 12, std::nullopt);
    group->addWidget(ellipsis);
    scanning->addWidget(m_scanGroup);
    auto *stop = new SymbolButton(QStringLiteral("stop.circle"), kindcolors::red(), QString(), TextStyle::body,
                                  m_scanControls);
    stop->setToolTip(localized(quickscantexts::stopTooltipKey));
    connect(stop, &QToolButton::clicked, this, [this] {
        if (m_inputs.onCancelQuickScan)
            m_inputs.onCancelQuickScan();
    });
    m_stopButton = stop;
    scanning->addWidget(stop);
    headerView->addTrailing(m_scanControls);
    m_scanControls->hide();
    root->addWidget(headerView);

    m_body = new QStackedWidget(this);
    m_body->addWidget(makeEmptyFoldersView(m_body));
    m_list = new UniformRowListView(kRowSpacing, m_body);
    m_list->setObjectName(QStringLiteral("libraryList"));
    m_list->setModel(&m_listModel);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setUniformItemSizes(false);
    m_list->viewport()->setAutoFillBackground(false);
    setScaledPadding(m_list, Qt::LeftEdge | Qt::RightEdge | Qt::TopEdge, 12);
    m_delegate = new LibraryRowDelegate(m_list, m_listModel, m_sectionServices.clock, icons, std::move(files));
    m_list->setItemDelegate(m_delegate);
    m_list->setAccessibleName(localized(QStringLiteral("libraries")));
    new FocusEntry(m_list, [this] { m_model.keyboard().takeKeysInLibraries(); });
    // The rows' painted buttons as a menu the keyboard reaches (the Menu
    // key, Shift+F10), for the library the keyboard is on.
    installLibraryRowMenu(*m_list, m_listModel, *m_delegate, [this] {
        const std::optional<FCPLibraryInfo> &selected = m_model.shownLibrary().selectedLibrary();
        return selected ? selected->url : QString();
    });
    m_body->addWidget(m_list);
    root->addWidget(m_body, 1);

    KeyboardNavigableModifier::install(m_list, m_model.keyboard().libraryNavigator());
    new NavigableScrollView(m_list, m_model.keyboard().libraryNavigator(),
                            std::function<QModelIndex(const QString &)>(
                                [this](const QString &url) { return m_listModel.indexOfLibrary(url); }));

    connect(&m_folders, &MonitoredFoldersManager::foldersChanged, this, [this] {
        if (m_folders.folders().size() != m_folderCount) {
            m_folderCount = m_folders.folders().size();
            refreshSupplementalDatesIfSorted();
        }
        syncSections();
    });
    connect(&m_folders, &MonitoredFoldersManager::folderLibrariesChanged, this,
            &LibrarySelectorView::scheduleRowRebuild);
    // What every section's rows draw from the page model: followed here
    // once for all sections.
    Page1FolderStates &states = m_model.folderStates();
    for (auto signal : {&Page1FolderStates::folderAnalysisStatesChanged,
                        &Page1FolderStates::prewarmingProgressByLibraryChanged})
        connect(&states, signal, this, &LibrarySelectorView::scheduleRowRebuild);
    connect(&m_model.shownLibrary(), &Page1ShownLibrary::selectedFileURLChanged, this,
            &LibrarySelectorView::scheduleRowRebuild);
    connect(&m_model.fileSelection(), &Page1FileSelection::missingLibraryPathsChanged, this,
            &LibrarySelectorView::scheduleRowRebuild);
    if (m_sectionServices.tasks)
        connect(m_sectionServices.tasks, &AnalysisTaskManager::progressChanged, this,
                &LibrarySelectorView::scheduleRowRebuild);
    connect(&m_folders, &MonitoredFoldersManager::dateCacheVersionChanged, this, [this] {
        m_model.folderStates().refreshReadyLibraryFiles();
        rebuildRows();
    });
    connect(&m_preferences, &AppPreferences::librarySortFieldChanged, this, [this] {
        refreshSupplementalDatesIfSorted();
        m_model.folderStates().refreshReadyLibraryFiles();
        rebuildRows();
    });
    connect(&m_preferences, &AppPreferences::librarySortDirectionChanged, this, [this] {
        m_model.folderStates().refreshReadyLibraryFiles();
        rebuildRows();
    });
    m_folderCount = m_folders.folders().size();
    syncSections();
}

LibrarySelectorView::~LibrarySelectorView() = default;

void LibrarySelectorView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_appeared)
        return;
    m_appeared = true;
    refreshSupplementalDatesIfSorted();
    m_model.folderStates().refreshReadyLibraryFiles();
    m_model.autoLoad().autoLoadLastLibraryIfNeeded();
}

void LibrarySelectorView::refreshSupplementalDatesIfSorted()
{
    if (m_preferences.librarySortField() != LibrarySortField::name)
        m_folders.refreshSupplementalDates();
}

void LibrarySelectorView::setQuickScan(bool isScanning, double progress, const QString &statusText)
{
    m_idleControls->setVisible(!isScanning);
    m_scanControls->setVisible(isScanning);
    m_scanRing->setProgress(std::clamp(progress, 0.0, 1.0));
    const ScanningStatusTexts texts = scanningStatusTexts(statusText);
    m_scanningPrefix->setText((texts.prefix.isEmpty() ? QString() : texts.prefix + u' ')
                              + localized(quickscantexts::searchingKey));
    m_scanGroup->setToolTip(texts.tooltip);
}

bool LibrarySelectorView::showsEmptyState() const
{
    return m_body->currentIndex() == 0;
}

void LibrarySelectorView::syncSections()
{
    const bool outermost = !std::exchange(m_syncingSections, true);
    QHash<QUuid, Page1FolderLibraries *> kept;
    for (const MonitoredFolder &folder : m_folders.folders()) {
        Page1FolderLibraries *section = m_sections.take(folder.id);
        if (section) {
            section->setFolder(folder);
        } else {
            const QUuid id = folder.id;
            section = new Page1FolderLibraries(
                folder, m_sectionServices,
                [this, id] {
                    Page1FolderLibraries *gone = m_sections.value(id);
                    if (!gone || !m_inputs.removeFolder)
                        return;
                    m_inputs.removeFolder(gone->folder(), m_model.folderStates().folderFileLists().value(id));
                },
                [this, id](const QList<QString> &urls, const QHash<QString, LibraryAnalysisState> &states,
                           const QHash<QString, StoredLibraryData> &records) {
                    reportSection(id, urls, states, records);
                },
                this);
            connect(section, &Page1FolderLibraries::rowsChanged, this, &LibrarySelectorView::scheduleRowRebuild);
            kept.insert(id, section);
            section->appear();
            continue;
        }
        kept.insert(folder.id, section);
    }
    for (Page1FolderLibraries *gone : std::as_const(m_sections)) {
        gone->disappear();
        gone->deleteLater();
    }
    m_sections = kept;
    if (outermost) {
        m_syncingSections = false;
        if (std::exchange(m_readyFilesStale, false))
            m_model.folderStates().refreshReadyLibraryFiles();
    }
    rebuildRows();
}

void LibrarySelectorView::scheduleRowRebuild()
{
    if (std::exchange(m_rowRebuildQueued, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_rowRebuildQueued = false;
            rebuildRows();
        },
        Qt::QueuedConnection);
}

void LibrarySelectorView::rebuildRows()
{
    QList<LibraryListModel::Row> rows;
    const QList<MonitoredFolder> folders = m_folders.sortedFolders();
    for (const MonitoredFolder &folder : folders) {
        Page1FolderLibraries *section = m_sections.value(folder.id);
        if (!section)
            continue;
        // A folder that could not be listed says so, even with nothing
        // listed before: silence would read as a folder without libraries.
        const bool listingFailed = !section->listingFailureText().isEmpty();
        if (section->fileList().isEmpty() && !listingFailed)
            continue;
        if (section->showsInaccessibleNotice() || listingFailed) {
            rows.append({section, QString(), true});
            if (!listingFailed)
                continue;
        }
        for (const QString &url : section->fileList())
            rows.append({section, url, false});
    }
    m_listModel.setRows(std::move(rows));
    // What the kept rows show (a status, a size) may have changed with them.
    m_list->viewport()->update();
    m_body->setCurrentIndex(m_folders.folders().isEmpty() ? 0 : 1);
}

void LibrarySelectorView::reportSection(const QUuid &folderId, const QList<QString> &urls,
                                        const QHash<QString, LibraryAnalysisState> &states,
                                        const QHash<QString, StoredLibraryData> &records)
{
    m_model.folderStates().setFolderTables(folderId, urls, states, records);
    // Hundreds of sections report while a drive search registers its
    // libraries: the ready list, which walks every folder, is made again
    // once for all the reports of one turn of the event loop.
    if (m_syncingSections) {
        m_readyFilesStale = true;
        return;
    }
    if (std::exchange(m_readyFilesStale, true))
        return; // made again at the turn already asked for
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (std::exchange(m_readyFilesStale, false))
                m_model.folderStates().refreshReadyLibraryFiles();
        },
        Qt::QueuedConnection);
}

} // namespace rc
