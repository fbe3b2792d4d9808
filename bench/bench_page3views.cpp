// Page 3's media list and a card's assigned files against the plain list a
// user's toolkit would give, side by side in one run.
//
// Media list: a library of 100,000 files grouped by volume and event, loaded
// by the page model; the list's rows built, applied and the first viewport
// painted, against a plain QListView over a QStringListModel of the same
// 100,000 names. Then one file's assignment changes (the model republishes):
// the list's work until its viewport is painted again, against one setData
// on the plain list and the same paint; and a kind filter and back, against
// the plain list given the names of that kind. Rounds alternate; medians,
// ratios.
//
// Card: 20,000 files assigned to one destination, ten status updates of
// 1,000 files each; GUI-thread time per update (model update and viewport
// paint), against the same dataChanged stream on a plain list.

#include "BenchFigures.h"
#include "pages/management/views/Page3ContentView.h"
#include "pages/management/views/AssignedFilesModel.h"
#include "pages/management/views/MediaListView.h"

#include "page3/Page3Testing.h"
#include "pages/management/Page3Assignment.h"
#include "pages/management/Page3DestinationFolders.h"
#include "pages/management/Page3DisplayList.h"
#include "pages/management/Page3LoadPipeline.h"
#include "pages/management/Page3TransferActivity.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QStringListModel>

#include <algorithm>
#include <cstdio>

using namespace rc;
using namespace rc::test;
using namespace rc::page3;

