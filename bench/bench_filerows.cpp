// A list of 100,000 file rows, as page 1's media list can hold.
//
// Paint: each round paints one full viewport (800 x 600, compact rows) with
// the row delegate and, in turn, with a plain QStyledItemDelegate over the
// same model (the anchor: what a list with no delegate of its own costs),
// at a fresh scroll position each time. Rounds alternate; the figures are
// medians and their ratio. The SVG render count must not move while
// scrolling: the symbols come from the pixmap cache.
//
// Navigation: updateItems with 100,000 ids, and one arrow step over lists of
// 1,000 and 100,000 ids (the step must not depend on the length).

#include "ui/FileIcons.h"
#include "BenchFigures.h"
#include "appservices/KeyboardListNavigator.h"
#include "ui/FileListRow.h"
#include "ui/SymbolIcons.h"
#include "ui/UniformRowListView.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QUuid>

#include <algorithm>
#include <cstdio>

using namespace rc;

namespace {

using rc::bench::median;
using rc::bench::loadAverage;

constexpr int kRows = 100000;
constexpr int kRounds = 41;

class FileModel final : public QAbstractListModel
{
public:
    FileModel()
    {
        m_rows.reserve(kRows);
        for (int i = 0; i < kRows; ++i) {
            FileRowData row;
            row.title = QStringLiteral("A001_C%1_230517_R2AB.mov").arg(i, 6, 10, QChar('0'));
            row.filePath = QStringLiteral("/Volumes/Media/Card 3/") + row.title;
            row.mediaType = MediaKind(i % 3);
            row.isUsed = i % 7 == 0;
            row.isSelected = i == 40;
            m_rows.append(row);
        }
    }
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole)
            return m_rows[index.row()].title;
        return {};
    }
    const FileRowData &row(int i) const { return m_rows[i]; }

private:
    QList<FileRowData> m_rows;
};

double paintOnce(UniformRowListView &view, QImage &target, int scrollTo)
{
    view.verticalScrollBar()->setValue(scrollTo);
    QElapsedTimer timer;
    timer.start();
    QPainter painter(&target);
    view.viewport()->render(&painter);
    painter.end();
    return timer.nsecsElapsed() / 1e6;
}

template<typename Id>
double stepMicroseconds(KeyboardListNavigator<Id> &navigator, int steps)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < steps; ++i)
        navigator.selectNext();
    return timer.nsecsElapsed() / 1e3 / steps; // microseconds
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    FileModel model;

    UniformRowListView rowsView;
    rowsView.setModel(&model);
    FileIcons icons;
    auto *delegate = new FileListRowDelegate(&rowsView, icons, [&](const QModelIndex &index) { return model.row(index.row()); });
    rowsView.setItemDelegate(delegate);
    rowsView.resize(800, 600);
    rowsView.show();

    UniformRowListView plainView;
    plainView.setModel(&model);
    plainView.setItemDelegate(new QStyledItemDelegate(&plainView));
    plainView.resize(800, 600);
    plainView.show();
    app.processEvents();

    QImage target(800, 600, QImage::Format_ARGB32_Premultiplied);
    // Warm-up: the symbols' pixmaps and the fonts are made once.
    paintOnce(rowsView, target, 0);
    paintOnce(plainView, target, 0);
    const int rendersBefore = symbols::svgRenderCount();

    QList<double> rows, plain;
    const int maxScroll = rowsView.verticalScrollBar()->maximum();
    for (int round = 0; round < kRounds; ++round) {
        const int at = int(qint64(maxScroll) * round / kRounds);
        if (round % 2 == 0) {
            rows << paintOnce(rowsView, target, at);
            plain << paintOnce(plainView, target, at);
        } else {
            plain << paintOnce(plainView, target, at);
            rows << paintOnce(rowsView, target, at);
        }
    }
    const int rendersWhileScrolling = symbols::svgRenderCount() - rendersBefore;

    QList<QUuid> ids;
    ids.reserve(kRows);
    for (int i = 0; i < kRows; ++i)
        ids << QUuid::createUuid();
    QList<double> update;
    for (int round = 0; round < 11; ++round) {
        KeyboardListNavigator<QUuid> navigator;
        QElapsedTimer timer;
        timer.start();
        navigator.updateItems(ids);
        update << timer.nsecsElapsed() / 1e6;
    }
    KeyboardListNavigator<QUuid> shortList, longList;
    shortList.updateItems(ids.mid(0, 1000));
    longList.updateItems(ids);
    // With a callback, as the page models set one: each step posts it.
    shortList.onImmediateSelect = [](const QUuid &) {};
    longList.onImmediateSelect = [](const QUuid &) {};
    QList<double> shortSteps, longSteps;
    for (int round = 0; round < 11; ++round) {
        shortList.select(std::nullopt);
        longList.select(std::nullopt);
        shortSteps << stepMicroseconds(shortList, 500);
        longSteps << stepMicroseconds(longList, 500);
        app.processEvents();
    }
    app.processEvents(); // the posted immediate calls

    std::printf("load average %s\n", qPrintable(loadAverage()));
    std::printf("viewport paint, %d rows, %d rounds alternating: row delegate %.2f ms, plain delegate %.2f ms, "
                "ratio %.2f\n",
                kRows, kRounds, median(rows), median(plain), median(rows) / median(plain));
    std::printf("SVG renders while scrolling: %d\n", rendersWhileScrolling);
    std::printf("updateItems with %d ids: %.2f ms (median of 11)\n", kRows, median(update));
    std::printf("arrow step: %.3f us over 1,000 ids, %.3f us over 100,000 ids, ratio %.2f\n", median(shortSteps),
                median(longSteps), median(longSteps) / median(shortSteps));
    return 0;
}
