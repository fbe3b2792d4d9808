#include "model/PageTab.h"

#include "core/Localizable.h"

namespace rc {
namespace {

int pageNumber(PageTab tab)
{
    switch (tab) {
    case PageTab::page1:
        return 1;
    case PageTab::page2:
        return 2;
    case PageTab::page3:
        return 3;
    }
    return 1;
}

} // namespace

QString pageTabTitleKey(PageTab tab)
{
    return QStringLiteral("page_%1").arg(pageNumber(tab));
}

QString pageTabTooltipKey(PageTab tab)
{
    return QStringLiteral("page_%1_tooltip").arg(pageNumber(tab));
}

QString pageTabTitle(PageTab tab)
{
    return localized(pageTabTitleKey(tab));
}

QString pageTabTooltip(PageTab tab)
{
    return localized(pageTabTooltipKey(tab));
}

} // namespace rc
