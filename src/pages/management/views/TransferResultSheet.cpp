#include "pages/management/views/TransferResultSheet.h"
#include "pages/management/views/Page3ViewKit.h"

#include "core/Localizable.h"
#include "model/UiText.h"

#include "model/VolumeNames.h"
#include "pages/management/Page3ViewModel.h"
#include "ui/ElidedLabel.h"
#include "pages/management/views/Page3ViewRules.h"
#include "ui/KindColors.h"
#include "ui/LineLimitedLabel.h"
#include "ui/ScaledFont.h"
#include "ui/ScaledLength.h"
#include "ui/UITextSizeScaling.h"
#include "ui/ShellColors.h"
#include "ui/SymbolIcons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace rc::page3 {

namespace {

using Data = TransferResultData;

// The result's heading; the English text where the catalog has none yet.
QString resultTitle(const UiText &title)
{
    static const QHash<QString, QString> english{
        {QStringLiteral("transfer_result_completed"), QStringLiteral("Transfer complete")},
        {QStringLiteral("transfer_result_cancelled"), QStringLiteral("Transfer cancelled")}};
    const QString text = title.text();
    return !title.isVerbatim() && text == title.key ? english.value(title.key, text) : text;
}

QColor statusColor(Data::Status status)
{
    return status == Data::Status::success ? kindcolors::green() : kindcolors::orange();
}

QColor tintColor(Data::RowTint tint)
{
    switch (tint) {
    case Data::RowTint::neutral: return shellcolors::secondaryText();
    case Data::RowTint::success: return kindcolors::green();
    case Data::RowTint::danger: return kindcolors::red();
    case Data::RowTint::warning: return kindcolors::orange();
    case Data::RowTint::info: return QColor(94, 92, 230);
    }
    return shellcolors::secondaryText();
}

QLabel *symbolLabel(const QString &name, const QColor &color, int side, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(symbols::pixmap(name, side, color, parent->devicePixelRatioF()));
    label->setFixedSize(side, side);
    label->setProperty("symbolName", name);
    return label;
}

// One line of the card: a tinted symbol and its text.
QWidget *cardLine(const QString &objectName, const QString &icon, const QColor &color, const QString &text,
                  QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setObjectName(objectName);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(symbolLabel(icon, color, 14, line));
    auto *label = new QLabel(text, line);
    label->setObjectName(objectName + QStringLiteral("Text"));
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    return line;
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// One file of a list: its name, its place shortened in the middle, and the
// error on up to two lines, on the card colour. The row never grows wider
// than the list: what does not fit is shortened, never cut.
QWidget *fileRow(const Data::FileRow &row, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("page3ResultFileRow"));
    frame->setStyleSheet(QStringLiteral("#page3ResultFileRow { background: %1; border-radius: 2px; }")
                             .arg(shellcolors::grey(0.16).name()));
    auto *column = new QVBoxLayout(frame);
    const int pad = scaled(parent, 8);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(scaled(parent, 3));
    auto *name = new ElidedLabel(row.name, frame);
    name->setObjectName(QStringLiteral("page3ResultFileName"));
    name->setFont(scaledFont(parent, TextStyle::callout, QFont::Medium));
    column->addWidget(name);
    auto *path = new ElidedLabel(volumePrefixedDisplayPath(row.path), frame);
    path->setObjectName(QStringLiteral("page3ResultFilePath"));
    path->setFont(scaledFont(parent, TextStyle::caption2));
    setTextColour(path, shellcolors::secondaryText());
    column->addWidget(path);
    if (row.error && !row.error->isEmpty()) {
        auto *error = new LineLimitedLabel(*row.error, 2, frame);
        error->setObjectName(QStringLiteral("page3ResultFileError"));
        error->setFont(scaledFont(parent, TextStyle::caption2));
        setTextColour(error, kindcolors::orange());
        column->addWidget(error);
    }
    return frame;
}

// A list that opens and closes under its heading; `open` is its first state.
QWidget *foldableList(const QString &objectName, const QString &heading, const QString &icon, const QColor &color,
                      const QList<Data::FileRow> &rows, bool open, QWidget *parent)
{
    auto *block = new QWidget(parent);
    block->setObjectName(objectName);
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *toggle = new QToolButton(block);
    toggle->setObjectName(objectName + QStringLiteral("Toggle"));
    toggle->setText(heading);
    toggle->setIcon(QIcon(symbols::pixmap(icon, 14, color, block->devicePixelRatioF())));
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setCheckable(true);
    toggle->setChecked(open);
    toggle->setAutoRaise(true);
    toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    QFont bold = toggle->font();
    bold.setBold(true);
    toggle->setFont(bold);
    QPalette palette = toggle->palette();
    palette.setColor(QPalette::ButtonText, color);
    toggle->setPalette(palette);
    layout->addWidget(toggle, 0, Qt::AlignLeft);
    // Its rows in a list that scrolls up and down only, tinted by the
    // list's colour, at most 200 points tall.
    auto *list = new QScrollArea(block);
    list->setObjectName(objectName + QStringLiteral("Items"));
    list->setWidgetResizable(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setFrameShape(QFrame::NoFrame);
    list->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget#page3ResultRows "
                                       "{ background: %1; border-radius: 4px; }")
                            .arg(withAlpha(color, 0.06).name(QColor::HexArgb)));
    auto *rowsHolder = new QWidget(list);
    rowsHolder->setObjectName(QStringLiteral("page3ResultRows"));
    auto *rowsLayout = new QVBoxLayout(rowsHolder);
    const int pad = scaled(block, 8);
    rowsLayout->setContentsMargins(pad, pad, pad, pad);
    rowsLayout->setSpacing(scaled(block, 6));
    for (const Data::FileRow &row : rows) {
        QWidget *shown = fileRow(row, block);
        shown->setToolTip(row.path);
        rowsLayout->addWidget(shown);
    }
    rowsLayout->addStretch(1);
    list->setWidget(rowsHolder);
    list->setMaximumHeight(scaled(block, 200));
    list->setVisible(open);
    layout->addWidget(list);
    QObject::connect(toggle, &QToolButton::toggled, list, [toggle, list](bool on) {
        toggle->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
        list->setVisible(on);
    });
    return block;
}

} // namespace

