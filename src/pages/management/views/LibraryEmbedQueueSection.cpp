#include "pages/management/views/LibraryEmbedQueueSection.h"

#include "core/Localizable.h"
#include "model/UiText.h"

#include "fileops/LibraryEmbedValidator.h"
#include "model/AtomicBool.h"
#include "pages/management/Page3EmbedQueue.h"
#include "pages/management/Page3EmbedRun.h"
#include "pages/management/Page3Selection.h"
#include "pages/management/Page3TransferActivity.h"
#include "pages/management/Page3ViewModel.h"
#include "pages/management/views/EmbedQueueListModel.h"
#include "pages/management/views/EmbedQueueRowDelegate.h"
#include "pages/management/views/Page3DragPayload.h"
#include "ui/ElidedLabel.h"
#include "ui/FocusRing.h"
#include "ui/RowMenu.h"
#include "pages/management/views/Page3ViewKit.h"
#include "pages/management/views/Page3ViewRules.h"
#include "pages/management/views/TransferProgressHeaderView.h"
#include "ui/ElidedLabel.h"
#include "ui/FileIcons.h"
#include "ui/KindColors.h"
#include "ui/RowMotion.h"
#include "ui/ScaledLength.h"
#include "ui/ShellColors.h"
#include "ui/SymbolIcons.h"

#include <QDragEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace rc::page3 {

namespace {

const QString kEmbedExpansionMotionKey = QStringLiteral("expansion");
const QString kEmbedDropMotionKey = QStringLiteral("drop");

// "chevron.right" turned by `angle` degrees about its centre.
QIcon turnedEmbedChevron(double angle, int side, qreal ratio)
{
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(side / 2.0, side / 2.0);
    painter.rotate(angle);
    symbols::paint(painter, QRectF(-side / 2.0, -side / 2.0, side, side), QStringLiteral("chevron.right"),
                   kindcolors::primaryText());
    painter.end();
    return QIcon(pixmap);
}

QLabel *embedLabel(const QString &text, QWidget *parent, const QColor &color, double sizeFactor)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    if (sizeFactor != 1.0) {
        QFont font = label->font();
        font.setPointSizeF(font.pointSizeF() * sizeFactor);
        label->setFont(font);
    }
    if (color.isValid()) {
        // A palette, not a style sheet: a card is built per library and a
        // style sheet per label costs a style pass each.
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
    }
    return label;
}

bool runningEmbed(const Page3ViewModel &model)
{
    return model.transferActivity().activeTransfer().kind == ActiveTransfer::Kind::externalToLibrary;
}

} // namespace

bool LibraryEmbedQueueSection::isDropAcceptable(const Page3ViewModel &model)
{
    const std::optional<LibraryEmbedQueueState> &state = model.embedQueue().libraryEmbedState();
    const ActiveTransfer::Kind kind = model.transferActivity().activeTransfer().kind;
    return state && state->mediaLocationIsInLibrary && kind != ActiveTransfer::Kind::externalToLibrary
           && kind != ActiveTransfer::Kind::libraryToExternal;
}

QList<QPair<LibraryEmbedRejectReason, qint64>>
LibraryEmbedQueueSection::rejectEntries(const LibraryEmbedRejectSummary &summary)
{
    QList<std::tuple<qint64, QString, LibraryEmbedRejectReason>> sorted;
    for (auto it = summary.counts.cbegin(); it != summary.counts.cend(); ++it)
        sorted.append({it.value(), LibraryEmbedValidator::localizedMessage(it.key()), it.key()});
    // Plain code-unit order of the messages, not a localized compare: the
    // order is the same in every locale's sorting rules.
    std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) {
        if (std::get<0>(a) != std::get<0>(b))
            return std::get<0>(a) > std::get<0>(b);
        return QString::compare(std::get<1>(a), std::get<1>(b), Qt::CaseSensitive) < 0;
    });
    QList<QPair<LibraryEmbedRejectReason, qint64>> entries;
    for (const auto &[count, message, reason] : sorted)
        entries.append({reason, count});
    return entries;
}

