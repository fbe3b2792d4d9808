#include "pages/libraries/views/DriveSelectionSheet.h"

#include "core/Localizable.h"
#include "model/UiText.h"
#include "pages/libraries/views/Page1Widgets.h"
#include "ui/ScaledFrames.h"
#include "ui/ScaledLength.h"
#include "ui/ScaledLayouts.h"
#include "ui/ShellColors.h"
#include "ui/SymbolIcons.h"
#include "ui/UITextSizeScaling.h"

#include <algorithm>

#include <QLabel>
#include <QScrollBar>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace rc {

namespace {

// One volume as a toggle: its mark, kind symbol, name and kind, on a
// rounded fill that shows the choice. The whole row takes the click.
class DriveRowView final : public QAbstractButton
{
public:
    DriveRowView(DriveChoice::Volume volume, QString detail, QWidget *parent)
        : QAbstractButton(parent), m_volume(std::move(volume)), m_detail(std::move(detail))
    {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(m_volume.name);
        setToolTip(m_volume.url);
        // The list's width, never more: a wide row would bring a horizontal
        // scroll bar to a list that only scrolls down.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    QString detail() const { return m_detail; }
    QSize sizeHint() const override
    {
        const double scale = uiFontScaleOf(this);
        return QSize(qRound(200 * scale), qRound(16 * scale + QFontMetricsF(scaledFontAt(scale, TextStyle::body)).height()
                                                     + QFontMetricsF(scaledFontAt(scale, TextStyle::caption2)).height()
                                                     + 2 * scale));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const double scale = uiFontScaleOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(shape, isChecked() ? page1colors::accentFill() : QColor(255, 255, 255, 13));
        double x = 16 * scale;
        const double mid = height() / 2.0;
        const double mark = 16 * scale;
        symbols::paint(painter, QRectF(x, mid - mark / 2, mark, mark),
                       isChecked() ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
                       isChecked() ? shellcolors::accent() : shellcolors::secondaryText());
        x += mark + 10 * scale;
        symbols::paint(painter, QRectF(x, mid - 8 * scale, 20 * scale, 16 * scale), DriveChoice::kindSymbol(m_volume),
                       shellcolors::secondaryText());
        x += 20 * scale + 10 * scale;
        const QFont nameFont = scaledSystemFontAt(scale, 13);
        const QFont kindFont = scaledFontAt(scale, TextStyle::caption2);
        const double nameHeight = QFontMetricsF(nameFont).height();
        const double kindHeight = QFontMetricsF(kindFont).height();
        const double top = mid - (nameHeight + 2 * scale + kindHeight) / 2;
        painter.setFont(nameFont);
        painter.setPen(QColor(255, 255, 255, 217));
        const double room = width() - x - 16 * scale;
        painter.drawText(QRectF(x, top, room, nameHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(nameFont).elidedText(m_volume.name, Qt::ElideRight, room));
        painter.setFont(kindFont);
        painter.setPen(shellcolors::secondaryText());
        // A long mount folder gives way in its middle, keeping both ends.
        painter.drawText(QRectF(x, top + nameHeight + 2 * scale, room, kindHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(kindFont).elidedText(m_detail, Qt::ElideMiddle, room));
    }

private:
    DriveChoice::Volume m_volume;
    QString m_detail;
};

QPushButton *plainButton(const QString &key, QWidget *parent)
{
    auto *button = new QPushButton(localized(key), parent);
    button->setFlat(true);
    setStyledFont(button, TextStyle::caption);
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, shellcolors::accent());
    button->setPalette(palette);
    return button;
}

} // namespace

DriveSelectionSheet::DriveSelectionSheet(QList<DriveChoice::Volume> volumes,
                                         std::function<void(std::optional<QStringList>)> onScan,
                                         std::function<void()> onCancel, QWidget *parent)
    : QDialog(parent), m_choice(std::move(volumes)), m_onScan(std::move(onScan)), m_onCancel(std::move(onCancel))
{
    setModal(true);
    setObjectName(QStringLiteral("DriveSelectionSheet"));
    setWindowTitle(localized(QStringLiteral("drive_scan_title")));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *header = new QWidget(this);
    // (No alignment on the stack: the wrapped subtitle takes the full width
    // and gets the height its lines need.)
    auto *headerStack = new ScaledVBoxLayout(header, 6);
    header->setLayout(headerStack);
    setScaledPadding(header, 20, 14);
    auto *title = styledLabel(localized(QStringLiteral("drive_scan_title")), TextStyle::headline,
                              QColor(255, 255, 255, 217), header);
    title->setAlignment(Qt::AlignCenter);
    headerStack->addWidget(title);
    auto *subtitle = styledLabel(localized(QStringLiteral("drive_scan_subtitle")), TextStyle::caption,
                                 shellcolors::secondaryText(), header);
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setWordWrap(true);
    headerStack->addWidget(subtitle);
    root->addWidget(header);

    auto *toolbar = new QWidget(this);
    toolbar->setAutoFillBackground(true);
    QPalette band = toolbar->palette();
    band.setColor(QPalette::Window, page1colors::card());
    toolbar->setPalette(band);
    auto *tools = new ScaledHBoxLayout(toolbar, 8);
    toolbar->setLayout(tools);
    setScaledPadding(toolbar, 16, 8);
    auto *selectAll = plainButton(QStringLiteral("drive_scan_select_all"), toolbar);
    connect(selectAll, &QPushButton::clicked, this, [this] {
        m_choice.selectAll();
        refresh();
    });
    m_selectAll = selectAll;
    tools->addWidget(selectAll);
    auto *clear = plainButton(QStringLiteral("drive_scan_clear"), toolbar);
    connect(clear, &QPushButton::clicked, this, [this] {
        m_choice.clear();
        refresh();
    });
    m_clear = clear;
    tools->addWidget(clear);
    tools->addStretch();
    m_count = styledLabel(QString(), TextStyle::caption, shellcolors::secondaryText(), toolbar);
    tools->addWidget(m_count);
    root->addWidget(toolbar);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll = scroll;
    auto *list = new QWidget(scroll);
    list->setAutoFillBackground(true);
    list->setPalette(band);
    auto *rows = new ScaledVBoxLayout(list, 6);
    list->setLayout(rows);
    setScaledPadding(list, 10, 10);
    for (const DriveChoice::Volume &volume : m_choice.volumes()) {
        auto *row = new DriveRowView(volume, m_choice.detailText(volume), list);
        const QString url = volume.url;
        connect(row, &QAbstractButton::clicked, this, [this, url] {
            m_choice.toggle(url);
            refresh();
        });
        rows->addWidget(row);
        m_rows.append(row);
    }
    rows->addStretch();
    scroll->setWidget(list);
    scroll->setMaximumHeight(scaled(this, 300));
    root->addWidget(scroll);

    auto *footer = new QWidget(this);
    auto *buttons = new QHBoxLayout(footer);
    setScaledPadding(footer, 20, 12);
    auto *cancel = new QPushButton(localized(QStringLiteral("cancel")), footer);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto *startButton = new QPushButton(localized(QStringLiteral("drive_scan_start")), footer);
    startButton->setDefault(true);
    connect(startButton, &QPushButton::clicked, this, &DriveSelectionSheet::start);
    m_start = startButton;
    buttons->addWidget(startButton);
    root->addWidget(footer);
    setFixedWidth(scaled(this, 420));
    refresh();
}

void DriveSelectionSheet::refresh()
{
    m_selectAll->setEnabled(!m_choice.allSelected());
    m_clear->setEnabled(m_choice.canStart());
    m_start->setEnabled(m_choice.canStart());
    const QString count = m_choice.selectionCountText();
    m_count->setText(count);
    m_count->setVisible(!count.isEmpty());
    for (int i = 0; i < m_rows.size(); ++i)
        m_rows[i]->setChecked(m_choice.isSelected(m_choice.volumes()[i].url));
}

void DriveSelectionSheet::start()
{
    if (!m_choice.canStart() || m_done)
        return;
    m_done = true;
    if (m_onScan)
        m_onScan(m_choice.scanArgument());
    accept();
}

void DriveSelectionSheet::reject()
{
    if (!m_done) {
        m_done = true;
        if (m_onCancel)
            m_onCancel();
    }
    QDialog::reject();
}

} // namespace rc
