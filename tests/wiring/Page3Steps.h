#pragma once

#include "pages/management/Page3ViewModel.h"
#include "pages/management/views/LibraryListView.h"
#include "shell/AuthenticatedContentView.h"
#include "shell/ContentView.h"

#include "ProcessWiring.h"
#include "pages/management/Page3LinkHydration.h"

#include <QSignalSpy>
#include <QTest>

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

} // namespace rc::test
