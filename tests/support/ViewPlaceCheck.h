#pragma once

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QApplication>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace rc::test {

// Shows `view` (its model a list taller than its window), makes `chosen`
// the current row, and the only selected one where rows can be selected, in
// the middle of the window, and runs `update`: the same row (by its text) is
// current and alone selected afterwards, the scroll position and the row's
// place on screen are where they were, the model did not reset, and Qt's
// model tester found nothing wrong on the way.
inline void verifyViewKeepsItsPlace(QAbstractItemView &view, const QModelIndex &chosen,
                                    const std::function<void()> &update)
{
    QAbstractItemModel &model = *view.model();
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QString text = chosen.data().toString();
    view.selectionModel()->setCurrentIndex(chosen, QItemSelectionModel::ClearAndSelect);
    view.scrollTo(chosen, QAbstractItemView::PositionAtCenter);
    QApplication::processEvents();
    const int scrolled = view.verticalScrollBar()->value();
    QVERIFY(scrolled > 0);
    const QRect shownAt = view.visualRect(chosen);
    QSignalSpy resets(&model, &QAbstractItemModel::modelAboutToBeReset);

    update();
    QApplication::processEvents();

    QCOMPARE(resets.size(), 0);
    QCOMPARE(view.currentIndex().data().toString(), text);
    QCOMPARE(view.verticalScrollBar()->value(), scrolled);
    QCOMPARE(view.visualRect(view.currentIndex()), shownAt);
    const QModelIndexList selected = view.selectionModel()->selectedIndexes();
    if (!(view.currentIndex().flags() & Qt::ItemIsSelectable)) {
        QCOMPARE(selected.size(), 0); // rows the view cannot select: the selection lives elsewhere
        return;
    }
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().data().toString(), text);
}

} // namespace rc::test
