#include "pages/management/views/ExternalToExternalPanel.h"
#include "ui/CurrentPageStack.h"

#include "core/Debouncer.h"
#include "core/Localizable.h"

#include "pages/management/Page3DestinationFolders.h"
#include "pages/management/Page3ExternalAssignment.h"
#include "pages/management/Page3ExternalMoves.h"
#include "pages/management/Page3TransferActivity.h"
#include "pages/management/Page3ViewModel.h"
#include "pages/management/views/AffectedLibrariesConfirmSheet.h"
#include "pages/management/views/Page3ExternalDestinationFolderSection.h"
#include "pages/management/views/Page3FolderDrop.h"
#include "pages/management/views/Page3ViewKit.h"
#include "pages/management/views/Page3ViewRules.h"
#include "pages/management/views/TransferModeOptionRow.h"
#include "ui/KindColors.h"
#include "ui/OpenPanels.h"
#include "ui/RowMotion.h"
#include "ui/ScaledFont.h"
#include "ui/ScaledLength.h"
#include "ui/SectionHeaderView.h"
#include "ui/ShellColors.h"
#include "ui/SymbolIcons.h"

#include <QDragEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace rc::page3 {

namespace {

struct ExternalModeTexts {
    TransferMode mode;
    QString titleKey;
    QString titleFallback;
    QString descriptionKey;
    QString descriptionFallback;
};

const QList<ExternalModeTexts> &externalModes()
{
    static const QList<ExternalModeTexts> modes{
        {TransferMode::backup, QStringLiteral("transfer_mode_backup"), QStringLiteral("Backup copy"),
         QStringLiteral("transfer_mode_backup_desc"),
         QStringLiteral("The files stay where they are; copies go to the folder")},
        {TransferMode::relocate, QStringLiteral("transfer_mode_relocate"), QStringLiteral("Relocate"),
         QStringLiteral("transfer_mode_relocate_desc"),
         QStringLiteral("The files stay; the libraries' links follow the copies")},
        {TransferMode::move, QStringLiteral("transfer_mode_move"), QStringLiteral("Move"),
         QStringLiteral("transfer_mode_move_desc"),
         QStringLiteral("The files leave their folder; the libraries' links follow them")}};
    return modes;
}

QColor faded(QColor color, double opacity)
{
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

const QString kExternalBannerMotionKey = QStringLiteral("notice");
const QString kExternalDropMotionKey = QStringLiteral("finderDrop");

} // namespace

ExternalToExternalPanel::ExternalToExternalPanel(Page3ViewModel &model, const Page3ScreenServices &services,
                                                 QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_services(services)
    , m_noticeExpiry(std::make_unique<Debouncer>(
          kNoticeLife, [this] { m_model.externalAssignment().setExternalAssignNotice(std::nullopt); }, services.clock))
{
    m_motion = std::make_unique<RowMotion>(services.clock, [this](const QSet<QString> &keys) {
        if (keys.contains(kExternalBannerMotionKey))
            applyBannerFade();
        if (keys.contains(kExternalDropMotionKey))
            m_destinationsArea->update();
    });
    setObjectName(QStringLiteral("page3ExternalPanel"));
    fill(this, 0.12);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Options: keeps its natural height, the folders get the rest. Not a
    // fixed height: that is its wrapped rows' height at its narrowest,
    // which would hold the preview above the panel back.
    auto *options = new QWidget(this);
    options->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *optionsLayout = new QVBoxLayout(options);
    optionsLayout->setContentsMargins(0, 0, 0, 0);
    optionsLayout->setSpacing(0);
    QVBoxLayout *modeList = addTransferOptionsHeader(optionsLayout, options);
    for (const ExternalModeTexts &texts : externalModes()) {
        auto *row = new TransferModeOptionRow(texts.mode, localized(texts.titleKey),
                                              localized(texts.descriptionKey), options);
        row->setObjectName(QStringLiteral("externalMode_%1").arg(int(texts.mode)));
        const TransferMode mode = texts.mode;
        connect(row, &QToolButton::clicked, this,
                [this, mode] { m_model.externalMoves().setExternalTransferMode(mode); });
        modeList->addWidget(row);
        m_modeRows.insert(mode, row);
    }
    layout->addWidget(options);

    m_destinationsArea = new QWidget(this);
    m_destinationsArea->setObjectName(QStringLiteral("externalDestinationsArea"));
    m_destinationsArea->setAcceptDrops(true);
    m_destinationsArea->installEventFilter(this);
    auto *area = new QVBoxLayout(m_destinationsArea);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(0);
    SectionHeaderView::Options destinationsHeader;
    destinationsHeader.titleKey = QStringLiteral("transfer_destination_folders");
    destinationsHeader.systemImage = QStringLiteral("folder.fill");
    destinationsHeader.iconColor = shellcolors::secondaryText();
    destinationsHeader.showsDivider = true;
    destinationsHeader.dividerHorizontalPadding = 8;
    auto *header = new SectionHeaderView(destinationsHeader, m_destinationsArea);
    m_add = flatButton({}, header);
    m_add->setObjectName(QStringLiteral("externalAddFolder"));
    m_add->setIcon(QIcon(symbols::pixmap(QStringLiteral("folder.badge.plus"), 16, shellcolors::secondaryText(),
                                         devicePixelRatioF())));
    m_add->setIconSize(QSize(16, 16));
    m_add->setToolTip(localized(QStringLiteral("transfer_add_destination_help")));
    connect(m_add, &QToolButton::clicked, this, &ExternalToExternalPanel::pickFolders);
    header->addTrailing(m_add);
    area->addWidget(header);

    m_banner = new QWidget(m_destinationsArea);
    m_banner->setObjectName(QStringLiteral("externalNotice"));
    auto *bannerLayout = new QHBoxLayout(m_banner);
    bannerLayout->setContentsMargins(scaled(this, 12), scaled(this, 4), scaled(this, 12), scaled(this, 4));
    bannerLayout->setSpacing(scaled(this, 6));
    auto *warning = new QLabel(m_banner);
    const QFont caption = scaledFont(this, TextStyle::caption);
    warning->setPixmap(symbols::pixmap(QStringLiteral("exclamationmark.triangle.fill"), QFontMetrics(caption).height(),
                                       kindcolors::orange(), devicePixelRatioF()));
    bannerLayout->addWidget(warning, 0, Qt::AlignTop);
    m_bannerText = new QLabel(m_banner);
    m_bannerText->setTextFormat(Qt::PlainText);
    m_bannerText->setWordWrap(true);
    m_bannerText->setFont(caption);
    m_bannerText->setMaximumHeight(QFontMetrics(caption).lineSpacing() * 2 + 2); // two lines at most
    setTextColour(m_bannerText, shellcolors::secondaryText());
    bannerLayout->addWidget(m_bannerText, 1);
    // Disabled while the banner is at rest: the effect draws through an
    // off-screen picture.
    m_bannerFade = new QGraphicsOpacityEffect(m_banner);
    m_bannerFade->setEnabled(false);
    m_banner->setGraphicsEffect(m_bannerFade);
    m_banner->hide();
    area->addWidget(m_banner);

    m_stack = new CurrentPageStack(m_destinationsArea);
    m_empty = new QWidget(m_stack);
    m_empty->setObjectName(QStringLiteral("externalEmptyState"));
    auto *empty = new QVBoxLayout(m_empty);
    empty->setSpacing(scaled(this, 16));
    empty->addStretch(1);
    auto *bigIcon = new QLabel(m_empty);
    bigIcon->setPixmap(symbols::pixmap(QStringLiteral("folder.badge.plus"), scaled(this, 48),
                                       faded(shellcolors::secondaryText(), 0.5), devicePixelRatioF()));
    bigIcon->setAlignment(Qt::AlignCenter);
    empty->addWidget(bigIcon);
    auto *addText = secondaryLabel(localized(QStringLiteral("ext_empty_add_folder")),
                                   m_empty);
    empty->addWidget(addText);
    auto *dragHint = secondaryLabel(localized(QStringLiteral("transfer_empty_drag_hint")),
                                    m_empty);
    dragHint->setFont(caption);
    setTextColour(dragHint, faded(shellcolors::secondaryText(), 0.7));
    dragHint->setContentsMargins(scaled(this, 20), 0, scaled(this, 20), 0);
    empty->addWidget(dragHint);
    auto *tip = new QWidget(m_empty);
    // A fixed width lets the tip's lines wrap to their full height.
    tip->setFixedWidth(scaled(this, 320));
    auto *tipLayout = new QHBoxLayout(tip);
    tipLayout->setContentsMargins(0, scaled(this, 4), 0, 0);
    tipLayout->setSpacing(scaled(this, 6));
    const QFont caption2 = scaledFont(this, TextStyle::caption2);
    auto *bulb = new QLabel(tip);
    bulb->setPixmap(symbols::pixmap(QStringLiteral("lightbulb"), QFontMetrics(caption2).height(), shellcolors::accent(),
                                    devicePixelRatioF()));
    tipLayout->addWidget(bulb, 0, Qt::AlignTop);
    auto *tipText = new QLabel(localized(QStringLiteral("ext_empty_relink_tip")),
                               tip);
    tipText->setWordWrap(true);
    tipText->setFont(caption2);
    tipText->setMinimumHeight(tipText->heightForWidth(scaled(this, 320) - QFontMetrics(caption2).height()
                                                      - scaled(this, 6)));
    setTextColour(tipText, shellcolors::secondaryText());
    tipLayout->addWidget(tipText, 1);
    empty->addWidget(tip, 0, Qt::AlignHCenter);
    empty->addStretch(1);
    m_stack->addWidget(m_empty);
    auto *scroll = new QScrollArea(m_stack);
    scroll->setObjectName(QStringLiteral("externalFolderList"));
    scroll->setAccessibleName(localized(QStringLiteral("transfer_destination_folders")));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *sections = new QWidget(scroll);
    fill(sections, 0.12);
    m_sectionsLayout = new QVBoxLayout(sections);
    m_sectionsLayout->setContentsMargins(scaled(this, 12), scaled(this, 12), scaled(this, 12), scaled(this, 12));
    m_sectionsLayout->setSpacing(scaled(this, 8));
    m_sectionsLayout->addStretch(1);
    scroll->setWidget(sections);
    m_stack->addWidget(scroll);
    area->addWidget(m_stack, 1);
    layout->addWidget(m_destinationsArea, 1);

    connect(&model.destinationFolders(), &Page3DestinationFolders::externalDestinationsChanged, this,
            &ExternalToExternalPanel::rebuildSections);
    connect(&model.transferActivity(), &Page3TransferActivity::activeTransferChanged, this, [this] {
        refreshModes();
        rebuildSections();
    });
    connect(&model.externalMoves(), &Page3ExternalMoves::externalTransferModeChanged, this, [this] {
        refreshModes();
        if (m_sheet)
            m_sheet->setMode(m_model.externalMoves().externalTransferMode());
    });
    connect(&model.externalAssignment(), &Page3ExternalAssignment::externalAssignNoticeChanged, this,
            &ExternalToExternalPanel::refreshNotice);
    connect(&model.externalMoves(), &Page3ExternalMoves::affectedLibrariesConfirmChanged, this,
            &ExternalToExternalPanel::presentConfirmation);
    rebuildSections();
    refreshModes();
    refreshNotice();
    presentConfirmation();
}

ExternalToExternalPanel::~ExternalToExternalPanel() = default;

void ExternalToExternalPanel::refreshModes()
{
    const bool idle = m_model.transferActivity().activeTransfer().kind == ActiveTransfer::Kind::none;
    const TransferMode chosen = m_model.externalMoves().externalTransferMode();
    for (TransferModeOptionRow *row : std::as_const(m_modeRows)) {
        // Only a move takes the files away from their folder: the one
        // choice drawn in red.
        row->setChoice(row->mode() == chosen, row->mode() == TransferMode::move);
        row->setEnabled(idle);
    }
    m_add->setEnabled(idle);
}

void ExternalToExternalPanel::rebuildSections()
{
    QList<QUuid> ids;
    for (const Page3ExternalDestination &destination : m_model.destinationFolders().externalDestinations())
        ids.append(destination.id);
    QList<QUuid> shown;
    for (Page3ExternalDestinationFolderSection *section : std::as_const(m_sections))
        shown.append(section->destinationId());
    if (ids == shown) {
        for (Page3ExternalDestinationFolderSection *section : std::as_const(m_sections))
            section->refresh();
    } else {
        // Sections of folders still listed are kept (and moved into the new
        // order), so a drop highlight or an open remove question survives.
        QHash<QUuid, Page3ExternalDestinationFolderSection *> kept;
        for (Page3ExternalDestinationFolderSection *section : std::as_const(m_sections)) {
            if (ids.contains(section->destinationId())) {
                kept.insert(section->destinationId(), section);
                m_sectionsLayout->removeWidget(section);
            } else {
                // The removal may come from this section's own button, whose
                // click is still being delivered: the section goes once it
                // has returned.
                m_sectionsLayout->removeWidget(section);
                section->hide();
                section->deleteLater();
            }
        }
        m_sections.clear();
        for (const QUuid &id : std::as_const(ids)) {
            Page3ExternalDestinationFolderSection *section = kept.value(id);
            if (!section)
                section = new Page3ExternalDestinationFolderSection(m_model, id, m_services, m_sectionsLayout->parentWidget());
            m_sectionsLayout->insertWidget(m_sectionsLayout->count() - 1, section);
            section->refresh();
            m_sections.append(section);
        }
    }
    m_stack->setCurrentIndex(ids.isEmpty() ? 0 : 1);
}

void ExternalToExternalPanel::refreshNotice()
{
    const std::optional<QString> &notice = m_model.externalAssignment().externalAssignNotice();
    if (!notice) {
        m_noticeShown.reset();
        m_noticeExpiry->cancel();
        applyBannerFade(); // the last text fades out
        return;
    }
    // A new text stays its full 4 s; the same text again keeps its clock.
    if (m_noticeShown == notice)
        return;
    m_noticeShown = notice;
    m_bannerText->setText(*notice);
    m_noticeExpiry->schedule();
    applyBannerFade();
}

void ExternalToExternalPanel::applyBannerFade()
{
    const bool shown = m_noticeShown.has_value();
    m_bannerOpacity = m_motion->level(kExternalBannerMotionKey, shown, kNoticeFadeMs);
    // The banner takes its room while it fades in and keeps it until it has
    // faded out.
    m_banner->setVisible(shown || m_bannerOpacity > 0.0);
    m_bannerFade->setOpacity(m_bannerOpacity);
    m_bannerFade->setEnabled(m_bannerOpacity < 1.0);
}

void ExternalToExternalPanel::presentConfirmation()
{
    const std::optional<AffectedLibrariesConfirmData> &pending = m_model.externalMoves().affectedLibrariesConfirm();
    if (!pending) {
        // Cancelled, or the run began: the sheet goes without answering again.
        if (m_sheet)
            m_sheet->dismiss();
        return;
    }
    if (m_sheet && m_sheet->data().id == pending->id)
        return;
    if (m_sheet)
        m_sheet->dismiss();
    QPointer<Page3ViewModel> model(&m_model);
    auto *sheet = new AffectedLibrariesConfirmSheet(
        *pending, m_model.externalMoves().externalTransferMode(), m_services.icons,
        [model] {
            // The mode and the resolutions as they are at the press; the
            // model clears the question when the run begins.
            if (model)
                model->externalMoves().confirmAffectedLibraries();
        },
        [model] {
            if (model)
                model->externalMoves().cancelAffectedLibraries();
        },
        this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet = sheet;
    sheet->open();
}

void ExternalToExternalPanel::pickFolders()
{
    QPointer<ExternalToExternalPanel> self(this);
    [](QPointer<ExternalToExternalPanel> panel) -> QCoro::Task<> {
        const std::optional<QStringList> folders = co_await rc::pickFolders(
            localized(QStringLiteral("transfer_pick_folder_message")), true);
        if (!panel || !folders)
            co_return;
        // The model makes each folder's bookmark; one that cannot be made
        // leaves the folder registered without it.
        for (const QString &folder : *folders)
            panel->m_model.externalAssignment().addExternalDestination(folder);
    }(self);
}

void ExternalToExternalPanel::dropFolders(const QList<QUrl> &urls)
{
    QPointer<Page3ViewModel> model(&m_model);
    checkDroppedFolders(this, urls, [model](const QStringList &folders) {
        if (!model)
            return;
        for (const QString &folder : folders)
            model->externalAssignment().addExternalDestination(folder);
    });
}

void ExternalToExternalPanel::setFinderDropTargeted(bool targeted)
{
    if (m_finderDropTargeted == targeted)
        return;
    m_finderDropTargeted = targeted;
    m_destinationsArea->update();
}

bool ExternalToExternalPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_destinationsArea)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto *enter = static_cast<QDragEnterEvent *>(event);
        if (!enter->mimeData()->hasUrls())
            return false;
        setFinderDropTargeted(true);
        enter->acceptProposedAction();
        return true;
    }
    case QEvent::DragLeave:
        setFinderDropTargeted(false);
        return false;
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        setFinderDropTargeted(false);
        if (!drop->mimeData()->hasUrls())
            return false;
        // Not held back while a run goes on, unlike the add button.
        drop->acceptProposedAction();
        dropFolders(drop->mimeData()->urls());
        return true;
    }
    case QEvent::Paint: {
        m_dropHighlightOpacity = m_motion->level(kExternalDropMotionKey, m_finderDropTargeted, kDropHighlightFadeMs);
        if (m_dropHighlightOpacity <= 0.0)
            return false;
        // The highlight over the area's own background: accent at 0.08 and
        // a 2-point stroke at 0.6.
        QPainter painter(m_destinationsArea);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(m_dropHighlightOpacity);
        painter.setBrush(faded(shellcolors::accent(), 0.08));
        painter.setPen(QPen(faded(shellcolors::accent(), 0.6), 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.drawRoundedRect(QRectF(m_destinationsArea->rect()).adjusted(1, 1, -1, -1), 6, 6);
        return true;
    }
    default:
        return false;
    }
}

} // namespace rc::page3
