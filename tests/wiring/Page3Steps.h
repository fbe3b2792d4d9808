#pragma once

#include "appservices/AppPreferences.h"
#include "pages/management/Page3ViewModel.h"
#include "pages/management/views/DestinationModeTabBar.h"
#include "pages/management/views/LibraryListView.h"
#include "shell/AuthenticatedContentView.h"
#include "shell/ContentView.h"

#include "ProcessWiring.h"
#include "pages/management/Page3LinkHydration.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace rc::test {

// Clicks the library's row in page 3's library list, as a user chooses it,
// and waits for the page's second look at its links, which reads the disk.
inline bool showOnPage3(ContentView &window, Page3ViewModel &model, const QString &library)
{
    auto *list = window.content()->pageScreen(PageTab::page3)->findChild<page3::LibraryListView *>();
    if (!list)
        return false;
    QModelIndex row;
    if (!waitFor([&] {
            for (int i = 0; i < list->model()->rowCount() && !row.isValid(); ++i)
                if (list->model()->index(i, 0).data(Qt::UserRole).toString() == library)
                    row = list->model()->index(i, 0);
            return row.isValid();
        }))
        return false;
    QSignalSpy rechecked(&model.linkHydration(), &Page3LinkHydration::linkHydrationFinished);
    list->scrollTo(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
    return waitFor([&] {
        for (const QList<QVariant> &seen : std::as_const(rechecked))
            if (seen.first().toString() == library)
                return true;
        return false;
    });
}

// The first shown widget of the type (and name) in any window.
template<typename T>
T *visibleWidget(const QString &name = {})
{
    for (QWidget *top : QApplication::topLevelWidgets())
        for (T *candidate : top->findChildren<T *>(name))
            if (candidate->isVisible())
                return candidate;
    return nullptr;
}

// Clicks page 3's destination tab of the mode, once it takes clicks;
// whether the mode is chosen then.
inline bool chooseDestinationTab(QWidget *page3Screen, DestinationPanelMode mode)
{
    auto *bar = page3Screen->findChild<page3::DestinationModeTabBar *>();
    if (!bar)
        return false;
    const int index = mode == DestinationPanelMode::libraryEmbed ? 0 : mode == DestinationPanelMode::transfer ? 1 : 2;
    const QList<QToolButton *> tabs = bar->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly);
    if (tabs.size() < 3 || !waitFor([&] { return tabs[index]->isEnabled(); }))
        return false;
    if (AppPreferences::shared().page3DestinationMode() != mode)
        QTest::mouseClick(tabs[index], Qt::LeftButton);
    return AppPreferences::shared().page3DestinationMode() == mode;
}

} // namespace rc::test
