// Page 3's name-conflict sheet against the plain list a user's toolkit would
// give, side by side in one run.
//
// Opening: 5,000 conflict rows published by the page model, the sheet built
// and its list's viewport painted, against a plain QListView over a
// QStringListModel of the same 5,000 names and the same paint. Then
// overwrite-all: the model updates it sends and the rows' repaint, against
// one dataChanged over the plain list and the same paint. Then the library
// embed panel over a queue of 20,000 linked files, built and painted whole,
// against a plain QListView over the same names; and one file's status
// published by a run, against one dataChanged. Rounds alternate; medians,
// ratios, the load average.

#include "ui/FileIcons.h"
#include "BenchFigures.h"
#include "pages/management/views/EmbedQueueListModel.h"
#include "pages/management/views/LibraryEmbedModePanel.h"
#include "pages/management/views/Page3ConflictResolutionView.h"

#include "page3/Page3Testing.h"
#include "pages/management/Page3ConflictSheet.h"
#include "pages/management/Page3EmbedQueue.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringListModel>

#include <algorithm>
#include <cstdio>

using namespace rc;
using namespace rc::test;
using namespace rc::page3;

namespace {

using rc::bench::loadAverage;
using rc::bench::median;

constexpr int kRows = 5000;
constexpr int kQueue = 20000;
constexpr int kRounds = 9;

void paintInto(QWidget *viewport, QImage &target)
{
    QPainter painter(&target);
    viewport->render(&painter);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Page3Rig rig;
    QList<ConflictRow> rows;
    QStringList names;
    for (int i = 0; i < kRows; ++i) {
        ConflictRow row;
        row.id = QUuid::createUuid();
        row.fileName = QStringLiteral("A001_C%1_take.mov").arg(i, 5, 10, QChar(u'0'));
        row.sourceSizeBytes = 1'000'000 + i;
        row.existingSizeBytes = 900'000 + i;
        row.existingDate = QDateTime(QDate(2026, 1, 1), QTime(9, 0));
        rows.append(row);
        names.append(row.fileName);
    }
    QImage target(QSize(600, 420), QImage::Format_ARGB32_Premultiplied);
    QList<double> oursOpen, plainOpen, oursAll, plainAll;
    qsizetype updates = 0;
    for (int round = 0; round < kRounds; ++round) {
        {
            QElapsedTimer timer;
            timer.start();
            rig.model->conflictSheet().setConflictRows(rows);
            rig.model->conflictSheet().setConflictNonConflictCount(3);
            Page3ConflictResolutionView sheet(*rig.model, [] {}, [] {});
            sheet.show();
            paintInto(sheet.list()->viewport(), target);
            oursOpen.append(timer.nsecsElapsed() / 1e6);

            QSignalSpy changed(&rig.model->conflictSheet(), &Page3ConflictSheet::conflictRowsChanged);
            timer.restart();
            sheet.overwriteAllButton()->click();
            paintInto(sheet.list()->viewport(), target);
            oursAll.append(timer.nsecsElapsed() / 1e6);
            updates = changed.size();
            rig.model->conflictSheet().setConflictRows({});
        }
        {
            QElapsedTimer timer;
            timer.start();
            QListView list;
            list.resize(560, 400);
            auto *model = new QStringListModel(names, &list);
            list.setModel(model);
            list.setUniformItemSizes(true);
            list.show();
            paintInto(list.viewport(), target);
            plainOpen.append(timer.nsecsElapsed() / 1e6);
            timer.restart();
            emit model->dataChanged(model->index(0), model->index(kRows - 1));
            paintInto(list.viewport(), target);
            plainAll.append(timer.nsecsElapsed() / 1e6);
        }
    }

    LibraryEmbedQueueState queue;
    queue.libraryURL = rig.env.root() + QStringLiteral("/Main.fcpbundle");
    queue.libraryDisplayName = QStringLiteral("Main");
    QStringList queueNames;
    for (int i = 0; i < kQueue; ++i) {
        FCPMediaFile file = mediaFile(queue.libraryURL + QStringLiteral("/Day/Original Media/B%1_clip.mov")
                                                             .arg(i, 6, 10, QChar(u'0')),
                                      MediaKind::video, 50'000'000 + i);
        queue.queue.append(LibraryEmbedQueueItem::queued(file));
        queueNames.append(file.name);
    }
    QImage panelTarget(QSize(520, 640), QImage::Format_ARGB32_Premultiplied);
    QList<double> oursQueue, plainQueue, oursStatus, plainStatus;
    int statusResets = 0;
    FileIcons icons;
    for (int round = 0; round < kRounds; ++round) {
        rig.model->embedQueue().setLibraryEmbedState(queue);
        {
            QElapsedTimer timer;
            timer.start();
            LibraryEmbedModePanel panel(*rig.model, rig.model->services().clock, icons, [](const QString &) {});
            panel.resize(520, 640);
            panel.show();
            QPainter painter(&panelTarget);
            panel.render(&painter);
            oursQueue.append(timer.nsecsElapsed() / 1e6);

            const int resets = panel.queueSection()->rows()->resetCount();
            LibraryEmbedQueueState running = *rig.model->embedQueue().libraryEmbedState();
            running.queue[kQueue / 2].status = TransferFileStatus::transferring();
            timer.restart();
            rig.model->embedQueue().setLibraryEmbedState(std::move(running));
            panel.render(&painter);
            oursStatus.append(timer.nsecsElapsed() / 1e6);
            statusResets = panel.queueSection()->rows()->resetCount() - resets;
        }
        {
            QElapsedTimer timer;
            timer.start();
            QListView list;
            list.resize(520, 640);
            auto *model = new QStringListModel(queueNames, &list);
            list.setModel(model);
            list.setUniformItemSizes(true);
            list.show();
            QPainter painter(&panelTarget);
            list.render(&painter);
            plainQueue.append(timer.nsecsElapsed() / 1e6);
            timer.restart();
            emit model->dataChanged(model->index(kQueue / 2), model->index(kQueue / 2));
            list.render(&painter);
            plainStatus.append(timer.nsecsElapsed() / 1e6);
        }
    }

    std::printf("load average %s\n", qPrintable(loadAverage()));
    std::printf("5,000 conflict rows, open and first paint: ours %.2f ms, plain %.2f ms, ratio %.2f (%d rounds)\n",
                median(oursOpen), median(plainOpen), median(oursOpen) / median(plainOpen), kRounds);
    std::printf("overwrite all and repaint: ours %.2f ms, plain %.2f ms, ratio %.2f; model updates %lld\n",
                median(oursAll), median(plainAll), median(oursAll) / median(plainAll), qlonglong(updates));
    std::printf("embed queue of 20,000 files, open and first paint: ours %.2f ms, plain %.2f ms, ratio %.2f "
                "(%d rounds)\n",
                median(oursQueue), median(plainQueue), median(oursQueue) / median(plainQueue), kRounds);
    std::printf("one file's status during a run and repaint: ours %.2f ms, plain %.2f ms, ratio %.2f; resets %d\n",
                median(oursStatus), median(plainStatus), median(oursStatus) / median(plainStatus),
                statusResets);
    return 0;
}
