#include "pages/libraries/views/LibraryInfoView.h"

#include "core/Localizable.h"
#include "library/FCPLibraryWatcher.h"
#include "model/DateTimeFormat.h"
#include "model/FileSizeFormat.h"
#include "model/UiText.h"
#include "model/VolumeNames.h"
#include "pages/libraries/Page1RenderCache.h"
#include "pages/libraries/Page1ShownLibrary.h"
#include "pages/libraries/Page1ViewModel.h"
#include "pages/libraries/views/EventRowDelegate.h"
#include "pages/libraries/views/Page1Widgets.h"
#include "pages/libraries/views/RenderStatsCard.h"
#include "ui/ElidedLabel.h"
#include "ui/FileIcons.h"
#include "ui/FileListRow.h"
#include "ui/KeyboardNavigableList.h"
#include "ui/KindColors.h"
#include "ui/LibraryGlyph.h"
#include "ui/MediaBadges.h"
#include "ui/ScaleFollower.h"
#include "ui/ScaledFrames.h"
#include "ui/ScaledLayouts.h"
#include "ui/ScaledLength.h"
#include "ui/ShellColors.h"
#include "ui/StackingRow.h"
#include "ui/SymbolIcons.h"
#include "ui/UITextSizeScaling.h"
#include "ui/UniformRowListView.h"

#include <QFileInfo>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>

namespace rc {

namespace {

QString dateText(const QDateTime &date)
{
    return formatDateTimeShort(date);
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.12); border: none;"));
    return line;
}

} // namespace

std::optional<FCPBasicInfo> liveBasicInfo(bool isWatching, const std::optional<FCPBasicInfo> &current,
                                          const std::optional<QString> &watchedPath,
                                          const std::optional<FCPLibraryInfo> &library)
{
    if (!isWatching || !current || !library || !watchedPath || *watchedPath != library->url)
        return std::nullopt;
    return current;
}

QList<InfoLine> basicInfoLines(const FCPLibraryInfo &library, const std::optional<FCPBasicInfo> &live)
{
    QList<InfoLine> lines;
    lines.append({localized(QStringLiteral("total_size")), live ? formatFileSize(live->totalSizeBytes, NoSizeText::zeroKBAtZero) : library.totalSize});
    lines.append({localized(QStringLiteral("original_media")),
                  live ? formatFileSize(live->originalMediaSizeBytes, NoSizeText::zeroKBAtZero) : library.originalMediaSize});
    const qint64 events = live ? live->eventCount : library.events.size();
    lines.append({localized(QStringLiteral("events")), UiText::fromKey(QStringLiteral("item_count %lld"), {events}).text()});
    const qint64 projects = live ? live->projectCount : library.projectCount;
    lines.append(
        {localized(QStringLiteral("projects")), UiText::fromKey(QStringLiteral("item_count %lld"), {projects}).text()});
    if (library.creationDate)
        lines.append({localized(QStringLiteral("created")), dateText(*library.creationDate)});
    const std::optional<QDateTime> modified =
        live && live->modificationDate ? live->modificationDate : library.modificationDate;
    if (modified)
        lines.append({localized(QStringLiteral("modified")), dateText(*modified)});
    return lines;
}

MediaFilter toggledEventFilter(const MediaFilter &current, const FCPEvent &event)
{
    const MediaFilter filter = MediaFilter::event(event);
    return current == filter ? MediaFilter::all() : filter;
}

// ---- the panel ----

