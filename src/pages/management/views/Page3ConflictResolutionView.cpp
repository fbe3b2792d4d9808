#include "pages/management/views/Page3ConflictResolutionView.h"
#include "model/DateTimeFormat.h"

#include "core/Localizable.h"
#include "model/UiText.h"

#include "model/FileSizeFormat.h"
#include "pages/management/Page3ConflictSheet.h"
#include "pages/management/Page3ViewModel.h"
#include "pages/management/views/Page3ViewRules.h"
#include "ui/KeyedListUpdate.h"
#include "ui/FocusRing.h"
#include "ui/KindColors.h"
#include "ui/RowMenu.h"
#include "ui/ScaledLength.h"
#include "ui/ShellColors.h"
#include "ui/SymbolIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace rc::page3 {

namespace {

QColor conflictPanelGrey() { return shellcolors::grey(0.16); }
QColor conflictControlGrey() { return shellcolors::grey(0.26); }
QColor conflictBlue() { return shellcolors::accent(); }

QColor withAlpha(QColor color, double opacity)
{
    color.setAlphaF(opacity);
    return color;
}

QString conflictDateText(const QDateTime &date)
{
    return formatDateShort(date);
}

QFont smallerFont(QFont font, double factor)
{
    font.setPointSizeF(font.pointSizeF() * factor);
    return font;
}

const QString &overwriteText()
{
    static const QString text = localized(QStringLiteral("conflict_overwrite"));
    return text;
}

const QString &skipText()
{
    static const QString text = localized(QStringLiteral("conflict_skip"));
    return text;
}

QPixmap dotPixmap(const QColor &color, qreal ratio)
{
    QPixmap pixmap(QSize(8, 8) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(0, 0, 8, 8));
    return pixmap;
}

} // namespace

// ---- rows ----

ConflictRowsModel::ConflictRowsModel(Page3ViewModel &model, QObject *parent)
    : QAbstractListModel(parent)
    , m_model(model)
    , m_rows(model.conflictSheet().conflictRows())
{
    connect(&model.conflictSheet(), &Page3ConflictSheet::conflictRowsChanged, this, &ConflictRowsModel::republish);
}

void ConflictRowsModel::republish()
{
    updateKeyedRows(
        *this, {}, m_rows, m_model.conflictSheet().conflictRows(), [](const ConflictRow &row) { return row.id; },
        [](const ConflictRow &a, const ConflictRow &b) {
            return a.fileName == b.fileName && a.mediaType == b.mediaType && a.sourceSizeBytes == b.sourceSizeBytes
                   && a.existingSizeBytes == b.existingSizeBytes && a.existingDate == b.existingDate
                   && a.resolution == b.resolution;
        });
}

int ConflictRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

const ConflictRow *ConflictRowsModel::rowAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? &m_rows.at(row) : nullptr;
}

QVariant ConflictRowsModel::data(const QModelIndex &index, int role) const
{
    const ConflictRow *row = rowAt(index.row());
    if (!row)
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return row->fileName;
    return {};
}

// ---- delegate ----

ConflictRowDelegate::ConflictRowDelegate(Page3ViewModel &model, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
{
}

ConflictRowDelegate::SwitchRects ConflictRowDelegate::switchRects(const QRect &row, const QFont &font) const
{
    const QFontMetrics metrics(smallerFont(font, 0.85));
    const int height = metrics.height() + 6;
    const int overwriteWidth = metrics.horizontalAdvance(overwriteText()) + 16;
    const int skipWidth = metrics.horizontalAdvance(skipText()) + 16;
    const QRect inner = row.adjusted(8, 8, -8, -8);
    const int top = inner.center().y() - height / 2;
    const int skipLeft = inner.right() - 2 - skipWidth + 1;
    const QRect skip(skipLeft, top, skipWidth, height);
    const QRect overwrite(skipLeft - 4 - overwriteWidth, top, overwriteWidth, height);
    return {overwrite, skip};
}

QSize ConflictRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const QFontMetrics callout(option.font);
    const QFontMetrics caption(smallerFont(option.font, 0.85));
    // Row padding 8 on both edges, 2 between the lines, 6 between rows.
    return {option.rect.width(), 8 + callout.height() + 2 + caption.height() + 8 + 6};
}

void ConflictRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *rows = qobject_cast<const ConflictRowsModel *>(index.model());
    const ConflictRow *row = rows ? rows->rowAt(index.row()) : nullptr;
    if (!row)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect rect = option.rect.adjusted(0, 0, 0, -6);
    QPainterPath background;
    background.addRoundedRect(QRectF(rect), 2, 2);
    painter->fillPath(background, conflictPanelGrey().lighter(125));

    const QRect inner = rect.adjusted(8, 8, -8, -8);
    const QFont callout = option.font;
    const QFont caption = smallerFont(option.font, 0.85);
    const QFontMetrics calloutMetrics(callout);
    const QFontMetrics captionMetrics(caption);
    symbols::paint(*painter, QRectF(inner.left(), inner.center().y() - 8, 20, 16), kindcolors::symbol(row->mediaType),
                   kindcolors::of(row->mediaType));

    const SwitchRects halves = switchRects(rect, option.font);
    const int textLeft = inner.left() + 20 + 10;
    const int textRight = halves.overwrite.left() - 2 - 10;
    const int textWidth = std::max(0, textRight - textLeft);
    const int textTop = inner.center().y() - (calloutMetrics.height() + 2 + captionMetrics.height()) / 2;
    painter->setFont(callout);
    painter->setPen(kindcolors::primaryText());
    painter->drawText(QRect(textLeft, textTop, textWidth, calloutMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      calloutMetrics.elidedText(row->fileName, Qt::ElideMiddle, textWidth));

    // The info line: source, "vs", destination, and the existing file's date.
    painter->setFont(caption);
    int x = textLeft;
    const int lineTop = textTop + calloutMetrics.height() + 2;
    const QColor secondary = shellcolors::secondaryText();
    auto put = [&](const QString &text, const QColor &color, int gapAfter) {
        const int width = captionMetrics.horizontalAdvance(text);
        if (x < textLeft + textWidth) {
            painter->setPen(color);
            painter->drawText(QRect(x, lineTop, std::min(width, textLeft + textWidth - x), captionMetrics.height()),
                              Qt::AlignLeft | Qt::AlignVCenter, text);
        }
        x += width + gapAfter;
    };
    static const QString sourceLabel = localized(QStringLiteral("conflict_source_label"));
    static const QString destLabel = localized(QStringLiteral("conflict_dest_label"));
    static const QString versus = localized(QStringLiteral("vs"));
    put(sourceLabel, secondary, 3);
    put(formatFileSize(row->sourceSizeBytes), secondary, 8);
    put(versus, withAlpha(secondary, 0.6), 8);
    put(destLabel, secondary, 3);
    put(formatFileSize(row->existingSizeBytes), secondary, 8);
    if (row->existingDate)
        put(conflictDateText(*row->existingDate), withAlpha(secondary, 0.7), 0);

    // The switch.
    const QRect track = halves.overwrite.united(halves.skip).adjusted(-2, -2, 2, 2);
    QPainterPath trackPath;
    trackPath.addRoundedRect(QRectF(track), 3, 3);
    painter->fillPath(trackPath, conflictControlGrey());
    auto half = [&](const QRect &area, const QString &text, bool selected, const QColor &color) {
        if (selected) {
            QPainterPath path;
            path.addRoundedRect(QRectF(area), 2, 2);
            painter->fillPath(path, withAlpha(color, 0.3));
        }
        painter->setPen(selected ? kindcolors::primaryText() : secondary);
        painter->drawText(area, Qt::AlignCenter, text);
    };
    half(halves.overwrite, overwriteText(), row->resolution == ConflictResolution::overwrite, kindcolors::orange());
    half(halves.skip, skipText(), row->resolution == ConflictResolution::skip, conflictBlue());
    painter->restore();
}

bool ConflictRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseButtonPress
        && event->type() != QEvent::MouseButtonDblClick)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const SwitchRects halves = switchRects(option.rect.adjusted(0, 0, 0, -6), option.font);
    const QPoint at = mouse->position().toPoint();
    std::optional<ConflictResolution> chosen;
    if (halves.overwrite.contains(at))
        chosen = ConflictResolution::overwrite;
    else if (halves.skip.contains(at))
        chosen = ConflictResolution::skip;
    if (!chosen)
        return false;
    // A press only claims the switch; the release chooses, as a button would.
    if (event->type() == QEvent::MouseButtonRelease)
        m_model.conflictSheet().setResolution(index.row(), *chosen);
    return true;
}

