#include "pages/management/views/TransferModePanel.h"
#include "ui/CurrentPageStack.h"

#include "core/Localizable.h"

#include "core/Clock.h"
#include "model/TransferActivityState.h"
#include "pages/management/Page3Assignment.h"
#include "pages/management/Page3DestinationFolders.h"
#include "pages/management/Page3Transfer.h"
#include "pages/management/Page3TransferActivity.h"
#include "pages/management/Page3ViewModel.h"
#include "pages/management/views/DestinationFolderSection.h"
#include "pages/management/views/Page3DropRouting.h"
#include "pages/management/views/Page3FolderDrop.h"
#include "pages/management/views/Page3ViewKit.h"
#include "pages/management/views/Page3ViewRules.h"
#include "pages/management/views/TransferModeOptionRow.h"
#include "pages/management/views/TransferProgressHeaderView.h"
#include "ui/ICloudLibraryAlert.h"
#include "ui/OpenPanels.h"
#include "ui/SectionHeaderView.h"
#include "ui/ShellColors.h"
#include "ui/SymbolIcons.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace rc::page3 {

TransferModePanel::TransferModePanel(Page3ViewModel &model, const Page3ScreenServices &services,
                                     DropActionsSource actions, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_files(services.files)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("page3TransferPanel"));
    setAcceptDrops(true);
    fill(this, 0.12);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Options: the header, then one row per offered mode, as the external
    // panel draws its own.
    QVBoxLayout *optionList = addTransferOptionsHeader(layout, this);
    const QList<TransferModeOptionRow *> rows{
        new TransferModeOptionRow(
            TransferMode::backup, localized(QStringLiteral("transfer_mode_backup")),
            localized(QStringLiteral("export_mode_backup_desc")),
            this),
        new TransferModeOptionRow(
            TransferMode::move, localized(QStringLiteral("transfer_mode_move")),
            localized(QStringLiteral("export_mode_move_desc")),
            this)};
    for (TransferModeOptionRow *option : rows) {
        option->setObjectName(QStringLiteral("transferMode_%1").arg(int(option->mode())));
        const TransferMode mode = option->mode();
        connect(option, &QToolButton::clicked, this, [this, mode] {
            m_model.transfer().setTransferMode(mode);
            refreshOptions();
        });
        optionList->addWidget(option);
        m_options.append(option);
    }
    SectionHeaderView::Options destinationsHeader;
    destinationsHeader.titleKey = QStringLiteral("transfer_destination_folders");
    destinationsHeader.systemImage = QStringLiteral("externaldrive");
    destinationsHeader.iconColor = shellcolors::secondaryText();
    destinationsHeader.showsDivider = true;
    destinationsHeader.dividerHorizontalPadding = 8;
    auto *header = new SectionHeaderView(destinationsHeader, this);
    header->addTrailing(new TransferProgressHeaderView(model.transferActivity().activityState(), services.clock,
                                                       [this] { m_model.transfer().cancelTransfer(); }, header));
    m_add = flatButton({}, header);
    m_add->setObjectName(QStringLiteral("page3AddDestination"));
    m_add->setIcon(QIcon(symbols::pixmap(QStringLiteral("folder.badge.plus"), 16, shellcolors::secondaryText(), 2)));
    m_add->setToolTip(localized(QStringLiteral("transfer_add_destination_help")));
    header->addTrailing(m_add);
    layout->addWidget(header);
    connect(m_add, &QToolButton::clicked, this, [this]() -> void {
        QPointer<TransferModePanel> self(this);
        [](QPointer<TransferModePanel> panel) -> QCoro::Task<> {
            const std::optional<QStringList> folders = co_await pickFolders(
                localized(QStringLiteral("transfer_pick_folder_message")),
                true);
            if (!panel || !folders)
                co_return;
            QCoro::Task<QStringList> filtering = filterICloudLibrariesWithWarning(*folders);
            const QStringList kept = co_await filtering;
            if (!panel)
                co_return;
            for (const QString &folder : kept)
                panel->m_model.assignment().addTransferDestination(folder);
        }(self);
    });

    m_stack = new CurrentPageStack(this);
    m_stack->addWidget(secondaryLabel(
        localized(QStringLiteral("export_empty_add_folder")) + "\n"
            + localized(QStringLiteral("transfer_empty_drag_hint")),
        m_stack));
    auto *scroll = new QScrollArea(m_stack);
    scroll->setAccessibleName(localized(QStringLiteral("transfer_destination_folders")));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *cards = new QWidget(scroll);
    cards->setObjectName(QStringLiteral("page3Cards"));
    m_cards = new QVBoxLayout(cards);
    m_cards->setContentsMargins(12, 12, 12, 12);
    m_cards->setSpacing(8);
    m_cards->addStretch(1);
    scroll->setWidget(cards);
    m_stack->addWidget(scroll);
    layout->addWidget(m_stack, 1);

    connect(&model.destinationFolders(), &Page3DestinationFolders::destinationsChanged, this,
            &TransferModePanel::rebuildCards);
    connect(&model.transferActivity(), &Page3TransferActivity::activeTransferChanged, this,
            &TransferModePanel::refreshOptions);
    connect(&model.transfer(), &Page3Transfer::transferModeChanged, this, &TransferModePanel::refreshOptions);
    rebuildCards();
    refreshOptions();
}

void TransferModePanel::refreshOptions()
{
    const bool busy = m_model.transferActivity().activeTransfer().kind != ActiveTransfer::Kind::none;
    for (TransferModeOptionRow *option : std::as_const(m_options)) {
        option->setChoice(m_model.transfer().transferMode() == option->mode(), option->mode() == TransferMode::move);
        option->setEnabled(!busy);
    }
    m_add->setEnabled(!busy);
}

void TransferModePanel::rebuildCards()
{
    QList<QUuid> ids;
    for (const TransferDestination &destination : m_model.destinationFolders().destinations())
        ids.append(destination.id);
    QList<QUuid> shown;
    for (DestinationFolderSection *section : std::as_const(m_sections))
        shown.append(section->destinationId());
    if (ids == shown) {
        for (DestinationFolderSection *section : std::as_const(m_sections))
            section->refresh();
    } else {
        qDeleteAll(m_sections);
        m_sections.clear();
        for (const QUuid &id : ids) {
            auto *section = new DestinationFolderSection(m_model, id, m_files, m_actions, m_cards->parentWidget());
            m_cards->insertWidget(m_cards->count() - 1, section);
            m_sections.append(section);
        }
    }
    m_stack->setCurrentIndex(ids.isEmpty() ? 0 : 1);
}

void TransferModePanel::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

QCoro::Task<> TransferModePanel::addDroppedFolders(QPointer<TransferModePanel> panel, QStringList folders)
{
    // Each folder asks by itself, in the drop's order, one alert at a time:
    // a drop of two iCloud folders warns twice.
    for (const QString &folder : std::as_const(folders)) {
        if (!panel)
            co_return;
        QCoro::Task<bool> confirming = confirmICloudLibraryIfNeeded(panel, folder);
        const bool confirmed = co_await confirming;
        if (panel && confirmed)
            panel->m_model.assignment().addTransferDestination(folder);
    }
}

void TransferModePanel::dropEvent(QDropEvent *event)
{
    event->acceptProposedAction();
    checkDroppedFolders(this, event->mimeData()->urls(), [this](const QStringList &folders) {
        addDroppedFolders(this, folders);
    });
}

} // namespace rc::page3
