#include "managemedia/CurrentDistributionPanel.h"

#include "managemedia/ProjectionBar.h"
#include "managemedia/SidePanelParts.h"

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

CurrentDistributionPanel::CurrentDistributionPanel(FileIcons &icons, QWidget *parent)
    : QWidget(parent), m_icons(icons)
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
                icon->setPixmap(m_icons.icon(*in.libraryPath).pixmap(scaled(this, 14)));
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

} // namespace rc::managemedia
