#include "pages/management/views/DestinationFolderSection.h"

#include "core/Localizable.h"

#include "model/TransferActivityState.h"
#include "pages/management/Page3Assignment.h"
#include "pages/management/Page3DestinationFolders.h"
#include "pages/management/Page3Transfer.h"
#include "pages/management/Page3TransferActivity.h"
#include "pages/management/Page3ViewModel.h"
#include "pages/management/views/AssignedFilesListContent.h"
#include "pages/management/views/ClearListButton.h"
#include "pages/management/views/Page3DragPayload.h"
#include "pages/management/views/Page3DropRouting.h"
#include "pages/management/views/Page3ViewKit.h"
#include "pages/management/views/Page3ViewRules.h"
#include "ui/ScaledLength.h"
#include "ui/ShellColors.h"
#include "ui/StatusCapsule.h"
#include "ui/SymbolIcons.h"
#include "ui/UITextSizeScaling.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace rc::page3 {

DestinationFolderSection::DestinationFolderSection(Page3ViewModel &model, QUuid destinationId,
                                                   FileManagerRequests files, DropActionsSource actions,
                                                   QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_fileManager(std::move(files))
    , m_destinationId(destinationId)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("page3Card"));
    setAcceptDrops(true);
    auto *layout = new QVBoxLayout(this);
    // The drop highlight's stroke shows in the margin around the children.
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    auto *header = new QWidget(this);
    fill(header, 0.22);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(12, 10, 12, 10);
    m_expand = flatButton({}, header);
    m_expand->setObjectName(QStringLiteral("page3Expand"));
    m_expand->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_expand->setMinimumWidth(scaled(this, 20));
    m_expand->setIconSize(QSize(scaled(this, 12), scaled(this, 12)));
    m_path = new QLabel(header);
    m_volumeBadge = new CapsuleView(deletedFolderCapsule(), header);
    m_volumeBadge->setObjectName(QStringLiteral("page3CardVolumeBadge"));
    m_count = new QLabel(header);
    m_remove = flatButton({}, header);
    m_remove->setIcon(QIcon(symbols::pixmap(QStringLiteral("trash"), 14, shellcolors::secondaryText(), 2)));
    m_start = flatButton(localized(QStringLiteral("transfer_start_label")), header);
    m_start->setIcon(QIcon(symbols::pixmap(QStringLiteral("arrow.right"), 14, Qt::white, 2)));
    m_start->setObjectName(QStringLiteral("page3Start"));
    m_start->setToolTip(localized(QStringLiteral("export_start_help")));
    m_remove->setToolTip(localized(QStringLiteral("remove_folder")));
    auto *reveal = flatButton({}, header);
    reveal->setObjectName(QStringLiteral("page3CardOpen"));
    reveal->setIcon(QIcon(symbols::pixmap(QStringLiteral("folder"), 14, shellcolors::secondaryText(), 2)));
    reveal->setToolTip(localized(QStringLiteral("Finder에서 폴더 열기")));
    headerLayout->addWidget(m_expand);
    headerLayout->addWidget(m_path, 1);
    headerLayout->addWidget(m_volumeBadge);
    headerLayout->addWidget(m_count);
    headerLayout->addWidget(reveal);
    headerLayout->addWidget(m_remove);
    headerLayout->addWidget(m_start);
    layout->addWidget(header);
    m_list = new AssignedFilesListContent(model, destinationId, this);
    m_files = &m_list->rows();
    fill(m_list->viewport(), 0.16);
    layout->addWidget(m_list);
    m_empty = secondaryLabel(localized(QStringLiteral("transfer_no_assigned_files")),
                             this);
    m_empty->setContentsMargins(0, 12, 0, 12);
    layout->addWidget(m_empty);
    m_clear = new ClearListButton([this] { m_model.assignment().clearAssignedFiles(m_destinationId); }, this);
    layout->addWidget(m_clear);
    connect(m_expand, &QToolButton::clicked, this,
            [this] { m_model.assignment().toggleDestinationExpanded(m_destinationId); });
    connect(m_start, &QToolButton::clicked, this, [this] { m_model.transfer().startTransfer(m_destinationId); });
    connect(m_remove, &QToolButton::clicked, this,
            [this] { m_model.assignment().removeTransferDestination(m_destinationId); });
    connect(reveal, &QToolButton::clicked, this, [this] {
        if (const TransferDestination *destination = m_model.destinationFolders().destination(m_destinationId))
            m_fileManager.open(destination->url);
    });
    connect(&model.transferActivity(), &Page3TransferActivity::activeTransferChanged, this,
            &DestinationFolderSection::refresh);
    refresh();
}

