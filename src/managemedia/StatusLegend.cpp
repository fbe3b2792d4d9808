#include "managemedia/StatusLegend.h"

#include "managemedia/PaintedRow.h"
#include "managemedia/SidePanelParts.h"

#include "core/Localizable.h"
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

} // namespace rc::managemedia