QString LibraryEmbedQueueSection::runHelp(const Page3ViewModel &model)
{
    const ActiveTransfer::Kind kind = model.transferActivity().activeTransfer().kind;
    if (kind == ActiveTransfer::Kind::libraryToExternal)
        return localized(QStringLiteral("library_embed_busy_other_transfer"));
    if (kind == ActiveTransfer::Kind::externalToLibrary)
        return localized(QStringLiteral("library_embed_busy_self"));
    if (model.embedQueue().libraryEmbedState() && !model.embedQueue().libraryEmbedState()->mediaLocationIsInLibrary)
        return localized(QStringLiteral("library_embed_external_unsupported"));
    return localized(QStringLiteral("library_embed_execute"));
}

LibraryEmbedQueueSection::LibraryEmbedQueueSection(Page3ViewModel &model, Clock &clock, FileIcons &icons,
                                                   OpenExternalize onOpenExternalize, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_icons(icons)
    , m_openExternalize(std::move(onOpenExternalize))
{
    m_motion = std::make_unique<RowMotion>(clock, [this](const QSet<QString> &keys) {
        if (keys.contains(kEmbedExpansionMotionKey))
            applyExpansionMotion();
        if (keys.contains(kEmbedDropMotionKey))
            update();
    });
    setObjectName(QStringLiteral("libraryEmbedQueueSection"));
    setAcceptDrops(true);
    auto *card = new QVBoxLayout(this);
    // The drop highlight's stroke shows in the margin around the children.
    card->setContentsMargins(2, 2, 2, 2);
    card->setSpacing(0);

    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("embedQueueHeader"));
    fill(header, 0.22);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(scaled(this, 12), scaled(this, 10), scaled(this, 12), scaled(this, 10));
    headerRow->setSpacing(scaled(this, 8));
    m_chevron = flatButton({}, header);
    m_chevron->setObjectName(QStringLiteral("embedQueueChevron"));
    m_chevron->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_chevron->setMinimumWidth(scaled(this, 20));
    m_chevron->setIconSize(QSize(scaled(this, 12), scaled(this, 12)));
    m_icon = new QLabel(header);
    m_name = embedLabel({}, header, QColor(), 1.0);
    m_name->setObjectName(QStringLiteral("embedQueueLibraryName"));
    QFont semibold = m_name->font();
    semibold.setWeight(QFont::DemiBold);
    m_name->setFont(semibold);
    m_name->setMinimumWidth(scaled(this, 40));
    m_title = embedLabel(localized(QStringLiteral("library_embed_title")),
                         header, shellcolors::secondaryText(), 0.9);
    m_count = embedLabel({}, header, QColor(), 0.85);
    m_count->setObjectName(QStringLiteral("embedQueueCount"));
    m_count->setAlignment(Qt::AlignCenter);
    m_count->setStyleSheet(QStringLiteral("background: %1; border-radius: 7px; padding: 0 6px;")
                               .arg(shellcolors::grey(0.28).name()));
    m_progressBox = new QWidget(header);
    auto *progressRow = new QHBoxLayout(m_progressBox);
    progressRow->setContentsMargins(0, 0, 0, 0);
    QPointer<Page3ViewModel> guarded(&model);
    m_progress = new TransferProgressHeaderView(model.transferActivity().activityState(), clock, [this, guarded] {
        if (!guarded)
            return;
        m_model.embedRun().cancelLibraryEmbed();
        refresh();
    }, m_progressBox);
    m_progress->setObjectName(QStringLiteral("embedQueueProgress"));
    progressRow->addWidget(m_progress);
    m_cancelled = new QLabel(header);
    m_cancelled->setObjectName(QStringLiteral("embedQueueCancelled"));
    m_cancelled->setPixmap(symbols::pixmap(QStringLiteral("exclamationmark.triangle.fill"), scaled(this, 12),
                                           kindcolors::orange(), devicePixelRatioF()));
    m_run = flatButton(localized(QStringLiteral("library_embed_run_label")), header);
    m_run->setObjectName(QStringLiteral("embedQueueRun"));
    m_run->setIcon(QIcon(symbols::pixmap(QStringLiteral("tray.and.arrow.down"), 14, Qt::white, 2)));
    headerRow->addWidget(m_chevron);
    headerRow->addWidget(m_icon);
    headerRow->addWidget(m_name, 0);
    headerRow->addWidget(m_title, 0);
    headerRow->addStretch(1);
    headerRow->addWidget(m_count);
    headerRow->addWidget(m_progressBox);
    headerRow->addWidget(m_cancelled);
    headerRow->addWidget(m_run);
    card->addWidget(header);

    m_externalNotice = new QWidget(this);
    m_externalNotice->setObjectName(QStringLiteral("embedQueueExternalNotice"));
    auto *noticeRow = new QHBoxLayout(m_externalNotice);
    noticeRow->setContentsMargins(scaled(this, 12), scaled(this, 8), scaled(this, 12), scaled(this, 8));
    noticeRow->setSpacing(scaled(this, 8));
    auto *drive = new QLabel(m_externalNotice);
    drive->setPixmap(symbols::pixmap(QStringLiteral("externaldrive.badge.exclamationmark"), scaled(this, 14),
                                     kindcolors::orange(), devicePixelRatioF()));
    noticeRow->addWidget(drive);
    auto *noticeTexts = new QVBoxLayout;
    noticeTexts->setSpacing(scaled(this, 2));
    QLabel *externalTitle = embedLabel(localized(QStringLiteral("library_embed_external_title")),
                                       m_externalNotice, QColor(), 0.9);
    externalTitle->setFont(semibold);
    noticeTexts->addWidget(externalTitle);
    QLabel *hint = embedLabel(localized(QStringLiteral("library_embed_external_hint")), m_externalNotice,
                              shellcolors::secondaryText(), 0.8);
    hint->setWordWrap(true);
    hint->setMaximumHeight(QFontMetrics(hint->font()).lineSpacing() * 2 + 2); // at most two lines
    noticeTexts->addWidget(hint);
    noticeRow->addLayout(noticeTexts, 1);
    auto *open = new QPushButton(localized(QStringLiteral("library_embed_external_open_relink")),
                                 m_externalNotice);
    open->setObjectName(QStringLiteral("embedQueueOpenRelink"));
    open->setAutoDefault(false);
    noticeRow->addWidget(open);
    card->addWidget(m_externalNotice);
    connect(open, &QPushButton::clicked, this, [this] {
        if (m_openExternalize && m_model.embedQueue().libraryEmbedState())
            m_openExternalize(m_model.embedQueue().libraryEmbedState()->libraryURL);
    });

    m_listArea = new QWidget(this);
    auto *listColumn = new QVBoxLayout(m_listArea);
    listColumn->setContentsMargins(0, scaled(this, 4), 0, scaled(this, 8));
    listColumn->setSpacing(scaled(this, 2));
    m_emptyHint = embedLabel(localized(QStringLiteral("library_embed_empty_hint")),
                             m_listArea, shellcolors::secondaryText(), 0.9);
    m_emptyHint->setObjectName(QStringLiteral("embedQueueEmptyHint"));
    m_emptyHint->setAlignment(Qt::AlignCenter);
    m_emptyHint->setContentsMargins(0, scaled(this, 12), 0, scaled(this, 12));
    listColumn->addWidget(m_emptyHint);
    m_rows = new EmbedQueueListModel(model, this);
    m_list = new QListView(m_listArea);
    m_list->setObjectName(QStringLiteral("embedQueueList"));
    m_list->setAccessibleName(localized(QStringLiteral("library_embed_queue")));
    m_list->setModel(m_rows);
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setDragEnabled(true);
    m_list->setDragDropMode(QAbstractItemView::DragOnly);
    m_list->setAcceptDrops(false);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->viewport()->setAutoFillBackground(false);
    QPalette clear = m_list->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    m_list->setPalette(clear);
    m_list->setItemDelegate(new EmbedQueueRowDelegate(
        {[guarded] { return guarded && !runningEmbed(*guarded); },
         [guarded](const QUuid &id) {
             if (guarded)
                 guarded->embedQueue().removeEmbedItems({id});
         },
         [guarded](const QUuid &id, Qt::KeyboardModifiers modifiers) {
             if (guarded)
                 guarded->selection().handleAssignedFileClick(id, Page3EmbedQueue::embedQueueDestinationId(),
                                                              modifiers);
         }},
        m_list));
    // Each row's remove mark, for the keyboard: the row's menu.
    showKeyboardRow(m_list);
    new RowMenu(*m_list, [guarded](const QModelIndex &index) {
        const QUuid id = index.data(EmbedQueueListModel::idRole).toUuid();
        if (id.isNull() || !guarded)
            return QList<RowMenuItem>{};
        return QList<RowMenuItem>{{.name = localized(QStringLiteral("remove")),
                                   .enabled = !runningEmbed(*guarded),
                                   .run = [guarded, id] {
                                       if (guarded && !runningEmbed(*guarded))
                                           guarded->embedQueue().removeEmbedItems({id});
                                   }}};
    });
    listColumn->addWidget(m_list, 1);
    m_notice = embedLabel({}, m_listArea, kindcolors::red(), 0.8);
    m_notice->setObjectName(QStringLiteral("embedQueueNotice"));
    m_notice->setWordWrap(true);
    m_notice->setContentsMargins(scaled(this, 12), scaled(this, 2), scaled(this, 12), 0);
    listColumn->addWidget(m_notice);
    m_rejectToggle = flatButton({}, m_listArea);
    m_rejectToggle->setObjectName(QStringLiteral("embedQueueRejectToggle"));
    m_rejectToggle->setCheckable(true);
    m_rejectToggle->setArrowType(Qt::RightArrow);
    m_rejectToggle->setStyleSheet(
        QStringLiteral("QToolButton { color: %1; border: none; background: transparent; }").arg(kindcolors::red().name()));
    QFont caption2 = m_rejectToggle->font();
    caption2.setPointSizeF(caption2.pointSizeF() * 0.8);
    m_rejectToggle->setFont(caption2);
    listColumn->addWidget(m_rejectToggle, 0, Qt::AlignLeft);
    m_rejectLines = new QWidget(m_listArea);
    m_rejectLines->setObjectName(QStringLiteral("embedQueueRejectLines"));
    m_rejectLayout = new QVBoxLayout(m_rejectLines);
    m_rejectLayout->setContentsMargins(scaled(this, 12), scaled(this, 4), scaled(this, 12), 0);
    m_rejectLayout->setSpacing(scaled(this, 4));
    listColumn->addWidget(m_rejectLines);
    connect(m_rejectToggle, &QToolButton::toggled, this, [this](bool open) {
        m_rejectToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_rejectLines->setVisible(open);
    });
    m_clear = flatButton(localized(QStringLiteral("library_embed_clear_list")), m_listArea);
    m_clear->setObjectName(QStringLiteral("embedQueueClear"));
    m_clear->setIcon(QIcon(symbols::pixmap(QStringLiteral("trash"), 14, shellcolors::secondaryText(), 2)));
    listColumn->addWidget(m_clear, 0, Qt::AlignHCenter);
    card->addWidget(m_listArea, 1);
    // Enabled only while the list fades in: the effect draws through an
    // off-screen picture.
    m_listFade = new QGraphicsOpacityEffect(m_listArea);
    m_listFade->setEnabled(false);
    m_listArea->setGraphicsEffect(m_listFade);

    connect(m_chevron, &QToolButton::clicked, this, [this] {
        if (!m_model.embedQueue().libraryEmbedState())
            return;
        LibraryEmbedQueueState state = *m_model.embedQueue().libraryEmbedState();
        state.isExpanded = !state.isExpanded;
        m_model.embedQueue().setLibraryEmbedState(std::move(state));
    });
    connect(m_run, &QToolButton::clicked, this, [this] { m_model.embedQueue().executeLibraryEmbed(); });
    connect(m_clear, &QToolButton::clicked, this, [this] { m_model.embedQueue().clearEmbedQueue(); });
    for (auto signal : {&Page3EmbedQueue::libraryEmbedStateChanged, &Page3EmbedQueue::libraryEmbedNoticeChanged})
        connect(&model.embedQueue(), signal, this, &LibraryEmbedQueueSection::refresh);
    connect(&model.transferActivity(), &Page3TransferActivity::activeTransferChanged, this,
            &LibraryEmbedQueueSection::refresh);
    connect(&model.embedQueue(), &Page3EmbedQueue::libraryEmbedRejectSummaryChanged, this,
            &LibraryEmbedQueueSection::refreshRejects);
    m_rejectLines->setVisible(false);
    refreshRejects();
    refresh();
}