void DestinationFolderSection::refresh()
{
    const TransferDestination *found = m_model.destinationFolders().destination(m_destinationId);
    if (!found)
        return;
    const TransferDestination &destination = *found;
    const bool usable = destination.isAccessible && !destination.isDeleted;
    const bool here = m_model.transfer().activeTransferDestinationId() == m_destinationId;
    m_expand->setIcon(QIcon(symbols::pixmap(destination.isExpanded ? QStringLiteral("chevron.down")
                                                                   : QStringLiteral("chevron.right"),
                                            scaled(this, 12), shellcolors::secondaryText(), devicePixelRatioF())));
    m_expand->setAccessibleName(localized(destination.isExpanded ? QStringLiteral("disclosure_collapse")
                                                                 : QStringLiteral("disclosure_expand")));
    m_path->setText(destination.displayPath());
    m_path->setEnabled(usable);
    // A folder gone from its drive says so; one on a drive away names the drive.
    if (destination.isDeleted) {
        const Capsule deleted = deletedFolderCapsule();
        m_volumeBadge->setCapsule(deleted);
        m_volumeBadge->setAccessibleName(deleted.text);
    } else if (!destination.isAccessible) {
        const std::optional<QString> volume = destination.volumeDisplayName();
        m_volumeBadge->setCapsule(unreachableCapsule(volume, UnreachableBadgeKind::driveDisconnected));
        m_volumeBadge->setAccessibleName(unreachableAccessibleText(volume, UnreachableBadgeKind::driveDisconnected));
    }
    m_volumeBadge->setVisible(!usable);
    m_count->setText(destination.assignedFiles.isEmpty() ? QString()
                                                         : QString::number(destination.assignedFiles.size()));
    m_start->setEnabled(usable && !destination.assignedFiles.isEmpty()
                        && m_model.transferActivity().activeTransfer().kind == ActiveTransfer::Kind::none);
    m_remove->setEnabled(!here);
    // A running card keeps its list; a completed one has nothing to clear.
    m_clear->setVisible(destination.isExpanded && !here && destination.assignedFiles.size() >= 2
                        && destination.transferState.kind != FolderTransferState::Kind::completed);
    // The list follows the destinations itself; the host tells it only
    // whether this card is the one running.
    m_list->setTransferring(here);
    // The card grows with its list up to eight rows, then the list scrolls.
    const qsizetype shownRows = std::min<qsizetype>(destination.assignedFiles.size(), 8);
    m_list->setFixedHeight(int(shownRows) * assignedFileRowHeight(uiFontScaleOf(m_list)));
    m_list->setVisible(destination.isExpanded && !destination.assignedFiles.isEmpty());
    m_empty->setVisible(destination.isExpanded && destination.assignedFiles.isEmpty());
}

void DestinationFolderSection::dragEnterEvent(QDragEnterEvent *event)
{
    // A file-manager drag (it may carry a text too) goes on to the panel,
    // which adds its folders as destinations; a text naming no media row is
    // refused, not taken and dropped.
    const QMimeData *mime = event->mimeData();
    if (mime->hasUrls() || decodeDragPayload(plainText(mime)).isEmpty())
        return event->ignore();
    m_dropHighlight = true;
    update();
    event->acceptProposedAction();
}

void DestinationFolderSection::dragLeaveEvent(QDragLeaveEvent *)
{
    m_dropHighlight = false;
    update();
}

void DestinationFolderSection::dropEvent(QDropEvent *event)
{
    m_dropHighlight = false;
    update();
    if (event->mimeData()->hasUrls())
        return event->ignore(); // the panel's: folders become destinations
    CardDropTarget card{m_destinationId, false, false};
    if (const TransferDestination *destination = m_model.destinationFolders().destination(m_destinationId))
        card = {m_destinationId, destination->isAccessible, destination->isDeleted};
    if (dropOnCard(m_actions(), card, decodeDragPayload(plainText(event->mimeData()))))
        event->acceptProposedAction();
    else
        event->ignore();
}

void DestinationFolderSection::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintDestinationCard(painter, rect(), m_dropHighlight ? 1.0 : 0.0);
}

} // namespace rc::page3