// ---- sheet ----

Page3ConflictResolutionView::Page3ConflictResolutionView(Page3ViewModel &model, std::function<void()> onConfirm,
                                                         std::function<void()> onCancel, QWidget *parent)
    : TransferSheet(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("page3ConflictSheet"));
    setWindowTitle(localized(QStringLiteral("conflict_window_title")));
    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(scaled(this, 16));

    auto *bulk = new QHBoxLayout;
    bulk->setContentsMargins(scaled(this, 20), 0, scaled(this, 20), 0);
    bulk->setSpacing(scaled(this, 12));
    auto bulkButton = [&](const QString &name, const QString &key, const QString &symbol) {
        auto *button = new QPushButton(localized(key), content);
        button->setObjectName(name);
        button->setFlat(true);
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::TabFocus);
        button->setIcon(QIcon(symbols::pixmap(symbol, 14, kindcolors::primaryText(), devicePixelRatioF())));
        bulk->addWidget(button);
        return button;
    };
    m_overwriteAll = bulkButton(QStringLiteral("conflictOverwriteAll"), QStringLiteral("conflict_overwrite_all"),
                                QStringLiteral("square.and.arrow.down"));
    m_skipAll = bulkButton(QStringLiteral("conflictSkipAll"), QStringLiteral("conflict_skip_all"),
                           QStringLiteral("forward.fill"));
    bulk->addStretch(1);
    column->addLayout(bulk);
    QPointer<Page3ViewModel> guarded(&model);
    connect(m_overwriteAll, &QPushButton::clicked, this, [guarded] {
        if (guarded)
            guarded->conflictSheet().setAllResolutions(ConflictResolution::overwrite);
    });
    connect(m_skipAll, &QPushButton::clicked, this, [guarded] {
        if (guarded)
            guarded->conflictSheet().setAllResolutions(ConflictResolution::skip);
    });

    m_list = new QListView(content);
    m_list->setObjectName(QStringLiteral("conflictList"));
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A Tab stop, so that the keyboard reaches each row's switch through
    // the row's menu.
    m_list->setFocusPolicy(Qt::StrongFocus);
    m_list->setAccessibleName(localized(QStringLiteral("conflict_window_title")));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(false);
    m_list->setStyleSheet(QStringLiteral("QListView { background: %1; border-radius: 4px; padding: 8px; }")
                              .arg(conflictPanelGrey().name()));
    m_list->setModel(new ConflictRowsModel(model, m_list));
    m_list->setItemDelegate(new ConflictRowDelegate(model, m_list));
    showKeyboardRow(m_list);
    new RowMenu(*m_list, [guarded](const QModelIndex &index) {
        QList<RowMenuItem> items;
        if (!guarded || index.row() >= guarded->conflictSheet().conflictRows().size())
            return items;
        const ConflictResolution now = guarded->conflictSheet().conflictRows().at(index.row()).resolution;
        const int row = index.row();
        for (const ConflictResolution choice : {ConflictResolution::overwrite, ConflictResolution::skip})
            items.append({.name = localized(choice == ConflictResolution::overwrite ? QStringLiteral("conflict_overwrite")
                                                                                    : QStringLiteral("conflict_skip")),
                          .chosen = now == choice,
                          .run = [guarded, row, choice] {
                              if (guarded && row < guarded->conflictSheet().conflictRows().size())
                                  guarded->conflictSheet().setResolution(row, choice);
                          }});
        return items;
    });
    m_list->setMaximumHeight(400);
    auto *listBox = new QHBoxLayout;
    listBox->setContentsMargins(scaled(this, 20), 0, scaled(this, 20), 0);
    listBox->addWidget(m_list);
    column->addLayout(listBox);

    auto *summary = new QHBoxLayout;
    summary->setContentsMargins(scaled(this, 20), 0, scaled(this, 20), 0);
    summary->setSpacing(scaled(this, 16));
    auto summaryItem = [&](const QString &name, const QColor &color) {
        auto *item = new QWidget(content);
        auto *itemLayout = new QHBoxLayout(item);
        itemLayout->setContentsMargins(0, 0, 0, 0);
        itemLayout->setSpacing(4);
        auto *dot = new QLabel(item);
        dot->setPixmap(dotPixmap(color, devicePixelRatioF()));
        itemLayout->addWidget(dot);
        auto *label = new QLabel(item);
        label->setObjectName(name);
        label->setTextFormat(Qt::PlainText);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(shellcolors::secondaryText().name()));
        itemLayout->addWidget(label);
        summary->addWidget(item);
        return label;
    };
    m_summaryOverwrite = summaryItem(QStringLiteral("conflictSummaryOverwrite"), kindcolors::orange());
    m_summarySkip = summaryItem(QStringLiteral("conflictSummarySkip"), conflictBlue());
    m_summaryNew = summaryItem(QStringLiteral("conflictSummaryNew"), kindcolors::green());
    summary->addStretch(1);
    column->addLayout(summary);

    SheetButtonBarSpec bar;
    bar.cancelAction = std::move(onCancel);
    bar.primaryTitle = localized(QStringLiteral("conflict_start_transfer"));
    bar.primaryAction = std::move(onConfirm);
    auto *buttons = new SheetButtonBar(std::move(bar), this);
    TransferSheetScaffoldSpec frame;
    frame.iconSystemName = QStringLiteral("exclamationmark.triangle.fill");
    frame.iconColor = kindcolors::orange();
    frame.width = 600;
    auto *scaffold = new TransferSheetScaffold(frame, content, buttons, this);
    setScaffold(scaffold, buttons);

    connect(&model.conflictSheet(), &Page3ConflictSheet::conflictRowsChanged, this,
            &Page3ConflictResolutionView::refresh);
    connect(&model.conflictSheet(), &Page3ConflictSheet::conflictNonConflictCountChanged, this,
            &Page3ConflictResolutionView::refresh);
    refresh();
}

