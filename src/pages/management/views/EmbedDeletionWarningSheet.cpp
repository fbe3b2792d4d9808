#include "pages/management/views/EmbedDeletionWarningSheet.h"

#include "core/Localizable.h"
#include "model/UiText.h"

#include "model/VolumeNames.h"
#include "pages/management/views/Page3ViewRules.h"
#include "ui/KindColors.h"
#include "ui/ScaledLength.h"
#include "ui/ShellColors.h"
#include "ui/SymbolIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace rc::page3 {

namespace {

// An item card: its colour at 0.06 behind the content, rounded.
class WarningCard : public QWidget
{
public:
    WarningCard(const QColor &color, QWidget *parent)
        : QWidget(parent)
        , m_color(color)
    {
        setObjectName(QStringLiteral("embedWarningCard"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = m_color;
        fill.setAlphaF(0.06);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 2, 2);
    }

private:
    QColor m_color;
};

QLabel *warningLabel(const QString &text, QWidget *parent, const QColor &color, double sizeFactor, bool elide)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * sizeFactor);
    label->setFont(font);
    if (color.isValid()) // else the theme's text colour
        label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
    if (elide) {
        // One line, cut in the middle: the ends of a path tell most.
        label->setText(QFontMetrics(font).elidedText(text, Qt::ElideMiddle, scaled(parent, 480)));
        label->setToolTip(text);
    } else {
        label->setText(text);
        label->setWordWrap(true);
    }
    return label;
}

QWidget *symbolLabel(const QString &symbol, const QColor &color, int side, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(symbols::pixmap(symbol, side, color, parent->devicePixelRatioF()));
    return label;
}

struct CardLines {
    QString fileName, externalPath;
    QStringList libraries;
    std::optional<QString> replacement;
};

QWidget *itemCard(const CardLines &lines, const QColor &color, QWidget *parent)
{
    auto *card = new WarningCard(color, parent);
    auto *column = new QVBoxLayout(card);
    const int pad = scaled(card, 8);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(scaled(card, 3));
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(scaled(card, 6));
    nameRow->addWidget(symbolLabel(QStringLiteral("doc.fill"), color, scaled(card, 12), card));
    QLabel *name = warningLabel(lines.fileName, card, QColor(), 1.0, true);
    name->setObjectName(QStringLiteral("embedWarningFileName"));
    QFont medium = name->font();
    medium.setWeight(QFont::Medium);
    name->setFont(medium);
    nameRow->addWidget(name, 1);
    column->addLayout(nameRow);
    column->addWidget(warningLabel(volumePrefixedDisplayPath(lines.externalPath), card, shellcolors::secondaryText(),
                                   0.85, true));
    auto *linkRow = new QHBoxLayout;
    linkRow->setSpacing(scaled(card, 4));
    linkRow->addWidget(symbolLabel(QStringLiteral("link"), shellcolors::secondaryText(), scaled(card, 10), card),
                       0, Qt::AlignTop);
    QLabel *libraries = warningLabel(UiText::format(QStringLiteral("library_embed_delete_referenced_by %@"), {lines.libraries.join(QStringLiteral(", "))}),
                                     card, shellcolors::secondaryText(), 0.85, false);
    libraries->setObjectName(QStringLiteral("embedWarningLibraries"));
    libraries->setMaximumHeight(QFontMetrics(libraries->font()).lineSpacing() * 2 + 2); // at most two lines
    linkRow->addWidget(libraries, 1);
    column->addLayout(linkRow);
    if (lines.replacement) {
        QLabel *replacement = warningLabel(UiText::format(QStringLiteral("library_embed_delete_replacement %@"), {volumePrefixedDisplayPath(*lines.replacement)}),
                                           card, kindcolors::orange(), 0.85, true);
        replacement->setObjectName(QStringLiteral("embedWarningReplacement"));
        column->addWidget(replacement);
    }
    return card;
}

struct SectionLook {
    QString name, symbol, headerKey, headerFallback, captionKey, captionFallback;
    QColor color;
};

