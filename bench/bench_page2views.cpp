// Page 2's folder list against the plain list a user's toolkit would give,
// and its size loader against find(1), side by side in one run.
//
// Rows: a flat list of 100,000 rows (a root, then files) applied to the row
// model and its first viewport painted by the row delegate, against a plain
// QListView over a QStringListModel of the same 100,000 names; then one
// scroll step's paint of each. Rounds alternate; medians and their ratio.
//
// Expand: a subfolder of 5,000 files expanded under a shown list: one
// inserted range, timed with the view's own handling of it; then collapsed;
// each also inside an animated change, alternating with the plain one.
//
// Sizes: the sizes of 2,000 files through the loader (observers started
// together, timed until the last has published) against
// `find DIR -type f -printf '%s\n'` over the same files, alternating.

#include "ui/FileIcons.h"
#include "BenchFigures.h"
#include "pages/mediafolders/views/FileSizeLoading.h"
#include "pages/mediafolders/views/FolderListModel.h"
#include "pages/mediafolders/views/FolderRowDelegate.h"
#include "pages/mediafolders/views/MediaFolderListView.h"
#include "pages/mediafolders/views/Page2ScreenServices.h"

#include "page2/Page2Testing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>

using namespace rc;
using namespace rc::test;

namespace {

using rc::bench::median;
using rc::bench::loadAverage;

constexpr int kRows = 100000;
constexpr int kRounds = 15;

QList<FolderListItem> flatRows(const QUuid &rootId, int files, const QString &folder)
{
    QList<FolderListItem> rows;
    rows.reserve(files + 1);
    auto root = std::make_shared<MediaFolder>(folderAt(folder));
    root->id = rootId;
    FolderListItem head;
    head.id = folder;
    head.kind = FolderListItem::Kind::rootFolder;
    head.payload = std::shared_ptr<const MediaFolder>(root);
    head.parentFolderId = rootId;
    rows.append(head);
    for (int i = 0; i < files; ++i) {
        MediaFile file;
        file.id = QUuid::createUuid();
        file.name = QStringLiteral("A001_C%1_230517_R2AB.mov").arg(i, 6, 10, QChar('0'));
        file.url = folder + u'/' + file.name;
        file.sizeBytes = 1000 + i;
        file.mediaType = MediaKind(i % 3);
        FolderListItem row;
        row.id = file.url;
        row.depth = 1;
        row.kind = FolderListItem::Kind::file;
        row.payload = file;
        row.parentFolderId = rootId;
        row.isUsed = i % 7 == 0;
        rows.append(row);
    }
    return rows;
}

struct Timings {
    double first = 0;
    double step = 0;
};

Timings oursOnce(Page2ViewModel &model, Page2ScreenServices &services, const QList<FolderListItem> &rows,
                 QImage &target)
{
    QElapsedTimer timer;
    timer.start();
    FolderListModel list(services.sizes, nullptr, [](const QUuid &) { return false; },
                         [&](const FolderListItem &item) {
                             return folderRowState(item, {model, services.registry, services.tasks});
                         });
    FolderListView view;
    FolderRowDelegate delegate(list, services.clock, services.icons);
    view.setModel(&list);
    view.setItemDelegate(&delegate);
    view.resize(480, 700);
    list.apply(rows);
    view.doItemsLayout();
    QPainter painter(&target);
    view.viewport()->render(&painter);
    painter.end();
    Timings out;
    out.first = timer.nsecsElapsed() / 1e6;
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() + view.verticalScrollBar()->singleStep() * 3);
    timer.restart();
    QPainter again(&target);
    view.viewport()->render(&again);
    again.end();
    out.step = timer.nsecsElapsed() / 1e6;
    return out;
}

Timings plainOnce(const QStringList &names, QImage &target)
{
    QElapsedTimer timer;
    timer.start();
    QStringListModel list;
    QListView view;
    view.setModel(&list);
    view.resize(480, 700);
    list.setStringList(names);
    view.doItemsLayout();
    QPainter painter(&target);
    view.viewport()->render(&painter);
    painter.end();
    Timings out;
    out.first = timer.nsecsElapsed() / 1e6;
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() + view.verticalScrollBar()->singleStep() * 3);
    timer.restart();
    QPainter again(&target);
    view.viewport()->render(&again);
    again.end();
    out.step = timer.nsecsElapsed() / 1e6;
    return out;
}

// The rows' observers exist before their loads (the list keeps one per
// row once shown); a round starts them all and ends when the last has
// published.
double loaderOnce(std::vector<std::unique_ptr<FileMetadataObserver>> &observers, const QStringList &paths)
{
    int finished = 0;
    QList<QMetaObject::Connection> connections;
    for (auto &observer : observers)
        connections.append(
            QObject::connect(observer.get(), &FileMetadataObserver::loadFinished, [&finished] { ++finished; }));
    QElapsedTimer timer;
    timer.start();
    for (qsizetype i = 0; i < paths.size(); ++i)
        observers[i]->startObserving(paths.at(i), 0);
    while (finished < paths.size())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double ms = timer.nsecsElapsed() / 1e6;
    for (const auto &connection : connections)
        QObject::disconnect(connection);
    return ms;
}

