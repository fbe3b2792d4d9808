#include "ui/SectionHeaderView.h"

#include "core/Localizable.h"
#include "ui/ScaleFollower.h"
#include "ui/ScaledFont.h"
#include "ui/ScaledLayouts.h"
#include "ui/SymbolIcons.h"
#include "ui/UITextSizeScaling.h"

#include <QFontMetricsF>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace rc {

SectionHeaderView::SectionHeaderView(Options options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_bar(new QWidget(this)), m_title(new QLabel(m_bar))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_bar);

    auto *row = new QHBoxLayout(m_bar);
    auto *leading = new ScaledHBoxLayout(this, 6);
    if (m_options.customIcon) {
        m_options.customIcon->setParent(m_bar);
        leading->addWidget(m_options.customIcon);
    } else if (m_options.systemImage) {
        m_symbol = new QLabel(m_bar);
        m_symbol->setObjectName(QStringLiteral("sectionSymbol"));
        leading->addWidget(m_symbol);
    }
    m_title->setText(localized(m_options.titleKey));
    m_title->setObjectName(QStringLiteral("sectionTitle"));
    leading->addWidget(m_title);
    if (m_options.titleAccessory) {
        m_options.titleAccessory->setParent(m_bar);
        leading->addWidget(m_options.titleAccessory);
    }
    row->addLayout(leading);
    row->addStretch(1);
    m_trailing = new QHBoxLayout;
    m_trailing->setContentsMargins(0, 0, 0, 0);
    row->addLayout(m_trailing);

    if (m_options.showsDivider) {
        m_divider = new QWidget(this);
        auto *inset = new QHBoxLayout(m_divider);
        const int padding = int(std::lround(m_options.dividerHorizontalPadding));
        inset->setContentsMargins(padding, 0, padding, 0);
        auto *line = new QFrame(m_divider);
        line->setFrameShape(QFrame::HLine);
        line->setFixedHeight(1);
        line->setStyleSheet(QStringLiteral("background: #3a3a3c; border: none;"));
        inset->addWidget(line);
        column->addWidget(m_divider);
    }
    new ScaleFollower(this, [this] { applyScale(); });
}

void SectionHeaderView::addTrailing(QWidget *widget)
{
    widget->setParent(m_bar);
    m_trailing->addWidget(widget);
}

void SectionHeaderView::applyScale()
{
    const double s = uiFontScaleOf(this);
    const QFont headline = scaledFontAt(s, TextStyle::headline);
    m_title->setFont(headline);
    if (m_symbol) {
        // The symbol takes the font of its surroundings: the headline's size.
        const int side = int(std::lround(QFontMetricsF(headline).height() * 0.85));
        m_symbol->setPixmap(symbols::pixmap(*m_options.systemImage, side, m_options.iconColor, devicePixelRatioF()));
    }
    const int h = int(std::lround(12 * s));
    const int v = int(std::lround(10 * s));
    m_bar->layout()->setContentsMargins(h, v, h, v);
    m_bar->setMinimumHeight(int(std::lround(44 * s)));
}

} // namespace rc