LibraryEmbedQueueSection::~LibraryEmbedQueueSection() = default;

bool LibraryEmbedQueueSection::isListShown() const
{
    return m_listArea->isVisibleTo(this) && m_list->isVisibleTo(this);
}

void LibraryEmbedQueueSection::refresh()
{
    const std::optional<LibraryEmbedQueueState> &state = m_model.embedQueue().libraryEmbedState();
    setVisible(state.has_value());
    if (!state) {
        setDropHighlight(false);
        return;
    }
    const bool running = state->runState.kind == FolderTransferState::Kind::transferring;
    const bool embedRuns = runningEmbed(m_model);
    applyExpansionMotion();
    if (m_iconFor != state->libraryURL) {
        m_iconFor = state->libraryURL;
        m_icon->setPixmap(m_icons.icon(state->libraryURL).pixmap(scaled(this, 20), scaled(this, 20)));
    }
    m_name->setText(QFontMetrics(m_name->font()).elidedText(state->libraryDisplayName, Qt::ElideMiddle,
                                                            scaled(this, 220)));
    m_name->setToolTip(state->libraryDisplayName);
    m_title->setVisible(!running);
    m_count->setText(QString::number(state->queue.size()));
    m_count->setVisible(!state->queue.isEmpty());
    m_progressBox->setVisible(running);
    // Read under the flag's lock each time: the run may clear it meanwhile.
    m_progress->setCancelDisabled(m_model.embedRun().embedCancelRequested()->value());
    m_progress->setCancelHelp(m_model.embedRun().embedCancelRequested()->value()
                                  ? localized(QStringLiteral("library_embed_cancel_requested"))
                                  : localized(QStringLiteral("library_embed_cancel_caption")));
    m_cancelled->setVisible(state->runState.kind == FolderTransferState::Kind::cancelled);
    m_run->setEnabled(m_model.embedQueue().canExecuteLibraryEmbed());
    m_run->setToolTip(runHelp(m_model));
    m_externalNotice->setVisible(!state->mediaLocationIsInLibrary);
    m_listArea->setVisible(state->isExpanded);
    m_emptyHint->setVisible(state->queue.isEmpty() && state->mediaLocationIsInLibrary);
    m_list->setVisible(!state->queue.isEmpty());
    const std::optional<QString> &notice = m_model.embedQueue().libraryEmbedNotice();
    m_notice->setText(notice.value_or(QString()));
    m_notice->setVisible(notice.has_value());
    m_clear->setVisible(!embedRuns && state->queue.size() >= 2);
    if (!isDropAcceptable(m_model))
        setDropHighlight(false);
    // The list is the only part that grows; a collapsed card is its header.
    setSizePolicy(QSizePolicy::Preferred,
                  state->isExpanded && !state->queue.isEmpty() ? QSizePolicy::Expanding : QSizePolicy::Maximum);
}

