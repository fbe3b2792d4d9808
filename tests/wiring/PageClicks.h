#pragma once

// Clicks on the pages' file rows as a user makes them, for the window tests
// over the process's own wiring (ProcessWiring.h).

#include "pages/management/Page3ViewModel.h"
#include "pages/management/views/MediaListView.h"
#include "pages/management/views/Page3MediaListModel.h"
#include "pages/mediafolders/Page2ViewModel.h"
#include "pages/mediafolders/views/FolderListModel.h"
#include "pages/mediafolders/views/FolderRowController.h"
#include "pages/mediafolders/views/MediaFolderListView.h"
#include "pages/mediafolders/views/Page2ContentView.h"
#include "shell/AuthenticatedContentView.h"
#include "shell/ContentView.h"
#include "ui/UITextSizeScaling.h"

#include "ProcessWiring.h"
#include "pages/management/Page3Library.h"
#include "pages/management/Page3LoadPipeline.h"
#include "pages/management/Page3Selection.h"
#include "pages/mediafolders/Page2Rows.h"
#include "pages/mediafolders/Page2Selection.h"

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

// Clicks the row of `path` in page 2's list, at one of its controls (its
// chevron, its refresh button, ...) or, without one, on the row itself,
// once the row takes that click: rows are listed before the page holds
// their folder as loaded, and a click before that is refused. False when
// the row never takes it.
inline bool clickPage2Row(Page2ContentView &screen, const QString &path, QRectF FolderRowControls::*control = nullptr)
{
    FolderListModel *rows = screen.folderList()->rows();
    QListView *list = screen.folderList()->listView();
    FolderRowController *controller = screen.folderList()->controller();
    QPointF at;
    if (!waitFor([&] {
            const int row = rows->rowOf(path);
            if (row < 0)
                return false;
            const QRect rect = list->visualRect(rows->index(row));
            at = control ? (controller->controls(rows->item(row), rect, uiFontScaleOf(list)).*control).center()
                         : QPointF(rect.left() + rect.width() / 3.0, rect.center().y());
            return controller->acceptsClick(rows->item(row), rect, at, uiFontScaleOf(list));
        }))
        return false;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at.toPoint());
    return true;
}

// The row's rectangle in page 2's list; the first root's chevron is clicked
// first while the file is not listed, once it takes the click (the root is
// listed before the page holds its folder as loaded, and a click before
// that is refused). Null when the file is never listed.
inline QRect page2Row(Page2ContentView &screen, const QString &path)
{
    FolderListModel *rows = screen.folderList()->rows();
    QListView *list = screen.folderList()->listView();
    FolderRowController *controller = screen.folderList()->controller();
    if (rows->rowOf(path) < 0 && rows->rowCount() > 0) {
        QPointF chevron;
        if (!waitFor([&] {
                const QRect root = list->visualRect(rows->index(0));
                chevron = controller->controls(rows->item(0), root, uiFontScaleOf(list)).chevron.center();
                return controller->acceptsClick(rows->item(0), root, chevron, uiFontScaleOf(list));
            }))
            return {};
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, chevron.toPoint());
    }
    if (!waitFor([&] { return rows->rowOf(path) >= 0; }))
        return {};
    list->scrollTo(rows->index(rows->rowOf(path)));
    return list->visualRect(rows->index(rows->rowOf(path)));
}

// Clicks the file's row of page 2, when it takes the click, until the page
// has it selected (a selection made while the page's own work settles can
// be dropped, as a user then clicks again).
inline bool clickPage2File(Page2ContentView &screen, Page2ViewModel &model, const QString &path)
{
    const QRect row = page2Row(screen, path);
    if (row.isNull())
        return false;
    QListView *list = screen.folderList()->listView();
    FolderListModel *rows = screen.folderList()->rows();
    const QPoint at(row.left() + row.width() / 3, row.center().y());
    return waitFor([&] {
        if (model.selection().selectedFileURL() == std::optional<QString>(path))
            return true;
        const int index = rows->rowOf(path);
        if (index >= 0 && screen.folderList()->controller()->acceptsClick(rows->item(index), row, at, uiFontScaleOf(list)))
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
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
                if (list->rows().data(list->rows().index(i), page3::Page3MediaListModel::FileIdRole).toUuid() == id)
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
