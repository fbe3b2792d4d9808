#include "pages/management/Page3MediaListModel.h"

#include "pages/management/Page3ViewModel.h"

namespace rc {

Page3MediaListModel::Page3MediaListModel(Page3ViewModel &model, QObject *parent)
    : QAbstractListModel(parent), m_model(&model), m_rows(model.displaySnapshot().displayItems)
{
    connect(&model, &Page3ViewModel::displaySnapshotChanged, this, &Page3MediaListModel::reset);
    connect(&model, &Page3ViewModel::displayRowsToggled, this, &Page3MediaListModel::applyToggle);
}

int Page3MediaListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant Page3MediaListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Page3MediaDisplayItem &item = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        if (const auto *v = std::get_if<Page3MediaDisplayItem::VolumeHeader>(&item.row))
            return v->volumeName;
        if (const auto *e = std::get_if<Page3MediaDisplayItem::EventHeader>(&item.row))
            return e->eventName;
        return std::get<Page3MediaDisplayItem::File>(item.row).file->name;
    case IdRole:
        return item.id();
    case KindRole:
        return int(item.row.index());
    case IndentRole:
        if (const auto *f = std::get_if<Page3MediaDisplayItem::File>(&item.row))
            return f->indent;
        return 0.0;
    default:
        return {};
    }
}

QHash<int, QByteArray> Page3MediaListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(IdRole, "rowId");
    names.insert(KindRole, "kind");
    names.insert(IndentRole, "indent");
    return names;
}

void Page3MediaListModel::reset()
{
    beginResetModel();
    m_rows = m_model ? m_model->displaySnapshot().displayItems : QList<Page3MediaDisplayItem>();
    endResetModel();
}

// A toggle takes rows away (collapse) or brings them back (expand), never
// both, and keeps every other row in its order: the shorter list is the
// longer one less some runs of rows, found by walking both once.
void Page3MediaListModel::applyToggle()
{
    if (!m_model)
        return;
    const QList<Page3MediaDisplayItem> next = m_model->displaySnapshot().displayItems;
    const bool collapsing = next.size() < m_rows.size();
    const QList<Page3MediaDisplayItem> &longer = collapsing ? m_rows : next;
    const QList<Page3MediaDisplayItem> &shorter = collapsing ? next : m_rows;
    // Runs of rows of `longer` missing from `shorter`, as (first, count).
    QList<std::pair<int, int>> runs;
    qsizetype j = 0;
    for (qsizetype i = 0; i < longer.size();) {
        if (j < shorter.size() && longer.at(i).id() == shorter.at(j).id()) {
            ++i;
            ++j;
            continue;
        }
        const qsizetype start = i;
        const QString resume = j < shorter.size() ? shorter.at(j).id() : QString();
        while (i < longer.size() && (resume.isNull() || longer.at(i).id() != resume))
            ++i;
        runs.append({int(start), int(i - start)});
    }
    if (j != shorter.size()) { // not a plain toggle after all
        reset();
        return;
    }
    if (collapsing) {
        // From the end, so that the earlier positions stay valid.
        for (auto run = runs.crbegin(); run != runs.crend(); ++run) {
            beginRemoveRows({}, run->first, run->first + run->second - 1);
            m_rows.remove(run->first, run->second);
            endRemoveRows();
        }
    } else {
        // From the start: the positions are those of the final list.
        for (const auto &[first, count] : std::as_const(runs)) {
            beginInsertRows({}, first, first + count - 1);
            m_rows.insert(first, count, next.at(first));
            for (int k = 1; k < count; ++k)
                m_rows[first + k] = next.at(first + k);
            endInsertRows();
        }
    }
}

} // namespace rc