double findOnce(const QString &folder)
{
    QElapsedTimer timer;
    timer.start();
    QProcess find;
    find.start(QStringLiteral("find"), {folder, QStringLiteral("-type"), QStringLiteral("f"), QStringLiteral("-printf"),
                                        QStringLiteral("%s\\n")});
    find.waitForFinished(-1);
    const QByteArray out = find.readAllStandardOutput();
    Q_UNUSED(out);
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("load average before: %s\n", qPrintable(loadAverage()));

    Page2Rig rig;
    Page2ViewModel &model = rig.make();
    FileSizeLoadCoordinator sizes;
    FileIcons icons;
    Page2ScreenServices services{rig.preferences, rig.tasks, rig.folders, rig.analyses, rig.usage, rig.clock, sizes,
                                 icons};

    const QUuid rootId = QUuid::createUuid();
    const QList<FolderListItem> rows = flatRows(rootId, kRows - 1, QStringLiteral("/Volumes/Media/Card 3"));
    QStringList names;
    names.reserve(rows.size());
    for (const FolderListItem &row : rows)
        names.append(row.file() ? row.file()->name : row.id);

    QImage target(480, 700, QImage::Format_ARGB32_Premultiplied);
    oursOnce(model, services, rows, target); // warm-up: fonts, symbols
    plainOnce(names, target);
    QList<double> oursFirst, oursStep, plainFirst, plainStep;
    for (int round = 0; round < kRounds; ++round) {
        Timings ours, plain;
        if (round % 2 == 0) {
            ours = oursOnce(model, services, rows, target);
            plain = plainOnce(names, target);
        } else {
            plain = plainOnce(names, target);
            ours = oursOnce(model, services, rows, target);
        }
        oursFirst << ours.first;
        oursStep << ours.step;
        plainFirst << plain.first;
        plainStep << plain.step;
    }
    std::printf("100,000 rows, apply + first viewport: ours %.2f ms, plain QListView %.2f ms, ratio %.2f (%d rounds)\n",
                median(oursFirst), median(plainFirst), median(oursFirst) / median(plainFirst), kRounds);
    std::printf("one scroll step's paint: ours %.3f ms, plain %.3f ms, ratio %.2f\n", median(oursStep),
                median(plainStep), median(oursStep) / median(plainStep));

    // Expanding 5,000 files under a shown list.
    {
        const QList<FolderListItem> expanded = flatRows(rootId, 5000, QStringLiteral("/Volumes/Media/Event"));
        const QList<FolderListItem> collapsed{expanded.first()};
        FolderListModel list(sizes, nullptr, [](const QUuid &) { return false; },
                             [&](const FolderListItem &item) {
                                 return folderRowState(item, {model, services.registry, services.tasks});
                             });
        FolderListView view;
        FolderRowDelegate delegate(list, services.clock, services.icons);
        view.setModel(&list);
        view.setItemDelegate(&delegate);
        view.setMotion(&delegate.motion());
        view.resize(480, 700);
        view.show();
        list.apply(collapsed);
        app.processEvents();
        QList<double> times, animatedTimes, collapses, animatedCollapses;
        int ranges = 0;
        auto expandOnce = [&](bool animated) {
            QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
            QElapsedTimer timer;
            timer.start();
            {
                std::optional<RowMotion::Change> change;
                if (animated)
                    change.emplace(delegate.motion(), RowMotion::kRootTurnMs);
                list.apply(expanded);
            }
            view.doItemsLayout();
            (animated ? animatedTimes : times) << timer.nsecsElapsed() / 1e6;
            ranges = std::max(ranges, int(inserted.size()));
            timer.restart();
            {
                std::optional<RowMotion::Change> change;
                if (animated)
                    change.emplace(delegate.motion(), RowMotion::kRootTurnMs);
                list.apply(collapsed);
            }
            view.doItemsLayout();
            (animated ? animatedCollapses : collapses) << timer.nsecsElapsed() / 1e6;
        };
        for (int round = 0; round < kRounds; ++round) {
            expandOnce(round % 2 == 0);
            expandOnce(round % 2 != 0);
        }
        std::printf("expanding a subfolder of 5,000 files: %.2f ms median, %d inserted range(s) per expansion\n",
                    median(times), ranges);
        std::printf("the same inside an animated change (its rows fading in): %.2f ms median, ratio %.2f\n",
                    median(animatedTimes), median(animatedTimes) / median(times));
        std::printf("collapsing it: %.2f ms median; inside an animated change (the rows on screen kept as a "
                    "fading picture) %.2f ms, ratio %.2f\n",
                    median(collapses), median(animatedCollapses), median(animatedCollapses) / median(collapses));
    }

    // Sizes of 2,000 files.
    {
        QTemporaryDir scratch;
        QStringList paths;
        for (int i = 0; i < 2000; ++i) {
            const QString path = scratch.path() + QStringLiteral("/clip %1.mov").arg(i);
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(QByteArray(i % 97, 'x'));
            paths.append(path);
        }
        std::vector<std::unique_ptr<FileMetadataObserver>> observers;
        for (qsizetype i = 0; i < paths.size(); ++i)
            observers.push_back(std::make_unique<FileMetadataObserver>(sizes, nullptr));
        loaderOnce(observers, paths);
        findOnce(scratch.path());
        QList<double> ours, find;
        for (int round = 0; round < kRounds; ++round) {
            if (round % 2 == 0) {
                ours << loaderOnce(observers, paths);
                find << findOnce(scratch.path());
            } else {
                find << findOnce(scratch.path());
                ours << loaderOnce(observers, paths);
            }
        }
        std::printf("sizes of 2,000 files: loader %.2f ms, find %.2f ms, ratio %.2f (%d rounds)\n", median(ours),
                    median(find), median(ours) / median(find), kRounds);
    }
    std::printf("load average after: %s\n", qPrintable(loadAverage()));
    return 0;
}
