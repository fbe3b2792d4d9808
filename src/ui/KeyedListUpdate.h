#pragma once

#include "ui/KeyedListPlan.h"
#include "ui/KeyedRows.h"

#include <QAbstractItemModel>

#include <algorithm>
#include <functional>

namespace rc {

// Runs `plan` on the rows of `model` under `parent`: each move, remove and
// insert inside its begin and end signals, a reorder as one layout change
// that carries the persistent indexes of the kept rows, and `apply` changing
// the model's storage inside each. A plan that replaces everything under no
// parent is one reset. Rows whose key stayed keep their persistent indexes,
// and with them a view's selection, current row and scroll position.
void runKeyedListPlan(QAbstractItemModel &model, const QModelIndex &parent, const KeyedListPlan &plan,
                      const std::function<void(const KeyedListStep &)> &apply);

// Runs `plan` on the storages of `model`'s rows under `parent` (a row's
// parts may be kept apart, each KeyedRows begun with the list it ends with)
// and ends them.
template<typename... Storage>
void runKeyedListPlanOn(QAbstractItemModel &model, const QModelIndex &parent, const KeyedListPlan &plan,
                        Storage &...storage)
{
    if (!plan.steps().isEmpty())
        runKeyedListPlan(model, parent, plan, [&](const KeyedListStep &step) { (storage.apply(step), ...); });
    (storage.endUpdate(), ...);
}

// One dataChanged per run of consecutive rows under `parent` for which
// `changed(row)` holds.
template<typename Changed>
void emitChangedRuns(QAbstractItemModel &model, const QModelIndex &parent, qsizetype rows, Changed changed)
{
    const int lastColumn = std::max(model.columnCount(parent), 1) - 1;
    qsizetype row = 0;
    while (row < rows) {
        if (!changed(row)) {
            ++row;
            continue;
        }
        const qsizetype first = row;
        while (row < rows && changed(row))
            ++row;
        emit model.dataChanged(model.index(int(first), 0, parent), model.index(int(row - 1), lastColumn, parent));
    }
}

inline void emitChangedRuns(QAbstractItemModel &model, const QModelIndex &parent, const QList<bool> &changed)
{
    emitChangedRuns(model, parent, changed.size(), [&changed](qsizetype row) { return changed.at(row); });
}

// Brings `rows`, the storage of `model`'s rows under `parent`, to `next` by
// the rows' keys, and repaints the kept rows for which `same(old, new)` does
// not hold. Returns the plan it ran (replacesAll() tells a reset).
template<typename Row, typename Key, typename Same>
KeyedListPlan updateKeyedRows(QAbstractItemModel &model, const QModelIndex &parent, KeyedRows<Row> &rows,
                              QList<Row> next, Key key, Same same,
                              qsizetype maxMoveRuns = KeyedListPlan::defaultMoveRuns)
{
    const QList<Row> &old = rows.list();
    KeyedListPlan plan = keyedListPlan(old, next, key, key, maxMoveRuns);
    const QList<bool> changed =
        plan.keptRowsWhere([&](qsizetype was, qsizetype now) { return !same(old.at(was), next.at(now)); });
    rows.beginUpdate(std::move(next), plan);
    runKeyedListPlanOn(model, parent, plan, rows);
    emitChangedRuns(model, parent, changed);
    return plan;
}

} // namespace rc