LibraryInfoView::LibraryInfoView(Page1ViewModel &model, FCPLibraryWatcher *watcher, RenderStatsCard *card,
                                 FileIcons &icons, QWidget *parent)
    : QWidget(parent), m_model(model), m_watcher(watcher), m_icons(icons), m_card(card)
{
    setObjectName(QStringLiteral("LibraryInfoView"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    root->addWidget(m_stack);

    auto *empty = new QWidget(m_stack);
    auto *emptyStack = new QVBoxLayout(empty);
    emptyStack->addStretch();
    QColor glyphColor = shellcolors::secondaryText();
    glyphColor.setAlphaF(0.5f);
    auto *glyph = new FCPLibraryGlyph(glyphColor, empty);
    setScaledFixedFrame(glyph, 38, 38);
    emptyStack->addWidget(glyph, 0, Qt::AlignHCenter);
    auto *hint = styledLabel(localized(QStringLiteral("select_a_library")), TextStyle::body,
                             shellcolors::secondaryText(), empty);
    hint->setAlignment(Qt::AlignCenter);
    emptyStack->addWidget(hint);
    emptyStack->addStretch();
    m_stack->addWidget(empty);

    // The details scroll when the panel is shorter than they are (a large
    // text size) instead of being pressed together until rows vanish.
    auto *scroller = new QScrollArea(m_stack);
    scroller->setAccessibleName(localized(QStringLiteral("library_information")));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->viewport()->setAutoFillBackground(false);
    auto *shown = new QWidget(scroller);
    auto *content = new ScaledVBoxLayout(shown, 6);
    shown->setLayout(content);
    setScaledPadding(shown, Qt::LeftEdge | Qt::RightEdge, 12);
    setScaledPadding(shown, Qt::TopEdge, 10);
    setScaledPadding(shown, Qt::BottomEdge, 12);
    auto *header = new QWidget(shown);
    auto *headerRow = new ScaledHBoxLayout(header, 8);
    header->setLayout(headerRow);
    headerRow->setContentsMargins(0, 0, 0, 0);
    m_icon = new QLabel(header);
    headerRow->addWidget(m_icon);
    m_name = styledLabel(QString(), TextStyle::title3, kindcolors::primaryText(), header, QFont::DemiBold);
    headerRow->addWidget(m_name);
    // A long folder is shortened in the middle: its start and its last
    // folders stay readable.
    m_folder = new ElidedLabel(QString(), header);
    m_folder->setObjectName(QStringLiteral("libraryInfoFolder"));
    QPalette folderPalette = m_folder->palette();
    folderPalette.setColor(QPalette::WindowText, shellcolors::secondaryText());
    m_folder->setPalette(folderPalette);
    setStyledFont(m_folder, TextStyle::caption2);
    headerRow->addWidget(m_folder, 1);
    content->addWidget(header);
    content->addWidget(divider(shown));

    m_detail = new QWidget(shown);
    auto *detail = new ScaledVBoxLayout(m_detail, 6);
    m_detail->setLayout(detail);
    detail->setContentsMargins(0, 0, 0, 0);
    // The figures and the card scroll in a part of their own when the panel
    // is short (a large text size): the event list keeps its first rows in
    // sight instead of being pressed down to one row or below the panel.
    auto *figures = new QScrollArea(m_detail);
    figures->setObjectName(QStringLiteral("libraryInfoFigures"));
    figures->setAccessibleName(localized(QStringLiteral("basic_info")));
    figures->setFrameShape(QFrame::NoFrame);
    figures->setWidgetResizable(true);
    figures->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    figures->viewport()->setAutoFillBackground(false);
    auto *infoRow = new QWidget(figures);
    auto *infoRowStack = new ScaledHBoxLayout(infoRow, 12, Qt::AlignTop);
    infoRow->setLayout(infoRowStack);
    infoRowStack->setContentsMargins(0, 0, 0, 0);
    auto *infoColumnHost = new QWidget(infoRow);
    m_infoColumn = new ScaledVBoxLayout(infoColumnHost, 6);
    infoColumnHost->setLayout(m_infoColumn);
    m_infoColumn->setContentsMargins(0, 0, 0, 0);
    infoRowStack->addWidget(infoColumnHost, 1, Qt::AlignTop);
    if (m_card) {
        m_card->setParent(infoRow);
        infoRowStack->addWidget(m_card, 1, Qt::AlignTop);
        m_card->setOnCacheDeleted(
            [this](const QString &libraryPath) { m_model.renderCache().handleRenderCacheDeleted(libraryPath); });
    }
    // In a narrow window the card goes below the basic information rather
    // than cutting both columns' labels.
    new StackingRow(*infoRow, *infoRowStack);
    figures->setWidget(infoRow);
    infoRow->setAutoFillBackground(false); // the panel draws its own fill
    m_figures = figures;
    detail->addWidget(figures);
    detail->addWidget(divider(m_detail));
    detail->addWidget(styledLabel(localized(QStringLiteral("event_list")), TextStyle::subheadline,
                                  kindcolors::primaryText(), m_detail, QFont::DemiBold));
    m_eventList = new UniformRowListView(2, m_detail);
    m_eventList->setObjectName(QStringLiteral("eventList"));
    m_eventList->setAccessibleName(localized(QStringLiteral("event_list")));
    m_eventList->setModel(&m_events);
    m_eventList->setFrameShape(QFrame::NoFrame);
    m_eventList->setSelectionMode(QAbstractItemView::NoSelection);
    m_eventList->viewport()->setAutoFillBackground(false);
    auto *delegate = new EventRowDelegate(m_events, m_model.shownLibrary(), m_eventList);
    delegate->onTap = [this](const FCPEvent &event) { toggleEventFilter(event); };
    m_eventList->setItemDelegate(delegate);
    detail->addWidget(m_eventList, 1);
    // Beyond the list's first rows, the figures have the room they need.
    detail->setStretch(0, 0);
    content->addWidget(m_detail, 1);
    scroller->setWidget(shown);
    shown->setAutoFillBackground(false); // the panel draws its own fill
    m_stack->addWidget(scroller);

    m_eventNavigator.debounceInterval = std::chrono::milliseconds(0);
    KeyboardNavigableModifier::install(m_eventList, m_eventNavigator);
    // The page routes its arrows between the library and media lists; the
    // events move the filter only while their list has the focus.
    keepArrowKeys(m_eventList);
    new NavigableScrollView(m_eventList, m_eventNavigator, std::function<QModelIndex(const QUuid &)>(
                                                               [this](const QUuid &id) { return m_events.indexOf(id); }));

    connect(&m_model.shownLibrary(), &Page1ShownLibrary::mediaFilterChanged, this, [this] { m_events.repaintAll(); });
    if (m_watcher) {
        for (auto signal : {&FCPLibraryWatcher::currentBasicInfoChanged, &FCPLibraryWatcher::isWatchingChanged})
            connect(m_watcher, signal, this, &LibraryInfoView::refreshInfo);
    }
    new ScaleFollower(this, [this] {
        if (m_library)
            m_icon->setPixmap(m_icons.icon(m_library->url).pixmap(scaled(m_icon, 36)));
        keepFirstEventRowsInSight();
    });
    setLibrary(std::nullopt);
}

void LibraryInfoView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    fillPage1Panel(painter, rect(), Qt::BottomLeftCorner);
}

void LibraryInfoView::setLibrary(std::optional<FCPLibraryInfo> library)
{
    const bool urlChanged = (library ? library->url : QString()) != (m_library ? m_library->url : QString());
    const bool wasEmpty = !m_library;
    m_library = std::move(library);
    m_stack->setCurrentIndex(m_library ? 1 : 0);
    if (m_card)
        m_card->setLibrary(m_library ? std::optional<QString>(m_library->url) : std::nullopt,
                           m_library ? m_library->renderStats : FCPRenderStats{});
    if (!m_library) {
        m_events.setEvents({});
        m_lines.clear();
        return;
    }
    m_name->setText(m_library->name);
    m_folder->setFullText(volumePrefixedDisplayPath(QFileInfo(m_library->url).path()));
    m_icon->setPixmap(m_icons.icon(m_library->url).pixmap(scaled(m_icon, 36)));
    // The events shown follow the library; the navigator is set up again
    // when a library appears or another one replaces it.
    m_events.setEvents(m_library->events);
    keepFirstEventRowsInSight();
    if (wasEmpty || urlChanged)
        configureEventNavigator(m_library->events);
    refreshInfo();
}

void LibraryInfoView::keepFirstEventRowsInSight()
{
    constexpr int kRowsKept = 3;
    const int rows = std::min<int>(kRowsKept, m_events.rowCount());
    // A list's spacing lies around each of its rows.
    int height = 0;
    for (int row = 0; row < rows; ++row)
        height += m_eventList->sizeHintForRow(row) + 2 * m_eventList->spacing();
    m_eventList->setMinimumHeight(height + 2 * m_eventList->frameWidth());
    // The figures yield first, down to their own first lines.
    m_figures->setMinimumHeight(std::min(m_figures->widget()->sizeHint().height(), 3 * fontMetrics().lineSpacing()));
}

void LibraryInfoView::setAnalyzing(bool analyzing)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_detail->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(m_detail);
        m_detail->setGraphicsEffect(effect);
    }
    effect->setOpacity(analyzing ? 0.4 : 1.0);
    m_detail->setEnabled(!analyzing);
}

