#pragma once

// Clicks on the pages' file rows as a user makes them, for the window tests
// over the process's own wiring (ProcessWiring.h).

#include "pages/management/Page3ViewModel.h"
#include "pages/management/views/MediaListView.h"
#include "pages/management/views/Page3MediaListModel.h"
#include "pages/mediafolders/Page2ViewModel.h"
#include "pages/mediafolders/views/FolderListModel.h"
#include "pages/mediafolders/views/FolderRowDelegate.h"
#include "pages/mediafolders/views/MediaFolderListView.h"
#include "pages/mediafolders/views/Page2ContentView.h"
#include "shell/AuthenticatedContentView.h"
#include "shell/ContentView.h"
#include "ui/UITextSizeScaling.h"

#include "ProcessWiring.h"

#include <QListView>
#include <QTest>

namespace rc::test {

// The first visible widget of that type below `root`, or null.
template<typename T>
T *visibleChild(QWidget *root)
{
    for (T *candidate : root->findChildren<T *>())
        if (candidate->isVisible())
            return candidate;
    return nullptr;
}

// The row's rectangle in page 2's list; the first root's chevron is clicked
// first while the file is not listed. Null when it never is.
inline QRect page2Row(Page2ContentView &screen, const QString &path)
{
    FolderListModel *rows = screen.folderList()->rows();
    QListView *list = screen.folderList()->listView();
    if (rows->rowOf(path) < 0 && rows->rowCount() > 0) {
        const QRect root = list->visualRect(rows->index(0));
        const FolderRowControls controls =
            screen.folderList()->delegate()->controls(rows->item(0), root, uiFontScaleOf(list));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, controls.chevron.center().toPoint());
    }
    if (!waitFor([&] { return rows->rowOf(path) >= 0; }))
        return {};
    list->scrollTo(rows->index(rows->rowOf(path)));
    return list->visualRect(rows->index(rows->rowOf(path)));
}

// Clicks the file's row of page 2 until the page has it selected (a
// selection made while the page's own work settles can be dropped, as a
// user then clicks again).
inline bool clickPage2File(Page2ContentView &screen, Page2ViewModel &model, const QString &path)
{
    const QRect row = page2Row(screen, path);
    if (row.isNull())
        return false;
    QListView *list = screen.folderList()->listView();
    return waitFor([&] {
        if (model.selection().selectedFileURL() == std::optional<QString>(path))
            return true;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(row.left() + row.width() / 3, row.center().y()));
        return false;
    });
}

// Page 3 showing the library (of `files` files), and the row of the file
// named `name` clicked until the page previews it.
inline bool clickPage3File(ContentView &window, Page3ViewModel &model, const QString &library, const QString &name,
                           qsizetype files)
{
    window.content()->selectPageIfReady(PageTab::page3);
    model.loadPipeline().setSelectedLibraryURL(library);
    if (!waitFor([&] { return model.library().flatFiles().size() == files; }))
        return false;
    QUuid id;
    for (const FCPMediaFile &file : model.library().flatFiles())
        if (file.name == name)
            id = file.id;
    auto *list = window.content()->pageScreen(PageTab::page3)->findChild<page3::MediaListView *>();
    if (!list || id.isNull())
        return false;
    int row = -1;
    if (!waitFor([&] {
            for (int i = 0; i < list->rows().rowCount() && row < 0; ++i)
                if (list->rows().data(list->rows().index(i), page3::MediaListModel::FileIdRole).toUuid() == id)
                    row = i;
            return row >= 0;
        }))
        return false;
    list->scrollTo(list->rows().index(row));
    const QRect rect = list->visualRect(list->rows().index(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + rect.width() / 3, rect.center().y()));
    return waitFor([&] { return model.selection().previewFile() && model.selection().previewFile()->id == id; });
}

} // namespace rc::test