namespace {

using rc::bench::median;
using rc::bench::loadAverage;

constexpr int kFiles = 100000;
constexpr int kRounds = 9;

void paint(QWidget *viewport, QImage &target)
{
    QPainter painter(&target);
    viewport->render(&painter);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("load average before: %s\n", qPrintable(loadAverage()));

    auto rig = std::make_unique<Page3Rig>();
    await(rig->store.loadAsync());
    const QString library = rig->env.root() + QStringLiteral("/Big.fcpbundle");
    QList<FCPMediaFile> files;
    QList<FCPEvent> events;
    files.reserve(kFiles);
    for (int i = 0; i < kFiles; ++i) {
        const QString event = QStringLiteral("Day %1").arg(i / 1000);
        files.append(mediaFile(library + u'/' + event + QStringLiteral(".fcpevent/Original Media/A%1_C%2.mov")
                                                      .arg(i / 1000, 3, 10, QChar('0'))
                                                      .arg(i, 6, 10, QChar('0')),
                               MediaKind(i % 3), 1000 + i));
    }
    rig->store.saveLibraryData(library, libraryRecord(library, files, {}, events));
    QSignalSpy applied(&rig->model->loadPipeline(), &Page3LoadPipeline::loadApplied);
    rig->model->loadPipeline().setSelectedLibraryURL(library);
    if (!reached(applied, 1)) {
        std::fprintf(stderr, "the library did not load\n");
        return 1;
    }
    drainEvents();
    rig->preferences.setPage3DestinationMode(DestinationPanelMode::transfer);
    rig->model->displayList().rebuildDisplaySnapshot([](Page3DisplaySnapshot &s) {
        s.showVolumeGrouping = true;
        s.showEventGrouping = true;
    });
    QDir().mkpath(rig->backup + QStringLiteral("/Out"));
    await(rig->model->assignment().addTransferDestination(rig->backup + QStringLiteral("/Out")));
    const QUuid destination = rig->model->destinationFolders().destinations().first().id;
    std::printf("display rows: %lld\n", qlonglong(rig->model->displayList().displaySnapshot().displayItems.size()));

    {
        QElapsedTimer split;
        split.start();
        const QSet<QUuid> assigned = rig->model->assignment().assignedIdsForCurrentMode();
        // The anchor: every row built before the list is shown.
        const Page3DisplaySnapshot &snapshot = rig->model->displayList().displaySnapshot();
        const FileRowSources sources = fileRowSourcesOf(*rig->model, assigned);
        QList<MediaRow> full;
        full.reserve(snapshot.displayItems.size());
        for (const Page3MediaDisplayItem &item : snapshot.displayItems) {
            if (const auto *file = std::get_if<Page3MediaDisplayItem::File>(&item.row))
                full.append({file->id, buildFileRow(*file->file, file->indent, sources)});
            else
                full.append({item.id(), buildHeaderRow(item, snapshot)});
        }
        std::printf("split: every row built at once %.2f ms (%lld rows); ", split.nsecsElapsed() / 1e6,
                    qlonglong(full.size()));
        split.restart();
        Page3MediaListModel bare;
        bare.setSnapshot(rig->model->displayList().displaySnapshot());
        std::printf("the snapshot's items applied to an empty model, rows built when read %.2f ms\n",
                    split.nsecsElapsed() / 1e6);
    }
    QStringList names, videoNames;
    for (const FCPMediaFile &file : files) {
        names.append(file.name);
        if (file.mediaType == MediaKind::video)
            videoNames.append(file.name);
    }
    QImage target(480, 700, QImage::Format_ARGB32_Premultiplied);

    QList<double> oursFirst, plainFirst, oursChange, plainChange, oursFilter, plainFilter;
    qsizetype changedSignals = 0;
    qsizetype resets = 0;
    for (int round = 0; round < kRounds; ++round) {
        {
            QElapsedTimer timer;
            timer.start();
            MediaListView view(*rig->model, rig->model->services().preferences, [] () -> Page3DropActions & { std::abort(); });
            view.resize(480, 700);
            view.show();
            view.doItemsLayout();
            paint(view.viewport(), target);
            oursFirst.append(timer.nsecsElapsed() / 1e6);

            QSignalSpy changed(&view.rows(), &QAbstractItemModel::dataChanged);
            QSignalSpy reset(&view.rows(), &QAbstractItemModel::modelReset);
            // A row on screen: its repaint is what the user waits for.
            const QUuid id = view.rows().index(3 + round).data(Page3MediaListModel::FileIdRole).toUuid();
            timer.restart();
            await(rig->model->assignment().assignFiles({id}, destination));
            paint(view.viewport(), target);
            oursChange.append(timer.nsecsElapsed() / 1e6);
            changedSignals = changed.size();
            resets = reset.size();
            await(rig->model->assignment().unassignFiles({id}));

            // A kind filter and back, with the list on screen: the page
            // model's new rows, the list's changes and the repaint.
            timer.restart();
            rig->model->displayList().setMediaTypeFilter(Page3MediaTypeFilter::video);
            paint(view.viewport(), target);
            oursFilter.append(timer.nsecsElapsed() / 1e6);
            timer.restart();
            rig->model->displayList().setMediaTypeFilter(Page3MediaTypeFilter::all);
            paint(view.viewport(), target);
            oursFilter.append(timer.nsecsElapsed() / 1e6);
        }
        {
            QElapsedTimer timer;
            timer.start();
            QStringListModel list;
            QListView view;
            // Uniform rows, as a competent plain list would set them up.
            view.setUniformItemSizes(true);
            view.setModel(&list);
            view.resize(480, 700);
            view.show();
            list.setStringList(names);
            view.doItemsLayout();
            paint(view.viewport(), target);
            plainFirst.append(timer.nsecsElapsed() / 1e6);
            timer.restart();
            list.setData(list.index(3 + round), names.at(3 + round) + QStringLiteral(" "));
            paint(view.viewport(), target);
            plainChange.append(timer.nsecsElapsed() / 1e6);
            timer.restart();
            list.setStringList(videoNames);
            paint(view.viewport(), target);
            plainFilter.append(timer.nsecsElapsed() / 1e6);
            timer.restart();
            list.setStringList(names);
            paint(view.viewport(), target);
            plainFilter.append(timer.nsecsElapsed() / 1e6);
        }
    }
    std::printf("100,000 files, first paint: ours %.2f ms, plain %.2f ms, ratio %.2f (%d rounds)\n", median(oursFirst),
                median(plainFirst), median(oursFirst) / median(plainFirst), kRounds);
    std::printf("one assignment republished: ours %.2f ms, plain setData %.2f ms, ratio %.2f; dataChanged %lld, "
                "resets %lld\n",
                median(oursChange), median(plainChange), median(oursChange) / median(plainChange),
                qlonglong(changedSignals), qlonglong(resets));

    std::printf("kind filter and back with the list shown: ours %.2f ms (max %.2f), plain setStringList %.2f ms, "
                "ratio %.2f\n",
                median(oursFilter), *std::max_element(oursFilter.cbegin(), oursFilter.cend()), median(plainFilter),
                median(oursFilter) / median(plainFilter));

    // ---- a card of 20,000 files under live statuses ----
    QList<QUuid> cardIds;
    for (int i = 0; i < 20000; ++i)
        cardIds.append(files.at(i).id);
    await(rig->model->assignment().assignFiles(cardIds, destination));
    AssignedFilesModel card(*rig->model, destination);
    QListView cardView;
    cardView.setModel(&card);
    cardView.resize(480, 400);
    QObject::connect(&rig->model->transferActivity().activityState(), &TransferActivityState::fileStatusUpdatesChanged, &card,
                     &AssignedFilesModel::applyStatusUpdates);
    QStringListModel plainCard(names.mid(0, 20000));
    QListView plainView;
    plainView.setUniformItemSizes(true);
    plainView.setModel(&plainCard);
    plainView.resize(480, 400);
    QList<double> oursUpdate, plainUpdate;
    qsizetype rowsRepainted = 0;
    QHash<QUuid, TransferFileStatus> updates;
    for (int update = 0; update < 10; ++update) {
        for (int i = update * 1000; i < (update + 1) * 1000; ++i)
            updates.insert(cardIds.at(i), TransferFileStatus::completed());
        QSignalSpy changed(&card, &QAbstractItemModel::dataChanged);
        QElapsedTimer timer;
        timer.start();
        rig->model->transferActivity().activityState().setFileStatusUpdates(updates);
        paint(cardView.viewport(), target);
        oursUpdate.append(timer.nsecsElapsed() / 1e6);
        rowsRepainted += changed.size();
        timer.restart();
        for (int i = update * 1000; i < (update + 1) * 1000; ++i)
            emit plainCard.dataChanged(plainCard.index(i), plainCard.index(i));
        paint(plainView.viewport(), target);
        plainUpdate.append(timer.nsecsElapsed() / 1e6);
    }
    std::printf("card of 20,000, update of 1,000 statuses: ours %.3f ms (max %.3f), plain %.3f ms, ratio %.2f; "
                "rows changed %lld of 10,000 updated\n",
                median(oursUpdate), *std::max_element(oursUpdate.cbegin(), oursUpdate.cend()), median(plainUpdate),
                median(oursUpdate) / median(plainUpdate), qlonglong(rowsRepainted));
    std::printf("load average after: %s\n", qPrintable(loadAverage()));
    rig.reset();
    return 0;
}