void LibraryEmbedQueueSection::applyExpansionMotion()
{
    const std::optional<LibraryEmbedQueueState> &state = m_model.embedQueue().libraryEmbedState();
    const bool expanded = state && state->isExpanded;
    const double level = m_motion->level(kEmbedExpansionMotionKey, expanded, kExpansionMs);
    if (const double angle = 90.0 * level; angle != m_chevronAngle || m_chevron->icon().isNull()) {
        m_chevronAngle = angle;
        m_chevron->setIcon(turnedEmbedChevron(angle, scaled(this, 12), devicePixelRatioF()));
    }
    m_chevron->setAccessibleName(localized(expanded ? QStringLiteral("disclosure_collapse")
                                                    : QStringLiteral("disclosure_expand")));
    // The list comes in fading; it leaves at once, as the card shrinks.
    m_listOpacity = expanded ? level : 0.0;
    m_listFade->setOpacity(m_listOpacity);
    m_listFade->setEnabled(expanded && level < 1.0);
}

void LibraryEmbedQueueSection::refreshRejects()
{
    while (QLayoutItem *item = m_rejectLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::optional<LibraryEmbedRejectSummary> &summary = m_model.embedQueue().libraryEmbedRejectSummary();
    m_rejectToggle->setVisible(summary.has_value());
    if (!summary) {
        m_rejectToggle->setChecked(false);
        m_rejectLines->setVisible(false);
        return;
    }
    m_rejectToggle->setText(UiText::format(LibraryEmbedRejectSummary::countTextKey(), {QString::number(summary->totalCount())}));
    for (const auto &[reason, count] : rejectEntries(*summary)) {
        auto *line = new QWidget(m_rejectLines);
        line->setObjectName(QStringLiteral("embedQueueRejectLine"));
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        QLabel *message = embedLabel(LibraryEmbedValidator::localizedMessage(reason), line, QColor(), 0.8);
        message->setObjectName(QStringLiteral("embedQueueRejectMessage"));
        row->addWidget(message);
        row->addStretch(1);
        QLabel *number = embedLabel(QString::number(count), line, shellcolors::secondaryText(), 0.8);
        QFont bold = number->font();
        bold.setBold(true);
        number->setFont(bold);
        row->addWidget(number);
        m_rejectLayout->addWidget(line);
        // Which files: their names under the reason, shortened to the line.
        const QStringList names = summary->names.value(reason);
        if (!names.isEmpty()) {
            auto *which = new ElidedLabel(names.join(QStringLiteral(", ")), m_rejectLines);
            which->setObjectName(QStringLiteral("embedQueueRejectNames"));
            QFont small = which->font();
            small.setPointSizeF(small.pointSizeF() * 0.8);
            which->setFont(small);
            setTextColour(which, shellcolors::secondaryText());
            m_rejectLayout->addWidget(which);
        }
    }
    m_rejectLines->setVisible(m_rejectToggle->isChecked());
}

void LibraryEmbedQueueSection::setDropHighlight(bool on)
{
    if (m_dropHighlight == on)
        return;
    m_dropHighlight = on;
    update();
}

void LibraryEmbedQueueSection::dragEnterEvent(QDragEnterEvent *event)
{
    // A drag that cannot land changes nothing visible. One that carries only
    // unreachable links lands, to be told why they stay out.
    const bool carries = event->mimeData()->hasText() || event->mimeData()->hasFormat(QString::fromLatin1(kLeftOutDragFormat));
    if (!carries || !isDropAcceptable(m_model))
        return event->ignore();
    setDropHighlight(true);
    event->acceptProposedAction();
}

void LibraryEmbedQueueSection::dragLeaveEvent(QDragLeaveEvent *)
{
    setDropHighlight(false);
}

void LibraryEmbedQueueSection::dropEvent(QDropEvent *event)
{
    setDropHighlight(false);
    if (!isDropAcceptable(m_model))
        return event->ignore();
    const QList<QUuid> ids = decodeDragPayload(plainText(event->mimeData()));
    const QList<QUuid> leftOut = decodeDragPayload(
        QString::fromLatin1(event->mimeData()->data(QString::fromLatin1(kLeftOutDragFormat))));
    event->acceptProposedAction();
    if (ids.isEmpty() && leftOut.isEmpty())
        return;
    // The model checks the targets on a worker and publishes the outcome:
    // the links the drag left out are checked too, and said refused.
    QSet<QUuid> dropped(ids.cbegin(), ids.cend());
    dropped.unite(QSet<QUuid>(leftOut.cbegin(), leftOut.cend()));
    m_model.embedQueue().checkEmbedDrop(std::move(dropped)); // detached
}

void LibraryEmbedQueueSection::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_dropHighlightOpacity = m_motion->level(kEmbedDropMotionKey, m_dropHighlight, kDropHighlightFadeMs);
    paintDestinationCard(painter, rect(), m_dropHighlightOpacity);
}

} // namespace rc::page3