void LibraryInfoView::refreshInfo()
{
    if (!m_library)
        return;
    const std::optional<FCPBasicInfo> live =
        m_watcher ? liveBasicInfo(m_watcher->isWatching(), m_watcher->currentBasicInfo(), m_watcher->libraryPath(),
                                  m_library)
                  : std::nullopt;
    const QList<InfoLine> lines = basicInfoLines(*m_library, live);
    if (lines == m_lines && m_infoColumn->count() > 0)
        return;
    m_lines = lines;
    while (QLayoutItem *item = m_infoColumn->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QWidget *host = m_infoColumn->parentWidget();
    m_infoColumn->addWidget(styledLabel(localized(QStringLiteral("basic_info")), TextStyle::subheadline,
                                        kindcolors::primaryText(), host, QFont::DemiBold));
    for (const InfoLine &line : std::as_const(m_lines))
        m_infoColumn->addWidget(new InfoRow(line.label, line.value, host));
    m_infoColumn->addStretch();
}

void LibraryInfoView::configureEventNavigator(const QList<FCPEvent> &events)
{
    m_eventNavigator.debounceInterval = std::chrono::milliseconds(0);
    m_eventNavigator.onImmediateSelect = [this, events](const QUuid &id) {
        for (const FCPEvent &event : events)
            if (event.id == id) {
                m_model.shownLibrary().setMediaFilter(MediaFilter::event(event));
                return;
            }
    };
    QList<QUuid> ids;
    for (const FCPEvent &event : events)
        ids.append(event.id);
    m_eventNavigator.setItems(std::move(ids));
}

void LibraryInfoView::toggleEventFilter(const FCPEvent &event)
{
    m_model.shownLibrary().setMediaFilter(toggledEventFilter(m_model.shownLibrary().mediaFilter(), event));
    m_eventNavigator.select(event.id);
}

} // namespace rc
