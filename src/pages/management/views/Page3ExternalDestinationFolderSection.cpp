#include "pages/management/views/Page3ExternalDestinationFolderSection.h"
#include "ui/AlertPresenter.h"

#include "core/Localizable.h"
#include "model/UiText.h"

#include "model/TransferActivityState.h"
#include "pages/management/Page3DestinationFolders.h"
#include "pages/management/Page3ExternalAssignment.h"
#include "pages/management/Page3ExternalMoves.h"
#include "pages/management/Page3TransferActivity.h"
#include "pages/management/Page3ViewModel.h"
#include "pages/management/views/ExternalAssignedItemRow.h"
#include "pages/management/views/ExternalItemsModel.h"
#include "pages/management/views/Page3DragPayload.h"
#include "pages/management/views/Page3ViewKit.h"
#include "pages/management/views/Page3ViewRules.h"
#include "pages/management/views/TransferProgressHeaderView.h"
#include "ui/ElidedLabel.h"
#include "ui/FocusRing.h"
#include "ui/KindColors.h"
#include "ui/RowMenu.h"
#include "ui/ScaledFont.h"
#include "ui/ScaledLength.h"
#include "ui/ShellColors.h"
#include "ui/SymbolIcons.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

namespace rc::page3 {

namespace {

constexpr int kVisibleItemRows = 10;

QToolButton *externalIconButton(const QString &symbol, const QString &help, QWidget *parent)
{
    auto *button = flatButton({}, parent);
    const int side = scaled(parent, 16);
    QIcon icon;
    icon.addPixmap(symbols::pixmap(symbol, side, shellcolors::secondaryText(), parent->devicePixelRatioF()),
                   QIcon::Normal);
    QColor dim = shellcolors::secondaryText();
    dim.setAlphaF(0.3);
    icon.addPixmap(symbols::pixmap(symbol, side, dim, parent->devicePixelRatioF()), QIcon::Disabled);
    button->setIcon(icon);
    // Icon only: the style's text padding would squeeze the symbol.
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIconSize(QSize(side, side));
    button->setMinimumSize(scaled(parent, 22), scaled(parent, 22));
    button->setToolTip(help);
    return button;
}

} // namespace

QList<QUuid> Page3ExternalDestinationFolderSection::droppedIds(const QString &payload)
{
    QList<QUuid> ids;
    QSet<QUuid> seen;
    for (const QUuid &id : decodeDragPayload(payload))
        if (!seen.contains(id)) {
            seen.insert(id);
            ids.append(id);
        }
    return ids;
}

Page3ExternalDestinationFolderSection::Page3ExternalDestinationFolderSection(Page3ViewModel &model,
                                                                             QUuid destinationId,
                                                                             const Page3ScreenServices &services,
                                                                             QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_files(services.files)
    , m_destinationId(destinationId)
{
    setObjectName(QStringLiteral("page3ExternalCard"));
    setAcceptDrops(true);
    auto *layout = new QVBoxLayout(this);
    // The drop highlight's stroke shows in the margin around the children.
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);

    auto *header = new QWidget(this);
    fill(header, 0.22);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(scaled(this, 12), scaled(this, 10), scaled(this, 12), scaled(this, 10));
    m_expand = flatButton({}, header);
    m_expand->setObjectName(QStringLiteral("externalExpand"));
    m_expand->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_expand->setMinimumWidth(scaled(this, 20));
    m_expand->setIconSize(QSize(scaled(this, 12), scaled(this, 12)));
    headerLayout->addWidget(m_expand);
    auto *folder = new QLabel(header);
    folder->setPixmap(symbols::pixmap(QStringLiteral("folder"), scaled(this, 14), shellcolors::secondaryText(),
                                      devicePixelRatioF()));
    headerLayout->addWidget(folder);
    m_path = new ElidedLabel({}, header);
    m_path->setObjectName(QStringLiteral("externalPath"));
    m_path->setFont(scaledFont(this, TextStyle::caption));
    headerLayout->addWidget(m_path, 1);

    // Either the live progress of this folder's move or its controls; the
    // hidden one takes no room from the path.
    m_controls = new QWidget(header);
    QWidget *controls = m_controls;
    auto *controlsLayout = new QHBoxLayout(controls);
    controlsLayout->setContentsMargins(0, 0, 0, 0);
    controlsLayout->setSpacing(scaled(this, 6));
    m_count = new QLabel(controls);
    m_count->setObjectName(QStringLiteral("externalCount"));
    m_count->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_count->setFont(scaledFont(this, TextStyle::caption2));
    m_count->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(152,152,157,0.15);"
                                          " border-radius: 2px; padding: %2px %3px; }")
                               .arg(shellcolors::secondaryText().name())
                               .arg(scaled(this, 2))
                               .arg(scaled(this, 6)));
    controlsLayout->addWidget(m_count);
    m_cancelled = new QLabel(controls);
    m_cancelled->setObjectName(QStringLiteral("externalCancelledGlyph"));
    m_cancelled->setPixmap(symbols::pixmap(QStringLiteral("exclamationmark.triangle.fill"), scaled(this, 12),
                                           kindcolors::orange(), devicePixelRatioF()));
    controlsLayout->addWidget(m_cancelled);
    m_start = flatButton(localized(QStringLiteral("transfer_start_label")), controls);
    m_start->setObjectName(QStringLiteral("externalStart"));
    m_start->setIcon(QIcon(symbols::pixmap(QStringLiteral("arrow.right"), 14, Qt::white, devicePixelRatioF())));
    m_start->setToolTip(localized(QStringLiteral("ext_start_help")));
    m_start->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: white; border-radius: 4px;"
                                          " padding: 2px 8px; }"
                                          "QToolButton:disabled { background: %2; color: #8e8e93; }")
                               .arg(shellcolors::accent().name(), shellcolors::grey(0.3).name()));
    controlsLayout->addWidget(m_start);
    m_open = externalIconButton(QStringLiteral("folder"),
                                localized(QStringLiteral("Finder에서 폴더 열기")), controls);
    m_open->setObjectName(QStringLiteral("externalOpen"));
    controlsLayout->addWidget(m_open);
    m_remove = externalIconButton(QStringLiteral("minus.circle"),
                                  localized(QStringLiteral("remove_folder")), controls);
    m_remove->setObjectName(QStringLiteral("externalRemove"));
    controlsLayout->addWidget(m_remove);
    headerLayout->addWidget(controls);
    QPointer<Page3ViewModel> guarded(&model);
    m_progress = new TransferProgressHeaderView(model.transferActivity().activityState(), services.clock, [guarded] {
        // The flag first, under its lock, then the task: the move stops at
        // its next file and the model ends the run.
        if (guarded)
            guarded->externalMoves().cancelExternalTransfer();
    }, header);
    m_progress->setToolTip(localized(QStringLiteral("transfer_cancel_help")));
    m_progress->setDestinationId(m_destinationId);
    headerLayout->addWidget(m_progress);
    layout->addWidget(header);

    m_body = new QWidget(this);
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, scaled(this, 4), 0, 0);
    body->setSpacing(scaled(this, 2));
    m_empty = new QLabel(localized(QStringLiteral("transfer_no_assigned_files")),
                         m_body);
    m_empty->setObjectName(QStringLiteral("externalEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFont(scaledFont(this, TextStyle::caption));
    QPalette secondary = m_empty->palette();
    secondary.setColor(QPalette::WindowText, shellcolors::secondaryText());
    m_empty->setPalette(secondary);
    m_empty->setContentsMargins(0, scaled(this, 12), 0, scaled(this, 12));
    body->addWidget(m_empty);
    m_items = new ExternalItemsModel(model, destinationId, this);
    m_rows = new ExternalAssignedItemRow(
        [this] { return !isActive(); },
        [this](const QUuid &itemId) { m_model.externalAssignment().removeExternalItem(m_destinationId, itemId); },
        this);
    m_list = new QListView(m_body);
    m_list->setObjectName(QStringLiteral("externalItems"));
    m_list->setModel(m_items);
    m_list->setItemDelegate(m_rows);
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // A Tab stop, so that the keyboard reaches each row's remove mark
    // through the row's menu.
    m_list->setFocusPolicy(Qt::StrongFocus);
    m_list->setAccessibleName(localized(QStringLiteral("transfer_assigned_files")));
    showKeyboardRow(m_list);
    new RowMenu(*m_list, [this](const QModelIndex &index) {
        const QUuid itemId = index.data(ExternalItemsModel::IdRole).toUuid();
        if (itemId.isNull())
            return QList<RowMenuItem>{};
        return QList<RowMenuItem>{{.name = localized(QStringLiteral("remove")),
                                   .enabled = !isActive(),
                                   .run = [this, itemId] {
                                       if (!isActive())
                                           m_model.externalAssignment().removeExternalItem(m_destinationId, itemId);
                                   }}};
    });
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setAcceptDrops(false);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fill(m_list->viewport(), 0.16);
    body->addWidget(m_list);
    m_clear = flatButton(localized(QStringLiteral("transfer_clear_list")), m_body);
    m_clear->setObjectName(QStringLiteral("externalClear"));
    m_clear->setIcon(QIcon(symbols::pixmap(QStringLiteral("xmark.circle"), 12, shellcolors::secondaryText(),
                                           devicePixelRatioF())));
    m_clear->setToolTip(localized(QStringLiteral("transfer_clear_list_help")));
    body->addWidget(m_clear, 0, Qt::AlignHCenter);
    layout->addWidget(m_body);

    connect(m_expand, &QToolButton::clicked, this,
            [this] { m_model.externalAssignment().toggleExternalDestinationExpanded(m_destinationId); });
    connect(m_start, &QToolButton::clicked, this,
            [this] { m_model.externalMoves().requestExternalTransfer(m_destinationId); });
    connect(m_open, &QToolButton::clicked, this, [this] {
        if (const Page3ExternalDestination *destination =
                m_model.destinationFolders().externalDestination(m_destinationId))
            m_files.open(destination->url);
    });
    connect(m_remove, &QToolButton::clicked, this, &Page3ExternalDestinationFolderSection::askToRemove);
    connect(m_clear, &QToolButton::clicked, this,
            [this] { m_model.externalAssignment().clearExternalItems(m_destinationId); });
    connect(&model.transferActivity().activityState(), &TransferActivityState::fileStatusUpdatesChanged, m_items,
            &ExternalItemsModel::refresh);
    refresh();
}

Page3ExternalDestinationFolderSection::~Page3ExternalDestinationFolderSection()
{
    // A folder gone by other means takes its open question along (later:
    // this may run inside the question's own click).
    if (m_removeAlert)
        m_removeAlert->deleteLater();
}

bool Page3ExternalDestinationFolderSection::isActive() const
{
    return m_model.externalAssignment().activeExternalDestinationId() == m_destinationId;
}

void Page3ExternalDestinationFolderSection::refresh()
{
    const Page3ExternalDestination *destination = m_model.destinationFolders().externalDestination(m_destinationId);
    if (!destination)
        return;
    const bool active = isActive();
    const qsizetype count = destination->assignedItems.size();
    m_path->setFullText(destination->displayPath());
    m_expand->setIcon(QIcon(symbols::pixmap(destination->isExpanded ? QStringLiteral("chevron.down")
                                                                    : QStringLiteral("chevron.right"),
                                            scaled(this, 12), shellcolors::secondaryText(), devicePixelRatioF())));
    m_expand->setAccessibleName(localized(destination->isExpanded ? QStringLiteral("disclosure_collapse")
                                                                  : QStringLiteral("disclosure_expand")));
    m_controls->setVisible(!active);
    m_progress->setVisible(active);
    m_count->setText(QString::number(count));
    m_count->setVisible(count > 0);
    m_cancelled->setVisible(destination->transferState.kind == FolderTransferState::Kind::cancelled);
    m_start->setEnabled(count > 0 && m_model.transferActivity().activeTransfer().kind == ActiveTransfer::Kind::none);
    m_items->refresh();
    m_body->setVisible(destination->isExpanded);
    m_empty->setVisible(count == 0);
    // The padding as a height of its own: it holds whatever font the text
    // scale gives the label later.
    m_empty->setMinimumHeight(m_empty->fontMetrics().height() + 2 * scaled(this, 12));
    m_list->setVisible(count > 0);
    if (count > 0) {
        const int rowHeight = std::max(m_list->sizeHintForRow(0), 1);
        m_list->setFixedHeight(rowHeight * int(std::min<qsizetype>(count, kVisibleItemRows)));
        m_list->viewport()->update();
    }
    m_clear->setVisible(!active && count >= 2
                        && destination->transferState.kind != FolderTransferState::Kind::completed);
}

void Page3ExternalDestinationFolderSection::askToRemove()
{
    const Page3ExternalDestination *destination = m_model.destinationFolders().externalDestination(m_destinationId);
    if (!destination)
        return;
    if (destination->assignedItems.isEmpty()) {
        m_model.externalAssignment().removeExternalDestination(m_destinationId);
        return;
    }
    if (m_removeAlert)
        return;
    Alert alert;
    alert.objectName = QStringLiteral("externalRemoveAlert");
    alert.windowTitle = localized(QStringLiteral("remove_folder"));
    alert.title = UiText::format(QStringLiteral("remove_folder_message %@"), {destination->name});
    alert.buttons = {{localized(QStringLiteral("cancel")), AlertButton::Role::reject, QStringLiteral("externalRemoveCancel")},
                     {localized(QStringLiteral("remove")), AlertButton::Role::destructive,
                      QStringLiteral("externalRemoveConfirm")}};
    alert.defaultButton = 0;
    alert.escapeButton = 0;
    QPointer<Page3ViewModel> guarded(&m_model);
    const QUuid id = m_destinationId;
    // The removal takes this card with it: the question belongs to the
    // window, so that it is not destroyed under its own click.
    m_removeAlert = openAlert(window(), alert, [guarded, id](const AlertAnswer &answer) {
        // Forgets the folder and its list only; nothing on disk goes.
        if (answer.button == 1 && guarded)
            guarded->externalAssignment().removeExternalDestination(id);
    });
}

void Page3ExternalDestinationFolderSection::setDropTargeted(bool targeted)
{
    if (m_dropTargeted == targeted)
        return;
    m_dropTargeted = targeted;
    update();
}

void Page3ExternalDestinationFolderSection::dragEnterEvent(QDragEnterEvent *event)
{
    // File-manager drags (they may carry a text too) go on to the panel,
    // which takes folders.
    if (!event->mimeData()->hasText() || event->mimeData()->hasUrls())
        return event->ignore();
    setDropTargeted(true);
    event->acceptProposedAction();
}

void Page3ExternalDestinationFolderSection::dragLeaveEvent(QDragLeaveEvent *)
{
    setDropTargeted(false);
}

void Page3ExternalDestinationFolderSection::dropEvent(QDropEvent *event)
{
    setDropTargeted(false);
    // Accepted whatever it holds; a text naming no id changes nothing.
    event->acceptProposedAction();
    const QList<QUuid> ids = droppedIds(plainText(event->mimeData()));
    if (ids.isEmpty())
        return;
    m_model.externalAssignment().assignExternalItems(ids, m_destinationId);
}

void Page3ExternalDestinationFolderSection::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintDestinationCard(painter, rect(), m_dropTargeted ? 1.0 : 0.0);
}

} // namespace rc::page3