QWidget *section(const SectionLook &look, const QList<CardLines> &cards, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(look.name);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(scaled(box, 6));
    auto *header = new QHBoxLayout;
    header->setSpacing(scaled(box, 6));
    header->addWidget(symbolLabel(look.symbol, look.color, scaled(box, 14), box));
    QLabel *title = warningLabel(localized(look.headerKey), box, look.color, 1.0, false);
    QFont semibold = title->font();
    semibold.setWeight(QFont::DemiBold);
    title->setFont(semibold);
    header->addWidget(title, 1);
    column->addLayout(header);
    QLabel *caption = warningLabel(localized(look.captionKey), box, shellcolors::secondaryText(),
                                   0.85, false);
    caption->setObjectName(look.name + QStringLiteral("Caption"));
    column->addWidget(caption);
    for (const CardLines &lines : cards)
        column->addWidget(itemCard(lines, look.color, box));
    return box;
}

} // namespace

EmbedDeletionWarningSheet::EmbedDeletionWarningSheet(const EmbedDeletionWarning &data, std::function<void()> onConfirm,
                                                     std::function<void()> onCancel, QWidget *parent)
    : TransferSheet(parent)
{
    setObjectName(QStringLiteral("embedDeletionWarningSheet"));
    const bool anyRed = !data.red.isEmpty();
    setWindowTitle(localized(QStringLiteral("library_embed_delete_warning_title")));

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("embedWarningScroll"));
    m_scroll->setAccessibleName(localized(QStringLiteral("library_embed_delete_warning_title")));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setMaximumHeight(scaled(this, 260));
    auto *inner = new QWidget(m_scroll);
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(scaled(this, 4), 0, scaled(this, 4), 0);
    column->setSpacing(scaled(this, 14));
    if (anyRed) {
        QList<CardLines> cards;
        for (const EmbedDeletionWarning::RedItem &item : data.red)
            cards.append({item.fileName, item.externalPath, item.referencingLibraries, std::nullopt});
        column->addWidget(section({QStringLiteral("embedWarningRed"), QStringLiteral("exclamationmark.octagon.fill"),
                                   QStringLiteral("library_embed_delete_red_header"),
                                   QStringLiteral("Only copy, linked by other libraries"),
                                   QStringLiteral("library_embed_delete_red_caption"),
                                   QStringLiteral("No other copy exists outside a library. These files are embedded, "
                                                  "and their external files are kept so the other libraries' links "
                                                  "keep working."),
                                   kindcolors::red()},
                                  cards, inner));
    }
    if (!data.yellow.isEmpty()) {
        QList<CardLines> cards;
        for (const EmbedDeletionWarning::YellowItem &item : data.yellow)
            cards.append({item.fileName, item.externalPath, item.referencingLibraries, item.replacementLocation});
        column->addWidget(section({QStringLiteral("embedWarningYellow"), QStringLiteral("exclamationmark.triangle.fill"),
                                   QStringLiteral("library_embed_delete_yellow_header"),
                                   QStringLiteral("Linked by other libraries, a copy stays elsewhere"),
                                   QStringLiteral("library_embed_delete_yellow_caption"),
                                   QStringLiteral("These external files are deleted. The other libraries' links to "
                                                  "them break and can be relinked to the copy shown."),
                                   kindcolors::orange()},
                                  cards, inner));
    }
    column->addStretch(1);
    m_scroll->setWidget(inner);

    SheetButtonBarSpec bar;
    bar.cancelAction = std::move(onCancel);
    bar.primaryTitle = localized(QStringLiteral("library_embed_delete_proceed"));
    bar.primaryAction = std::move(onConfirm);
    if (anyRed)
        bar.primaryTint = kindcolors::red();
    // Proceeding deletes external files: a click, never Return.
    bar.returnKey = SheetReturnKey::triggersCancel;
    auto *buttons = new SheetButtonBar(std::move(bar), this);

    TransferSheetScaffoldSpec frame;
    frame.iconSystemName =
        anyRed ? QStringLiteral("exclamationmark.octagon.fill") : QStringLiteral("exclamationmark.triangle.fill");
    frame.iconColor = anyRed ? kindcolors::red() : kindcolors::orange();
    frame.title = localized(QStringLiteral("library_embed_delete_warning_title"));
    frame.subtitle = localized(QStringLiteral("library_embed_delete_warning_subtitle"));
    frame.width = 560;
    setScaffold(new TransferSheetScaffold(frame, m_scroll, buttons, this), buttons);
}

void EmbedDeletionWarningSheet::dismiss()
{
    QDialog::done(QDialog::Accepted);
}

} // namespace rc::page3
