#include "ui/KeyedListUpdate.h"

namespace rc {

namespace {

// A model announces its own row changes: its begin and end calls are
// protected. Named through this class they can be taken as members of
// QAbstractItemModel and called on any model, which is what running a plan
// from outside the model needs; no object of it is ever made.
struct ModelRowCalls : QAbstractItemModel {
    using QAbstractItemModel::beginInsertRows;
    using QAbstractItemModel::beginMoveRows;
    using QAbstractItemModel::beginRemoveRows;
    using QAbstractItemModel::beginResetModel;
    using QAbstractItemModel::changePersistentIndexList;
    using QAbstractItemModel::endInsertRows;
    using QAbstractItemModel::endMoveRows;
    using QAbstractItemModel::endRemoveRows;
    using QAbstractItemModel::endResetModel;
    using QAbstractItemModel::persistentIndexList;
};

void reorder(QAbstractItemModel &model, const QModelIndex &parent, const KeyedListPlan &plan,
             const std::function<void(const KeyedListStep &)> &apply, const KeyedListStep &step)
{
    const QList<QPersistentModelIndex> parents =
        parent.isValid() ? QList<QPersistentModelIndex>{parent} : QList<QPersistentModelIndex>{};
    emit model.layoutAboutToBeChanged(parents, QAbstractItemModel::VerticalSortHint);
    QList<qsizetype> placeOf(plan.order().size());
    for (qsizetype place = 0; place < plan.order().size(); ++place)
        placeOf[plan.order().at(place)] = place;
    QModelIndexList before;
    for (const QModelIndex &index : (model.*&ModelRowCalls::persistentIndexList)())
        if (index.parent() == parent)
            before.append(index);
    apply(step);
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &index : std::as_const(before))
        after.append(model.index(int(placeOf.at(index.row())), index.column(), parent));
    (model.*&ModelRowCalls::changePersistentIndexList)(before, after);
    emit model.layoutChanged(parents, QAbstractItemModel::VerticalSortHint);
}

} // namespace

void runKeyedListPlan(QAbstractItemModel &model, const QModelIndex &parent, const KeyedListPlan &plan,
                      const std::function<void(const KeyedListStep &)> &apply)
{
    if (plan.replacesAll() && !parent.isValid()) {
        (model.*&ModelRowCalls::beginResetModel)();
        for (const KeyedListStep &step : plan.steps())
            apply(step);
        (model.*&ModelRowCalls::endResetModel)();
        return;
    }
    for (const KeyedListStep &step : plan.steps()) {
        const int first = int(step.first);
        const int last = int(step.first + step.count - 1);
        switch (step.kind) {
        case KeyedListStep::Kind::move: {
            [[maybe_unused]] const bool moves =
                (model.*&ModelRowCalls::beginMoveRows)(parent, first, last, parent, int(step.to));
            Q_ASSERT(moves);
            apply(step);
            (model.*&ModelRowCalls::endMoveRows)();
            break;
        }
        case KeyedListStep::Kind::reorder:
            reorder(model, parent, plan, apply, step);
            break;
        case KeyedListStep::Kind::remove:
            (model.*&ModelRowCalls::beginRemoveRows)(parent, first, last);
            apply(step);
            (model.*&ModelRowCalls::endRemoveRows)();
            break;
        case KeyedListStep::Kind::insert:
            (model.*&ModelRowCalls::beginInsertRows)(parent, first, last);
            apply(step);
            (model.*&ModelRowCalls::endInsertRows)();
            break;
        }
    }
}

} // namespace rc
