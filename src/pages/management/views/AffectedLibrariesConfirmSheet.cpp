#include "pages/management/views/AffectedLibrariesConfirmSheet.h"
#include "pages/management/views/Page3ViewKit.h"

#include "core/Localizable.h"
#include "model/UiText.h"

#include "ui/ElidedLabel.h"
#include "pages/management/views/Page3ViewRules.h"
#include "ui/FileIcons.h"
#include "ui/KindColors.h"
#include "ui/ScaledFont.h"
#include "ui/ScaledLength.h"
#include "ui/ShellColors.h"
#include "ui/SymbolIcons.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace rc::page3 {

namespace {

bool movesFiles(TransferMode mode)
{
    return mode == TransferMode::move;
}

QString confirmTitle(TransferMode mode)
{
    return movesFiles(mode) ? localized(QStringLiteral("page3_external_confirm_title"))
                            : localized(QStringLiteral("page3_external_confirm_title_copy"));
}

QString confirmSubtitle(TransferMode mode, const AffectedLibrariesConfirmData &data)
{
    const QStringList values{QString::number(data.totalItemCount), data.destinationName};
    return movesFiles(mode) ? UiText::format(QStringLiteral("page3_external_confirm_subtitle %lld %@"), values)
                            : UiText::format(QStringLiteral("page3_external_confirm_subtitle_copy %lld %@"), values);
}

QString iconName(TransferMode mode)
{
    return movesFiles(mode) ? QStringLiteral("exclamationmark.octagon.fill")
                            : QStringLiteral("exclamationmark.triangle.fill");
}

QColor iconColor(TransferMode mode)
{
    return movesFiles(mode) ? kindcolors::red() : kindcolors::orange();
}

QWidget *libraryRow(const AffectedLibrariesConfirmData::AffectedLibrary &library, FileIcons &icons, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("affectedLibraryRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, scaled(parent, 2), 0, scaled(parent, 2));
    layout->setSpacing(scaled(parent, 8));
    auto *icon = new QLabel(row);
    const int side = scaled(parent, 20);
    icon->setFixedSize(side, side);
    icon->setPixmap(icons.icon(library.libraryURL).pixmap(side, side));
    icon->setScaledContents(true);
    layout->addWidget(icon);
    // The bundle's name as the user knows it: without ".fcpbundle".
    auto *name = new ElidedLabel(QFileInfo(library.libraryURL).completeBaseName(), row);
    name->setObjectName(QStringLiteral("affectedLibraryName"));
    name->setFont(scaledFont(parent, TextStyle::callout));
    layout->addWidget(name, 1);
    auto *count = new QLabel(UiText::format(QStringLiteral("page3_external_affected_count %lld"), {QString::number(library.affectedSymlinkCount)}),
                             row);
    count->setObjectName(QStringLiteral("affectedLibraryCount"));
    count->setFont(scaledFont(parent, TextStyle::caption2));
    setTextColour(count, shellcolors::secondaryText());
    layout->addWidget(count);
    return row;
}

} // namespace

AffectedLibrariesConfirmSheet::AffectedLibrariesConfirmSheet(AffectedLibrariesConfirmData data, TransferMode mode,
                                                             FileIcons &icons, std::function<void()> onConfirm,
                                                             std::function<void()> onCancel, QWidget *parent)
    : TransferSheet(parent)
    , m_data(std::move(data))
    , m_mode(mode)
{
    setObjectName(QStringLiteral("affectedLibrariesSheet"));
    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(scaled(this, 20), 0, scaled(this, 20), 0);
    column->setSpacing(scaled(this, 12));
    if (m_data.affected.isEmpty()) {
        // Nothing to re-point: no list and no note; the icon, title and
        // subtitle still tell a move from a copy.
        m_noAffected = new QWidget(content);
        m_noAffected->setObjectName(QStringLiteral("affectedNone"));
        auto *line = new QHBoxLayout(m_noAffected);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(scaled(this, 8));
        auto *check = new QLabel(m_noAffected);
        const QFont callout = scaledFont(this, TextStyle::callout);
        const int side = QFontMetrics(callout).height();
        check->setPixmap(symbols::pixmap(QStringLiteral("checkmark.circle"), side, kindcolors::green(),
                                         devicePixelRatioF()));
        line->addWidget(check);
        auto *text = new QLabel(localized(QStringLiteral("page3_external_no_affected")),
                                m_noAffected);
        text->setFont(callout);
        text->setWordWrap(true);
        line->addWidget(text, 1);
        column->addWidget(m_noAffected);
    } else {
        m_countLine = new QLabel(UiText::format(QStringLiteral("page3_external_confirm_affected %lld"), {QString::number(m_data.affected.size())}),
                                 content);
        m_countLine->setObjectName(QStringLiteral("affectedCount"));
        m_countLine->setFont(scaledFont(this, TextStyle::callout));
        m_countLine->setWordWrap(true);
        setTextColour(m_countLine, kindcolors::orange());
        column->addWidget(m_countLine);

        m_list = new QScrollArea(content);
        m_list->setObjectName(QStringLiteral("affectedList"));
        m_list->setAccessibleName(m_countLine->text());
        m_list->setFrameShape(QFrame::NoFrame);
        m_list->setWidgetResizable(true);
        m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *rows = new QWidget(m_list);
        auto *rowsLayout = new QVBoxLayout(rows);
        rowsLayout->setContentsMargins(scaled(this, 4), 0, scaled(this, 4), 0);
        rowsLayout->setSpacing(scaled(this, 6));
        for (const AffectedLibrariesConfirmData::AffectedLibrary &library : std::as_const(m_data.affected))
            rowsLayout->addWidget(libraryRow(library, icons, rows));
        rowsLayout->addStretch(1);
        m_list->setWidget(rows);
        // As tall as the rows, up to 180 points; more rows scroll inside.
        const int natural = rows->sizeHint().height();
        m_list->setFixedHeight(std::min(natural, scaled(this, 180)));
        column->addWidget(m_list);

        m_note = new QLabel(content);
        m_note->setObjectName(QStringLiteral("affectedNote"));
        m_note->setFont(scaledFont(this, TextStyle::caption2));
        m_note->setWordWrap(true);
        column->addWidget(m_note);
    }

    SheetButtonBarSpec bar;
    bar.cancelAction = std::move(onCancel);
    bar.primaryTitle = localized(QStringLiteral("page3_external_confirm_proceed"));
    bar.primaryAction = std::move(onConfirm);
    auto *buttons = new SheetButtonBar(std::move(bar), this);
    TransferSheetScaffoldSpec frame;
    frame.iconSystemName = iconName(m_mode);
    frame.iconColor = iconColor(m_mode);
    frame.title = confirmTitle(m_mode);
    frame.subtitle = confirmSubtitle(m_mode, m_data);
    frame.width = 540;
    auto *scaffold = new TransferSheetScaffold(frame, content, buttons, this);
    m_icon = scaffold->findChild<QLabel *>(QStringLiteral("sheetIcon"));
    setScaffold(scaffold, buttons);
    applyMode();
}

void AffectedLibrariesConfirmSheet::setMode(TransferMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    applyMode();
}

void AffectedLibrariesConfirmSheet::applyMode()
{
    scaffold()->setTitle(confirmTitle(m_mode));
    if (QLabel *subtitle = scaffold()->subtitleLabel())
        subtitle->setText(confirmSubtitle(m_mode, m_data));
    if (m_icon)
        m_icon->setPixmap(symbols::pixmap(iconName(m_mode), scaled(this, 36), iconColor(m_mode), devicePixelRatioF()));
    if (m_note) {
        if (movesFiles(m_mode)) {
            m_note->setText(localized(QStringLiteral("page3_external_irreversible_warning")));
            setTextColour(m_note, kindcolors::red());
        } else {
            m_note->setText(localized(QStringLiteral("page3_external_relink_note")));
            setTextColour(m_note, shellcolors::secondaryText());
        }
    }
    // The files leave their folder for good in a move, also when no stored
    // library links to them: a click confirms it, never a stray Return.
    buttonBar()->setReturnKey(movesFiles(m_mode) ? SheetReturnKey::triggersCancel : SheetReturnKey::triggersPrimary);
}

void AffectedLibrariesConfirmSheet::dismiss()
{
    QDialog::done(QDialog::Accepted);
}

} // namespace rc::page3
