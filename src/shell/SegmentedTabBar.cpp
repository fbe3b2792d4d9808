#include "shell/SegmentedTabBar.h"

#include "core/Localizable.h"
#include "model/UiText.h"
#include "shell/SegmentButton.h"
#include "ui/GroupTabStop.h"
#include "ui/KeyboardNavigableList.h"
#include "ui/ScaledLength.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>

namespace rc {
namespace {

// "%@ - %@" from the catalog with the page's tooltip and its number.
QString numberedTooltip(PageTab page)
{
    return UiText::format(QStringLiteral("%@ - %@"), {pageTabTooltip(page), QString::number(int(page) + 1)});
}

} // namespace

SegmentedTabBar::SegmentedTabBar(QWidget *parent) : QWidget(parent), m_group(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("pageSwitcher"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_group->setExclusive(true);
    for (PageTab page : allPageTabs()) {
        auto *segment = new SegmentButton(this);
        segment->setText(pageTabTitle(page));
        segment->setToolTip(numberedTooltip(page));
        segment->setCheckable(true);
        segment->setAutoRaise(false);
        segment->setToolButtonStyle(Qt::ToolButtonTextOnly);
        segment->setObjectName(QStringLiteral("segment_") + pageTabText(page));
        // One Tab stop, the chosen page's; the arrows move between the
        // segments and choose (the group's own keys), never the page's lists.
        keepArrowKeys(segment);
        m_group->addButton(segment, int(page));
        row->addWidget(segment);
    }
    m_group->button(int(m_selected))->setChecked(true);
    keepTabStopOnChecked(*m_group);
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        // The segment stays on the current page until the owner moves it.
        m_group->button(int(m_selected))->setChecked(true);
        emit pageRequested(PageTab(id));
    });
    applyScale();
}

void SegmentedTabBar::setSelectedPage(PageTab page)
{
    m_selected = page;
    m_group->button(int(page))->setChecked(true);
}

void SegmentedTabBar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        applyScale();
    QWidget::changeEvent(event);
}

void SegmentedTabBar::applyScale()
{
    for (QAbstractButton *segment : m_group->buttons())
        segment->setMinimumWidth(scaled(this, 110));
}

} // namespace rc
