#include "pages/management/views/DestinationFolderSection.h"

#include "model/TransferActivityState.h"
#include "pages/management/Page3ViewModel.h"
#include "pages/management/views/AssignedFilesModel.h"
#include "pages/management/views/Page3DragPayload.h"
#include "pages/management/views/Page3DropRouting.h"
#include "pages/management/views/Page3ViewKit.h"
#include "pages/management/views/Page3ViewRules.h"
#include "platform/FileManagerActions.h"
#include "ui/ShellColors.h"
#include "ui/SymbolIcons.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace rc::page3 {

DestinationFolderSection::DestinationFolderSection(Page3ViewModel &model, QUuid destinationId,
                                                   DropActionsSource actions, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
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
    m_path = new QLabel(header);
    m_count = new QLabel(header);
    m_remove = flatButton({}, header);
    m_remove->setIcon(QIcon(symbols::pixmap(QStringLiteral("trash"), 14, shellcolors::secondaryText(), 2)));
    m_start = flatButton(textOr(QStringLiteral("transfer_start_label"), QStringLiteral("Transfer")), header);
    m_start->setIcon(QIcon(symbols::pixmap(QStringLiteral("arrow.right"), 14, Qt::white, 2)));
    m_start->setObjectName(QStringLiteral("page3Start"));
    m_clear = flatButton({}, header);
    m_clear->setObjectName(QStringLiteral("page3ClearList"));
    m_clear->setIcon(QIcon(symbols::pixmap(QStringLiteral("xmark.circle"), 14, shellcolors::secondaryText(), 2)));
    m_clear->setToolTip(textOr(QStringLiteral("transfer_clear_list_help"), QStringLiteral("Clear the list")));
    auto *reveal = flatButton({}, header);
    reveal->setIcon(QIcon(symbols::pixmap(QStringLiteral("folder"), 14, shellcolors::secondaryText(), 2)));
    headerLayout->addWidget(m_path, 1);
    headerLayout->addWidget(m_count);
    headerLayout->addWidget(m_clear);
    headerLayout->addWidget(reveal);
    headerLayout->addWidget(m_remove);
    headerLayout->addWidget(m_start);
    layout->addWidget(header);
    m_files = new AssignedFilesModel(model, destinationId, this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("page3AssignedList"));
    m_list->setModel(m_files);
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setAcceptDrops(false);
    m_list->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_list->setMaximumHeight(8 * 22);
    fill(m_list->viewport(), 0.16);
    layout->addWidget(m_list);
    connect(m_start, &QToolButton::clicked, this, [this] { m_model.startTransfer(m_destinationId); });
    connect(m_remove, &QToolButton::clicked, this, [this] { m_model.removeTransferDestination(m_destinationId); });
    connect(m_clear, &QToolButton::clicked, this, [this] { m_model.clearAssignedFiles(m_destinationId); });
    connect(reveal, &QToolButton::clicked, this, [this] {
        for (const TransferDestination &destination : m_model.destinations())
            if (destination.id == m_destinationId)
                platform::FileManagerActions::shared().open(destination.url);
    });
    connect(&model.activityState(), &TransferActivityState::fileStatusUpdatesChanged, m_files,
            &AssignedFilesModel::applyStatusUpdates);
    connect(&model, &Page3ViewModel::activeTransferChanged, this, &DestinationFolderSection::refresh);
    refresh();
}

void DestinationFolderSection::refresh()
{
    for (const TransferDestination &destination : m_model.destinations()) {
        if (destination.id != m_destinationId)
            continue;
        const bool usable = destination.isAccessible && !destination.isDeleted;
        const bool here = m_model.activeTransferDestinationId() == m_destinationId;
        m_path->setText(destination.displayPath());
        m_path->setEnabled(usable);
        m_count->setText(destination.assignedFiles.isEmpty() ? QString()
                                                             : QString::number(destination.assignedFiles.size()));
        m_start->setEnabled(usable && !destination.assignedFiles.isEmpty()
                            && m_model.activeTransfer().kind == ActiveTransfer::Kind::none);
        m_remove->setEnabled(!here);
        // A running card keeps its list; a completed one has nothing to clear.
        m_clear->setVisible(!here && !destination.assignedFiles.isEmpty()
                            && destination.transferState.kind != FolderTransferState::Kind::completed);
        if (m_files->rowCount() != destination.assignedFiles.size())
            m_files->reload();
        else
            m_files->applyStatusUpdates();
        m_list->setVisible(destination.isExpanded);
    }
}

void DestinationFolderSection::dragEnterEvent(QDragEnterEvent *event)
{
    if (!event->mimeData()->hasText())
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
    CardDropTarget card{m_destinationId, false, false};
    for (const TransferDestination &destination : m_model.destinations())
        if (destination.id == m_destinationId)
            card = {m_destinationId, destination.isAccessible, destination.isDeleted};
    if (dropOnCard(m_actions(), card, decodeDragPayload(plainText(event->mimeData()))))
        event->acceptProposedAction();
    else
        event->ignore();
}

void DestinationFolderSection::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor background = shellcolors::grey(0.16);
    if (m_dropHighlight) {
        background = shellcolors::accent();
        background.setAlphaF(0.15);
    }
    painter.setPen(m_dropHighlight ? QPen(shellcolors::accent(), 2) : Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 3, 3);
}

} // namespace rc::page3
