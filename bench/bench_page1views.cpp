// Page 1's two media lists on screen with a library of 100,000 media files,
// half of them links.
//
// Select: both sections given their lists (what the page does when a library
// is chosen) until each list's viewport has been painted in the shown
// window; the target is 200 ms.
// Viewport: one full viewport of rows painted by the page's row delegate,
// against QStyledItemDelegate (rows of the same height) over the same model
// and view, alternating rounds in one run; the target is under 8 ms and at
// most 2x the anchor.
// The sections get no size loader: a bench must not stat 50,000 targets
// of the machine; the valid-link count runs on its worker as in the page.

#include "ui/FileIcons.h"
#include "BenchFigures.h"
#include "pages/libraries/views/MediaFileListSection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace rc;

namespace {

using rc::bench::median;
using rc::bench::loadAverage;

constexpr int kFiles = 100000;
constexpr int kRounds = 15;

QList<FCPMediaFile> mediaFiles(int count, bool links, const QString &salt)
{
    static const MediaKind kinds[] = {MediaKind::video, MediaKind::audio, MediaKind::image};
    QList<FCPMediaFile> files;
    files.reserve(count);
    for (int i = 0; i < count; ++i) {
        FCPMediaFile file;
        file.id = QUuid::createUuid();
        file.name = QStringLiteral("%1_A%2_clip.mov").arg(salt).arg(i, 6, 10, QLatin1Char('0'));
        file.url = QStringLiteral("/tmp/rc-bench-page1views-absent/Lib.fcpbundle/Event/Original Media/") + file.name;
        file.mediaType = kinds[i % 3];
        file.sizeBytes = 1'000'000 + i;
        file.size = QStringLiteral("%1 MB").arg(1 + i % 900);
        if (links) {
            file.isSymlink = true;
            file.symlinkTarget = QStringLiteral("/Volumes/Media %1/Footage/Day %2/").arg(i % 4).arg(i % 30) + file.name;
        }
        files.append(file);
    }
    return files;
}

// The anchor's rows are as tall as the page's, so both paint as many.
class SameHeightDelegate : public QStyledItemDelegate
{
public:
    SameHeightDelegate(int height, QObject *parent) : QStyledItemDelegate(parent), m_height(height) {}
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), m_height};
    }

private:
    int m_height;
};

// Counts the paints of a viewport that reach the screen.
class PaintMarker : public QObject
{
public:
    bool painted = false;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

double paintViewport(QListView *view, QImage &target)
{
    target.fill(Qt::transparent);
    QElapsedTimer timer;
    timer.start();
    view->viewport()->render(&target);
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The page's preferences and storage stay in a folder removed at exit.
    QTemporaryDir home;
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(name, home.path().toLocal8Bit());
    QApplication app(argc, argv);
    std::printf("load average before: %s\n", qPrintable(loadAverage()));

    FileIcons icons;
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *originals = new MediaFileListSection(QStringLiteral("original_files"), QStringLiteral("film"), nullptr,
                                               nullptr, icons, {}, &window);
    auto *links = new MediaFileListSection(QStringLiteral("linked_files"), QStringLiteral("link"), nullptr, nullptr,
                                           icons, {}, &window);
    layout->addWidget(originals);
    layout->addWidget(links);
    window.resize(1320, 720);
    window.show();
    app.processEvents();

    PaintMarker originalsPainted, linksPainted;
    originals->listView()->viewport()->installEventFilter(&originalsPainted);
    links->listView()->viewport()->installEventFilter(&linksPainted);

    // Two libraries taken in turn, so that each selection is a new list.
    const QList<FCPMediaFile> originalsOf[2] = {mediaFiles(kFiles / 2, false, QStringLiteral("a")),
                                                mediaFiles(kFiles / 2, false, QStringLiteral("b"))};
    const QList<FCPMediaFile> linksOf[2] = {mediaFiles(kFiles / 2, true, QStringLiteral("a")),
                                            mediaFiles(kFiles / 2, true, QStringLiteral("b"))};
    QList<double> selects;
    for (int round = 0; round <= kRounds; ++round) {
        const int which = round % 2;
        const QString library = QStringLiteral("/Lib %1.fcpbundle").arg(which);
        originalsPainted.painted = linksPainted.painted = false;
        QElapsedTimer timer;
        timer.start();
        originals->setInputs({originalsOf[which], library, {}, QStringLiteral("none"), {}, {}, {}, {}});
        links->setInputs({linksOf[which], library, {}, QStringLiteral("none"), {}, {}, {}, {}});
        while (!originalsPainted.painted || !linksPainted.painted)
            app.processEvents(QEventLoop::AllEvents, 5);
        if (round > 0) // the first is the warm-up (fonts, symbols)
            selects << timer.nsecsElapsed() / 1e6;
    }

    QListView *view = links->listView();
    QAbstractItemDelegate *ours = view->itemDelegate();
    const int rowHeight = view->sizeHintForRow(0);
    auto *plain = new SameHeightDelegate(rowHeight, view);
    QImage target(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    auto rowsShown = [view] {
        const QModelIndex last = view->indexAt(QPoint(1, view->viewport()->height() - 1));
        return (last.isValid() ? last.row() : view->model()->rowCount() - 1) - view->indexAt(QPoint(1, 1)).row() + 1;
    };
    paintViewport(view, target);
    const int oursRows = rowsShown();
    view->setItemDelegate(plain);
    view->doItemsLayout();
    paintViewport(view, target);
    const int plainRows = rowsShown();
    QList<double> oursPaint, plainPaint;
    for (int round = 0; round < kRounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool oursNow = (round + turn) % 2 == 0;
            view->setItemDelegate(oursNow ? ours : plain);
            view->doItemsLayout();
            (oursNow ? oursPaint : plainPaint) << paintViewport(view, target);
        }
    }
    view->setItemDelegate(ours);

    std::printf("select a library of %d files (half links): both lists painted %.2f ms median (target 200 ms, %d "
                "rounds)\n",
                kFiles, median(selects), kRounds);
    std::printf("one viewport of rows (%d rows, anchor %d rows, %d px tall): row delegate %.3f ms, "
                "QStyledItemDelegate %.3f ms, ratio %.2f (target under 8 ms and 2x, %d rounds)\n",
                oursRows, plainRows, view->viewport()->height(), median(oursPaint), median(plainPaint),
                median(oursPaint) / median(plainPaint), kRounds);
    std::printf("load average after: %s\n", qPrintable(loadAverage()));
    return 0;
}