QString TransferResultSheet::statusSymbol(Data::Status status)
{
    switch (status) {
    case Data::Status::success: return QStringLiteral("checkmark.circle.fill");
    case Data::Status::partial: return QStringLiteral("exclamationmark.triangle.fill");
    case Data::Status::cancelled: return QStringLiteral("xmark.circle");
    }
    return QStringLiteral("checkmark.circle.fill");
}

TransferResultSheet::TransferResultSheet(const TransferResultData &data, std::function<bool()> isReanalyzing,
                                         FileManagerRequests files, QWidget *parent)
    : QDialog(parent)
    , m_isReanalyzing(std::move(isReanalyzing))
{
    setObjectName(QStringLiteral("page3ResultSheet"));
    setWindowModality(Qt::WindowModal);
    // Before the contents are made: they take their sizes from it.
    if (parent)
        applyOwnersTextSize(this, parent);
    setWindowTitle(resultTitle(data.title));
    setMinimumWidth(600);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);

    auto *heading = new QHBoxLayout;
    QLabel *symbol = symbolLabel(statusSymbol(data.status), statusColor(data.status), 28, this);
    symbol->setObjectName(QStringLiteral("page3ResultStatusSymbol"));
    heading->addWidget(symbol);
    auto *title = new QLabel(resultTitle(data.title), this);
    title->setObjectName(QStringLiteral("page3ResultTitle"));
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setBold(true);
    title->setFont(big);
    heading->addWidget(title, 1);
    layout->addLayout(heading);

    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("page3ResultCard"));
    card->setAutoFillBackground(true);
    QPalette cardPalette = card->palette();
    cardPalette.setColor(QPalette::Window, shellcolors::grey(0.16));
    card->setPalette(cardPalette);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(12, 12, 12, 12);
    cardLayout->setSpacing(8);
    auto *route = new QLabel(data.sourceName.text() + QStringLiteral("  →  ") + data.destinationName, card);
    route->setObjectName(QStringLiteral("page3ResultRoute"));
    cardLayout->addWidget(route);
    auto *divider = new QFrame(card);
    divider->setFrameShape(QFrame::HLine);
    cardLayout->addWidget(divider);
    auto *summary = new QLabel(resultSummaryLine(data), card);
    summary->setObjectName(QStringLiteral("page3ResultSummary"));
    QFont semibold = summary->font();
    semibold.setWeight(QFont::DemiBold);
    summary->setFont(semibold);
    cardLayout->addWidget(summary);
    if (data.failedCount >= 1)
        cardLayout->addWidget(cardLine(QStringLiteral("page3ResultFailedLine"), QStringLiteral("xmark.circle"),
                                       kindcolors::red(),
                                       UiText::format(QStringLiteral("transfer_failed_files %lld"), {QString::number(data.failedCount)}),
                                       card));
    if (!data.cancelledItems.isEmpty())
        cardLayout->addWidget(cardLine(QStringLiteral("page3ResultNotDoneLine"), QStringLiteral("xmark.circle"),
                                       kindcolors::orange(), notDoneText(data.cancelledItems.size()), card));
    for (const Data::SummaryRow &row : data.extraRows)
        cardLayout->addWidget(
            cardLine(QStringLiteral("page3ResultExtraRow"), row.icon, tintColor(row.tint), row.text.text(), card));
    layout->addWidget(card);

    if (!data.successItems.isEmpty())
        layout->addWidget(foldableList(QStringLiteral("page3ResultSucceeded"),
                                       UiText::format(QStringLiteral("transfer_success_files %lld"), {QString::number(data.successItems.size())}),
                                       QStringLiteral("checkmark.circle.fill"), kindcolors::green(),
                                       data.successItems, false, this));
    if (!data.failedItems.isEmpty())
        layout->addWidget(foldableList(QStringLiteral("page3ResultFailed"),
                                       UiText::format(QStringLiteral("transfer_failed_files %lld"), {QString::number(data.failedItems.size())}),
                                       QStringLiteral("xmark.circle.fill"), kindcolors::red(), data.failedItems,
                                       true, this));
    if (!data.cancelledItems.isEmpty())
        layout->addWidget(foldableList(QStringLiteral("page3ResultNotDone"), notDoneText(data.cancelledItems.size()),
                                       QStringLiteral("xmark.circle"), kindcolors::orange(), data.cancelledItems,
                                       true, this));

    m_reanalysisRow = new QWidget(this);
    m_reanalysisRow->setObjectName(QStringLiteral("page3ResultReanalysis"));
    auto *reanalysisLayout = new QHBoxLayout(m_reanalysisRow);
    reanalysisLayout->setContentsMargins(0, 0, 0, 4);
    auto *spinner = new QProgressBar(m_reanalysisRow);
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(60);
    spinner->setTextVisible(false);
    reanalysisLayout->addWidget(spinner);
    reanalysisLayout->addWidget(new QLabel(busyText(true), m_reanalysisRow), 1);
    layout->addWidget(m_reanalysisRow);
    refreshReanalysis();

    auto *buttons = new QHBoxLayout;
    if (revealActionFor(data) != RevealAction::none) {
        auto *reveal = new QPushButton(localized(QStringLiteral("transfer_result_reveal")), this);
        reveal->setObjectName(QStringLiteral("page3ResultReveal"));
        reveal->setAutoDefault(false);
        const RevealAction action = revealActionFor(data);
        const QString url = *data.destinationURL;
        connect(reveal, &QPushButton::clicked, this, [action, url, files] {
            if (action == RevealAction::openFolder)
                files.open(url);
            else
                files.reveal(url);
        });
        buttons->addWidget(reveal);
    }
    buttons->addStretch(1);
    auto *close = new QPushButton(localized(QStringLiteral("close")), this);
    close->setObjectName(QStringLiteral("page3ResultClose"));
    close->setMinimumWidth(80);
    // Return and Escape are set here, not left to Qt's guess.
    close->setDefault(true);
    close->setAutoDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);
    layout->addLayout(buttons);
}

void TransferResultSheet::refreshReanalysis()
{
    m_reanalysisRow->setVisible(m_isReanalyzing && m_isReanalyzing());
}

} // namespace rc::page3