void Page3ConflictResolutionView::refresh()
{
    const QList<ConflictRow> &rows = m_model.conflictSheet().conflictRows();
    m_overwriteCount = 0;
    for (const ConflictRow &row : rows)
        m_overwriteCount += row.resolution == ConflictResolution::overwrite;
    m_skipCount = rows.size() - m_overwriteCount;
    const qint64 newCount = m_model.conflictSheet().conflictNonConflictCount();
    scaffold()->setTitle(UiText::format(QStringLiteral("conflict_title %lld"), {QString::number(rows.size())}));
    // An empty list counts as every row matching: both highlights show.
    const bool allOverwrite = m_skipCount == 0;
    const bool allSkip = m_overwriteCount == 0;
    auto bulkLook = [](QPushButton *button, bool highlighted, const QColor &color) {
        const QColor fill = highlighted ? withAlpha(color, 0.2) : conflictPanelGrey();
        button->setProperty("highlighted", highlighted);
        button->setStyleSheet(QStringLiteral("QPushButton { background: rgba(%1,%2,%3,%4); border: none;"
                                             " border-radius: 3px; padding: 6px 12px; }")
                                  .arg(fill.red())
                                  .arg(fill.green())
                                  .arg(fill.blue())
                                  .arg(fill.alphaF()));
    };
    bulkLook(m_overwriteAll, allOverwrite, kindcolors::orange());
    bulkLook(m_skipAll, allSkip, conflictBlue());
    auto summaryLine = [](QLabel *label, const QString &key, qint64 count) {
        label->setText(UiText::format(key, {QString::number(count)}));
        label->parentWidget()->setVisible(count > 0);
    };
    summaryLine(m_summaryOverwrite, QStringLiteral("conflict_summary_overwrite %lld"), m_overwriteCount);
    summaryLine(m_summarySkip, QStringLiteral("conflict_summary_skip %lld"), m_skipCount);
    summaryLine(m_summaryNew, QStringLiteral("conflict_summary_new %lld"), newCount);
    buttonBar()->setPrimaryDisabled(m_overwriteCount == 0 && newCount == 0);
    // Starting replaces files while any row overwrites: a click, never Return.
    buttonBar()->setReturnKey(m_overwriteCount > 0 ? SheetReturnKey::triggersCancel : SheetReturnKey::triggersPrimary);
    m_list->viewport()->update();
}

void Page3ConflictResolutionView::dismiss()
{
    QDialog::done(QDialog::Accepted);
}

} // namespace rc::page3
