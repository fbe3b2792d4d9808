#include "managemedia/SidePanels.h"

#include "core/Localizable.h"
#include "model/UiText.h"
#include "linkstatus/LinkStatusModel.h"
#include "model/FileSizeFormat.h"
#include "relink/AutoRelinkViewModel.h"
#include "relink/FixBrokenChoices.h"
#include "relink/LinkStatusLists.h"
#include "ui/FileIcons.h"
#include "ui/LibraryGlyph.h"
#include "ui/ScaledLength.h"
#include "ui/ShellColors.h"
#include "ui/StatusCapsule.h"
#include "ui/SymbolIcons.h"
#include "ui/UITextSizeScaling.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <cmath>

namespace rc::managemedia {

namespace {

QString keyed(const QString &key, const QString &argument)
{
    return UiText::format(key, {argument});
}

QString counted(qint64 number)
{
    return UiText::format(QStringLiteral("%lld"), {QString::number(number)});
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgba(255,255,255,26); border: none;"));
    return line;
}

void styleLabel(QLabel *label, double factor, QColor color)
{
    setRelativeFont(label, factor);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

// ---------------------------------------------------------------------------
// PaintedRow

RowPart RowPart::symbol(QString name, QColor color, TextStyle style, double frame)
{
    RowPart part;
    part.kind = Kind::symbol;
    part.value = std::move(name);
    part.color = color;
    part.style = style;
    part.frame = frame;
    return part;
}

RowPart RowPart::text(QString text, QColor color, TextStyle style, bool monospaced)
{
    RowPart part;
    part.kind = Kind::text;
    part.value = std::move(text);
    part.color = color;
    part.style = style;
    part.monospaced = monospaced;
    return part;
}

RowPart RowPart::capsule(QString symbol, QString text, QColor color)
{
    RowPart part;
    part.kind = Kind::capsule;
    part.value = std::move(text);
    part.frame = 0;
    part.color = color;
    part.isNetwork = false;
    part.style = TextStyle::caption2;
    // The symbol rides in `monospaced`'s place would be confusing: keep it in value's twin.
    part.value = symbol + u'\n' + part.value;
    return part;
}

RowPart RowPart::drive(bool isNetwork, bool isInternal)
{
    RowPart part;
    part.kind = Kind::drive;
    part.isNetwork = isNetwork;
    part.isInternal = isInternal;
    part.color = colors::secondary();
    part.style = TextStyle::caption2;
    return part;
}

RowPart RowPart::spacer(double minLength)
{
    RowPart part;
    part.kind = Kind::spacer;
    part.minLength = minLength;
    return part;
}

PaintedRow::PaintedRow(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PaintedRow::setParts(QList<RowPart> parts)
{
    m_parts = std::move(parts);
    updateGeometry();
    update();
}

void PaintedRow::setTinted(bool tinted)
{
    m_tinted = tinted;
    update();
}

void PaintedRow::setPadding(double vertical, double horizontal)
{
    m_vertical = vertical;
    m_horizontal = horizontal;
    updateGeometry();
}

QString PaintedRow::plainText() const
{
    QStringList texts;
    for (const RowPart &part : m_parts) {
        if (part.kind == RowPart::Kind::text)
            texts.append(part.value);
        if (part.kind == RowPart::Kind::capsule)
            texts.append(part.value.section(u'\n', 1));
    }
    return texts.join(u' ');
}

QSize PaintedRow::sizeHint() const
{
    const Metrics m(uiFontScaleOf(this));
    double height = m.calloutHeight;
    for (const RowPart &part : m_parts)
        height = std::max(height, part.kind == RowPart::Kind::text ? m.height(part.style) : 0.0);
    return QSize(int(m.s(120)), int(std::ceil(height + 2 * m.s(m_vertical))));
}

void PaintedRow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QAbstractButton::changeEvent(event);
}

void PaintedRow::paintEvent(QPaintEvent *)
{
    const Metrics m(uiFontScaleOf(this));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    if (m_tinted)
        painter.fillRect(rect(), colors::withAlpha(colors::blue(), 0.3));
    const QRectF line(0, 0, 0, height());
    // Fixed parts first, so that the spacer takes what is left.
    double fixed = 0;
    int spacers = 0;
    QList<double> widths;
    for (const RowPart &part : m_parts) {
        double w = 0;
        switch (part.kind) {
        case RowPart::Kind::symbol: w = part.frame > 0 ? m.s(part.frame) : m.height(part.style) * 0.9; break;
        case RowPart::Kind::text: {
            QFont font = m.font(part.style);
            w = QFontMetricsF(font).horizontalAdvance(part.value) + 1;
            break;
        }
        case RowPart::Kind::capsule: {
            const Capsule capsule{part.value.section(u'\n', 0, 0), part.value.section(u'\n', 1), part.color, 6, 0};
            w = capsuleSize(capsule, m.scale).width();
            break;
        }
        case RowPart::Kind::drive: w = m.caption2Height * 0.9; break;
        case RowPart::Kind::spacer:
            w = m.s(part.minLength);
            ++spacers;
            break;
        }
        widths.append(w);
        fixed += w;
    }
    const double gaps = m.s(m_spacing) * std::max<qsizetype>(0, m_parts.size() - 1);
    const double room = width() - 2 * m.s(m_horizontal) - gaps - fixed;
    double x = m.s(m_horizontal);
    for (qsizetype i = 0; i < m_parts.size(); ++i) {
        const RowPart &part = m_parts[i];
        double w = widths[i];
        if (part.kind == RowPart::Kind::spacer && room > 0 && spacers > 0)
            w += room / spacers;
        if (part.kind == RowPart::Kind::text && room < 0)
            w = std::max(0.0, w + room); // the text gives way, cut at its end
        switch (part.kind) {
        case RowPart::Kind::symbol: {
            const double side = m.height(part.style) * 0.9;
            drawSymbol(painter, x + (w - side) / 2, line, side, part.value, part.color);
            break;
        }
        case RowPart::Kind::text: {
            QFont font = m.font(part.style);
            if (part.monospaced)
                font = m.caption2Mono;
            drawLine(painter, x, line, w, part.value, font, part.color);
            break;
        }
        case RowPart::Kind::capsule:
            drawCapsule(painter, x, line, part.value.section(u'\n', 0, 0), part.value.section(u'\n', 1), part.color, m);
            break;
        case RowPart::Kind::drive:
            drawSymbol(painter, x, line, w, driveSymbol(part.isNetwork, part.isInternal), part.color);
            break;
        case RowPart::Kind::spacer: break;
        }
        x += w + m.s(m_spacing);
    }
}

// ---------------------------------------------------------------------------
// Bars

void paintDistributionBar(QPainter &painter, const QRectF &rect, const BarFrame &frame)
{
    painter.save();
    painter.setClipRect(rect);
    const BarPosition at = interpolateBar(frame.progress, frame.fromLeaving, frame.toLeaving, frame.fromArriving,
                                          frame.toArriving);
    const double unit = rect.width() / double(std::max<qint64>(1, frame.denom));
    painter.fillRect(rect, colors::withAlpha(colors::secondary(), 0.15));
    double x = rect.left();
    for (const BarSegment &segment : frame.segments) {
        const double w = segment.count > 0 ? std::max(1.0, segment.count * unit) : 0;
        painter.fillRect(QRectF(x, rect.top(), w, rect.height()), colors::state(segment.state));
        x += w;
    }
    const double leaving = std::max(0.0, at.leaving) * unit;
    painter.fillRect(QRectF(rect.left() + (frame.base - at.leaving) * unit, rect.top(), leaving, rect.height()),
                     colors::withAlpha(colors::panelGrey(), 0.7));
    const double arriving = std::max(0.0, at.arriving) * unit;
    if (arriving > 0) {
        const QRectF extension(rect.left() + frame.base * unit, rect.top(), arriving, rect.height());
        painter.fillRect(extension, colors::green());
        painter.setClipRect(extension.intersected(rect));
        painter.setPen(QPen(Qt::white, 1));
        painter.drawRect(extension.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    painter.restore();
}

ProjectionBar::ProjectionBar(QWidget *parent)
    : QWidget(parent)
    , m_animation(new QVariantAnimation(this))
{
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_frame.progress = value.toDouble();
        update();
    });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ProjectionBar::sizeHint() const
{
    return QSize(scaled(this, 60), scaled(this, 6));
}

void ProjectionBar::setValues(qint64 base, qint64 leaving, qint64 arriving, qint64 denom, QList<BarSegment> segments,
                              double phase)
{
    m_frame.base = base;
    m_frame.denom = denom;
    m_frame.segments = std::move(segments);
    if (!m_hasValues) {
        m_hasValues = true;
        m_frame.fromLeaving = m_frame.toLeaving = leaving;
        m_frame.fromArriving = m_frame.toArriving = arriving;
        m_frame.progress = 1;
        update();
        return;
    }
    if (leaving == m_frame.toLeaving && arriving == m_frame.toArriving) {
        update();
        return;
    }
    m_animation->stop();
    m_frame.fromLeaving = m_frame.toLeaving;
    m_frame.fromArriving = m_frame.toArriving;
    m_frame.toLeaving = leaving;
    m_frame.toArriving = arriving;
    const double seconds
        = barAnimationSeconds(m_frame.fromLeaving, m_frame.toLeaving, m_frame.fromArriving, m_frame.toArriving, phase);
    m_frame.progress = 0;
    update();
    // The run to 1 starts on the next turn of the event loop, after this
    // update has drawn the reset.
    const quint64 ticket = ++m_startTicket;
    QTimer::singleShot(0, this, [this, ticket, seconds] {
        if (ticket != m_startTicket)
            return;
        m_animation->setDuration(int(seconds * 1000));
        m_animation->start();
    });
}

void ProjectionBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const double h = scaled(this, 6);
    paintDistributionBar(painter, QRectF(0, (height() - h) / 2, width(), h), m_frame);
}

CurrentDistributionPanel::CurrentDistributionPanel(QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 8, 12, 8);
    outer->setSpacing(4);
    m_title = new QLabel(this);
    styleLabel(m_title, 11.0 / 13, colors::primary());
    m_total = new QLabel(this);
    styleLabel(m_total, 10.0 / 13, colors::secondary());
    outer->addWidget(m_title);
    outer->addWidget(m_total);
    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(6);
    m_grid->setVerticalSpacing(4);
    m_grid->setColumnStretch(2, 1);
    outer->addLayout(m_grid);
}

QString CurrentDistributionPanel::totalText() const
{
    return m_total->text();
}

void CurrentDistributionPanel::setInputs(const Inputs &in)
{
    m_title->setText(localized(QStringLiteral("media_change_dist_current_title")));
    const QList<VolumeDistributionItem> visible = visibleDistributionItems(in.items, in.statusFilter, in.hideEmptyRows);
    const qint64 denom = distributionDenominator(visible, in.statusFilter, in.fixedDenom);
    m_total->setText(UiText::format(QStringLiteral("media_change_dist_total %lld"),
                                    {QString::number(shownDistributionTotal(visible, in.statusFilter, in.total))}));
    QStringList order;
    QHash<QString, Row> rows;
    for (const VolumeDistributionItem &item : visible) {
        const QString id = item.id();
        Row row = m_rows.take(id);
        if (!row.bar) {
            row.bar = new ProjectionBar(this);
            row.name = new QLabel(this);
            styleLabel(row.name, 10.0 / 13, colors::secondary());
            row.count = new QLabel(this);
            row.count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            setRelativeFont(row.count, 10.0 / 13);
            auto *icon = new QLabel(this);
            icon->setFixedWidth(scaled(this, 14));
            icon->setAlignment(Qt::AlignCenter);
            const int side = scaled(this, 12);
            const qreal ratio = devicePixelRatioF();
            if (item.kind == VolumeDistributionItem::Kind::volume)
                icon->setPixmap(symbols::pixmap(driveSymbol(item.isNetwork, item.isInternal), side, colors::secondary(), ratio));
            else if (item.kind == VolumeDistributionItem::Kind::unknown)
                icon->setPixmap(symbols::pixmap(QStringLiteral("questionmark.circle"), side, colors::secondary(), ratio));
            else if (in.libraryPath && !in.libraryPath->isEmpty())
                icon->setPixmap(fileIcon(*in.libraryPath).pixmap(scaled(this, 14)));
            else
                icon->setPixmap(libraryGlyphPixmap(side, colors::secondary(), ratio));
            row.icon = icon;
        }
        const qint64 count = filteredCount(item, in.statusFilter);
        QString name = item.label;
        if (item.kind == VolumeDistributionItem::Kind::unknown)
            name = localized(QStringLiteral("media_change_dist_unknown"));
        else if (item.kind == VolumeDistributionItem::Kind::libraryInternal && name.isEmpty())
            name = localized(QStringLiteral("media_change_dist_library_internal"));
        row.name->setText(name);
        row.bar->setValues(count, std::min<qint64>(count, item.leavingCount), item.arrivingCount, denom,
                           barSegments(item, in.statusFilter));
        const qint64 projected = count - item.leavingCount + item.arrivingCount;
        row.count->setText(QString::number(projected));
        QPalette palette = row.count->palette();
        palette.setColor(QPalette::WindowText, projected != count ? colors::green() : colors::secondary());
        row.count->setPalette(palette);
        rows.insert(id, row);
        order.append(id);
    }
    for (const Row &gone : std::as_const(m_rows)) {
        delete gone.icon;
        delete gone.name;
        delete gone.bar;
        delete gone.count;
    }
    m_rows = std::move(rows);
    m_order = order;
    for (int i = 0; i < order.size(); ++i) {
        const Row &row = m_rows[order[i]];
        m_grid->addWidget(row.icon, i, 0);
        m_grid->addWidget(row.name, i, 1);
        m_grid->addWidget(row.bar, i, 2);
        m_grid->addWidget(row.count, i, 3);
    }
}

// ---------------------------------------------------------------------------
// Status legend

StatusLegend::StatusLegend(AutoRelinkViewModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(4);
    auto *title = new QLabel(localized(QStringLiteral("link_status_legend_title")), this);
    styleLabel(title, 11.0 / 13, colors::primary());
    layout->addWidget(title);
    for (Tab1DisplayState state : allTab1DisplayStates()) {
        auto *row = new PaintedRow(this);
        row->setPadding(2, 0);
        connect(row, &QAbstractButton::clicked, this, [this, state] { toggle(state); });
        m_rows.insert(int(state), row);
        layout->addWidget(row);
    }
    auto *all = new QPushButton(localized(QStringLiteral("link_status_filter_all")), this);
    all->setFlat(true);
    all->setCursor(Qt::PointingHandCursor);
    all->setStyleSheet(QStringLiteral("QPushButton { color: rgb(10,132,255); border: none; text-align: left; padding-top: 2px; }"));
    setRelativeFont(all, 10.0 / 13);
    connect(all, &QAbstractButton::clicked, this, [this] { m_model.setTab1StatusFilter({}); });
    m_all = all;
    layout->addWidget(all);
    refresh();
}

void StatusLegend::toggle(Tab1DisplayState state)
{
    QSet<Tab1DisplayState> filter = m_model.state().tab1StatusFilter;
    if (filter.contains(state))
        filter.remove(state);
    else
        filter.insert(state);
    // The model's setter also rebuilds cachedTab1FilteredEntries.
    m_model.setTab1StatusFilter(filter);
}

void StatusLegend::refresh()
{
    const AutoRelinkViewState &s = m_model.state();
    const LinkStatusCounts &counts = s.cachedLinkStatusCounts;
    const int values[] = {counts.original, counts.healthy, counts.offline, counts.broken};
    for (Tab1DisplayState state : allTab1DisplayStates()) {
        const bool checked = s.tab1StatusFilter.contains(state);
        m_rows[int(state)]->setParts(
            {RowPart::symbol(checked ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square"),
                             checked ? colors::blue() : colors::secondary(), TextStyle::caption),
             RowPart::symbol(stateSymbol(state), colors::state(state), TextStyle::caption, 16),
             RowPart::text(localized(QStringLiteral("link_status_filter_") + rawText(state)), colors::primary(),
                           TextStyle::caption),
             RowPart::spacer(8),
             RowPart::text(QString::number(values[int(state)]), colors::secondary(), TextStyle::caption2, true)});
    }
    m_all->setVisible(!s.tab1StatusFilter.isEmpty());
}

// ---------------------------------------------------------------------------
// Option lists

OptionList::OptionList(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 4, 0, 4);
    m_layout->setSpacing(0);
    m_layout->setAlignment(Qt::AlignTop);
}

void OptionList::clearRows()
{
    // A row may be the sender of the click that asked for this refresh: it
    // goes once the click is over.
    QList<QWidget *> old(m_rows.cbegin(), m_rows.cend());
    old.append(m_extras);
    for (QWidget *widget : std::as_const(old)) {
        widget->hide();
        m_layout->removeWidget(widget);
        widget->deleteLater();
    }
    m_rows.clear();
    m_extras.clear();
    m_byKey.clear();
}

PaintedRow *OptionList::addRow(const QString &key, std::function<void()> onClick)
{
    auto *row = new PaintedRow(this);
    if (onClick)
        connect(row, &QAbstractButton::clicked, this, std::move(onClick));
    else
        row->setEnabled(false);
    m_rows.append(row);
    m_byKey.insert(key, row);
    m_layout->addWidget(row);
    return row;
}

void OptionList::addDivider(double inset)
{
    auto *holder = new QWidget(this);
    holder->setFixedHeight(1);
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(int(inset), 0, int(inset), 0);
    layout->addWidget(divider(holder));
    m_extras.append(holder);
    m_layout->addWidget(holder);
}

void OptionList::addWidget(QWidget *widget)
{
    m_extras.append(widget);
    m_layout->addWidget(widget);
}

namespace {

RowPart radio(bool chosen)
{
    return RowPart::symbol(chosen ? QStringLiteral("circle.inset.filled") : QStringLiteral("circle"),
                           chosen ? colors::blue() : colors::secondary());
}

} // namespace

// ---------------------------------------------------------------------------
// Destination chooser

DestinationChooser::DestinationChooser(AutoRelinkViewModel &model, LinkStatusModel &linkStatus, QWidget *parent)
    : OptionList(parent)
    , m_model(model)
    , m_linkStatus(linkStatus)
    , m_distribution(new CurrentDistributionPanel(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(m_distribution);
    m_layout->addWidget(divider(this));
    m_layout->addStretch(1);
    refresh();
}

void DestinationChooser::refreshDistribution()
{
    const AutoRelinkViewState &s = m_model.state();
    m_distribution->setInputs({s.cachedAllFilesDistribution, m_model.allFilesDistributionTotal(),
                               m_model.currentLibraryPath, {}, false, s.cachedDistributionDenom});
}

void DestinationChooser::refresh()
{
    refreshDistribution();
    // The stretch stays last.
    QLayoutItem *stretch = m_layout->takeAt(m_layout->count() - 1);
    clearRows();
    const AutoRelinkViewState &s = m_model.state();
    const QList<VolumeBarItem> &items = s.cachedLinkStatusVolumeBarItems;
    m_empty = items.isEmpty();
    if (m_empty) {
        auto *empty = new QWidget(this);
        auto *layout = new QVBoxLayout(empty);
        layout->setContentsMargins(16, 24, 16, 24);
        auto *icon = new QLabel(empty);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(symbols::pixmap(QStringLiteral("externaldrive.badge.questionmark"), scaled(this, 32),
                                        colors::withAlpha(colors::secondary(), 0.5), devicePixelRatioF()));
        auto *text = new QLabel(localized(QStringLiteral("media_change_dest_empty")), empty);
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        styleLabel(text, 10.0 / 13, colors::secondary());
        layout->addWidget(icon);
        layout->addWidget(text);
        addWidget(empty);
        m_layout->addItem(stretch);
        return;
    }
    PaintedRow *keep = addRow(QStringLiteral("keep"), [this] { m_linkStatus.resetMediaChangeVolume(); });
    keep->setParts({radio(!s.selectedVolumeBarName),
                    RowPart::text(localized(QStringLiteral("media_change_target_keep")), colors::primary()),
                    RowPart::spacer()});
    keep->setTinted(!s.selectedVolumeBarName);
    addDivider();
    for (const VolumeBarItem &item : items) {
        PaintedRow *row = nullptr;
        if (item.volumeName == QLatin1String("?")) {
            row = addRow(item.volumeName, {});
            row->setParts({RowPart::symbol(QStringLiteral("questionmark.circle"), colors::secondary()),
                           RowPart::text(UiText::format(QStringLiteral("media_change_dest_unknown %lld"),
                                                        {QString::number(item.selectedCount)}),
                                         colors::secondary(), TextStyle::caption),
                           RowPart::spacer()});
        } else if (item.isAmbiguous) {
            row = addRow(item.volumeName, {});
            row->setParts({RowPart::symbol(QStringLiteral("exclamationmark.triangle.fill"), colors::orange()),
                           RowPart::text(item.volumeName, colors::secondary()),
                           RowPart::text(localized(QStringLiteral("media_change_dest_ambiguous_reason")),
                                         colors::secondary(), TextStyle::caption2),
                           RowPart::spacer()});
            row->setOpacity(0.6);
            row->setToolTip(localized(QStringLiteral("volume_ambiguous_tooltip")));
        } else if (item.isOffline) {
            row = addRow(item.volumeName, {});
            row->setSpacing(6);
            row->setParts({RowPart::symbol(QStringLiteral("circle"), colors::secondary()),
                           RowPart::drive(item.isNetwork, item.isInternal),
                           RowPart::text(keyed(QStringLiteral("media_change_dist_consolidate %@"), item.volumeName),
                                         colors::secondary()),
                           RowPart::capsule(QStringLiteral("externaldrive.badge.xmark"), item.volumeName, colors::orange()),
                           RowPart::spacer()});
        } else {
            const QString name = item.volumeName;
            const bool chosen = s.selectedVolumeBarName == name;
            row = addRow(name, [this, name] { m_linkStatus.selectMediaChangeVolume(name); });
            row->setSpacing(6);
            row->setParts({radio(chosen), RowPart::drive(item.isNetwork, item.isInternal),
                           RowPart::text(keyed(QStringLiteral("media_change_dist_consolidate %@"), name), colors::primary()),
                           RowPart::spacer()});
            row->setTinted(chosen);
        }
        addDivider();
    }
    m_layout->addItem(stretch);
}

// ---------------------------------------------------------------------------
// Recovery policy

RecoveryPolicy::RecoveryPolicy(AutoRelinkViewModel &model, QWidget *parent)
    : OptionList(parent)
    , m_model(model)
{
    refresh();
}

void RecoveryPolicy::refresh()
{
    clearRows();
    const AutoRelinkViewState &s = m_model.state();
    PaintedRow *matched = addRow(QStringLiteral("matchedOnly"),
                                 [this] { m_model.setFixBrokenMatchedOnly(!m_model.state().fixBrokenMatchedOnly); });
    matched->setPadding(6, 12);
    matched->setParts({RowPart::symbol(s.fixBrokenMatchedOnly ? QStringLiteral("checkmark.square.fill")
                                                              : QStringLiteral("square"),
                                       s.fixBrokenMatchedOnly ? colors::blue() : colors::secondary(), TextStyle::caption),
                       RowPart::text(localized(QStringLiteral("fixbroken_matched_only")), colors::primary(),
                                     TextStyle::caption),
                       RowPart::spacer(8)});
    addDivider();
    const bool none = selectedBrokenEntryCount(s.entries, s.searchText) == 0;
    PaintedRow *noneRow = addRow(QStringLiteral("none"), [this] { m_model.clearRecoveryVolume(); });
    noneRow->setParts({radio(none), RowPart::text(localized(QStringLiteral("fixbroken_recover_none")), colors::primary()),
                       RowPart::spacer()});
    noneRow->setTinted(none);
    for (const VolumeBarItem &item : s.cachedFixBrokenVolumeBarItems) {
        const QString name = item.volumeName;
        const bool chosen = s.selectedRecoveryVolumeName == name;
        PaintedRow *row = addRow(name, item.isOffline ? std::function<void()>() : [this, name] {
            m_model.selectRecoveryVolume(name);
        });
        row->setSpacing(6);
        QList<RowPart> parts{radio(chosen), RowPart::drive(item.isNetwork, item.isInternal),
                             RowPart::text(keyed(QStringLiteral("fixbroken_recover_to_volume %@"), name),
                                           item.isOffline ? colors::secondary() : colors::primary()),
                             RowPart::spacer(4)};
        if (item.currentCount >= 1)
            parts.append(RowPart::text(counted(item.currentCount), colors::blue(), TextStyle::caption2));
        row->setParts(parts);
        row->setTinted(chosen);
        row->setOpacity(item.isOffline ? 0.5 : 1);
    }
    const auto note = [this](const QString &symbol, const QString &text, QColor color) {
        addDivider();
        auto *holder = new QWidget(this);
        auto *layout = new QHBoxLayout(holder);
        layout->setContentsMargins(12, 8, 12, 8);
        layout->setSpacing(4);
        auto *icon = new QLabel(holder);
        icon->setPixmap(symbols::pixmap(symbol, scaled(this, 11), color, devicePixelRatioF()));
        icon->setAlignment(Qt::AlignTop);
        auto *label = new QLabel(text, holder);
        label->setWordWrap(true);
        styleLabel(label, 10.0 / 13, color);
        layout->addWidget(icon, 0, Qt::AlignTop);
        layout->addWidget(label, 1);
        addWidget(holder);
    };
    if (const int unmatched = unmatchedBrokenEntryCount(s.entries, s.searchText); unmatched >= 1)
        note(QStringLiteral("exclamationmark.triangle"),
             UiText::format(QStringLiteral("fixbroken_policy_manual %lld"), {QString::number(unmatched)}),
             colors::orange());
    if (hasTargetNameMatches(s.entries))
        note(QStringLiteral("info.circle"), localized(QStringLiteral("fixbroken_policy_target_name")), colors::secondary());
}

// ---------------------------------------------------------------------------
// Externalize target

ExternalizeTarget::ExternalizeTarget(AutoRelinkViewModel &model, LinkStatusModel &linkStatus, QWidget *parent)
    : OptionList(parent)
    , m_model(model)
    , m_linkStatus(linkStatus)
{
    refresh();
}

void ExternalizeTarget::refresh()
{
    clearRows();
    const AutoRelinkViewState &s = m_model.state();
    PaintedRow *keep = addRow(QStringLiteral("keep"), [this] { m_linkStatus.resetExternalizeVolume(); });
    keep->setParts({radio(!s.selectedExternalizeVolumeName),
                    RowPart::text(localized(QStringLiteral("externalize_keep_none")), colors::primary()),
                    RowPart::spacer()});
    keep->setTinted(!s.selectedExternalizeVolumeName);
    addDivider();
    for (const VolumeBarItem &item : s.cachedExternalizeVolumeBarItems) {
        const QString name = item.volumeName;
        PaintedRow *row = nullptr;
        if (item.isOffline) {
            row = addRow(name, {});
            row->setSpacing(6);
            row->setParts({RowPart::symbol(QStringLiteral("circle"), colors::secondary()),
                           RowPart::drive(item.isNetwork, item.isInternal),
                           RowPart::text(keyed(QStringLiteral("externalize_to_volume %@"), name), colors::secondary()),
                           RowPart::capsule(QStringLiteral("externaldrive.badge.xmark"), name, colors::orange()),
                           RowPart::spacer(4)});
        } else {
            const bool chosen = s.selectedExternalizeVolumeName == name;
            row = addRow(name, [this, name] { m_linkStatus.selectExternalizeVolume(name); });
            row->setSpacing(6);
            QList<RowPart> parts{radio(chosen), RowPart::drive(item.isNetwork, item.isInternal),
                                 RowPart::text(keyed(QStringLiteral("externalize_to_volume %@"), name), colors::primary())};
            if (item.selectedCount >= 1)
                parts.append(RowPart::text(counted(item.selectedCount), colors::blue(), TextStyle::caption2));
            parts.append(RowPart::spacer(4));
            row->setParts(parts);
            row->setTinted(chosen);
        }
        addDivider();
    }
    const ExternalizeSummary summary = m_model.externalizeSummary();
    m_receipt.clear();
    if (summary.count < 1)
        return;
    const QString library = formatFileSize(summary.originalBytes);
    m_receipt = {localized(QStringLiteral("externalize_receipt_library_prefix")) + library + QStringLiteral("  →  "),
                 formatFileSize(std::max<qint64>(0, summary.originalBytes - summary.bytes)),
                 QStringLiteral("  (\u2212") + formatFileSize(summary.bytes) + u')'};
    auto *receipt = new QWidget(this);
    auto *layout = new QVBoxLayout(receipt);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(3);
    auto *line = new QLabel(receipt);
    line->setTextFormat(Qt::RichText);
    line->setWordWrap(true);
    setRelativeFont(line, 10.0 / 13);
    line->setText(QStringLiteral("<span style='color:%1'>%2</span><span style='color:%3'>%4</span><span style='color:%5'>%6</span>")
                      .arg(colors::secondary().name(), m_receipt[0].toHtmlEscaped(), colors::blue().name(),
                           m_receipt[1].toHtmlEscaped(), colors::green().name(), m_receipt[2].toHtmlEscaped()));
    auto *warning = new QLabel(localized(QStringLiteral("externalize_receipt_warning")), receipt);
    warning->setWordWrap(true);
    styleLabel(warning, 10.0 / 13, colors::orange());
    layout->addWidget(line);
    layout->addWidget(warning);
    addWidget(receipt);
}

} // namespace rc::managemedia
