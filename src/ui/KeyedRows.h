#pragma once

#include "ui/KeyedListPlan.h"

#include <QHash>
#include <QList>

#include <numeric>

namespace rc {

// A list model's rows, kept as a KeyedListPlan's steps need them: while an
// update runs, the rows are the new list's first rows followed by the rest
// of the old ones, so that every step costs its own rows, not the list's
// (a filter that takes every other row of 100,000 is 50,000 removals). A
// row read between two steps is the one in its place then. A kept row reads
// and edits as its new self from the update's start (so that what is made
// of it on the way, a cache slot, lasts); the update announces the change
// with dataChanged once it has run.
template<typename Row>
class KeyedRows
{
public:
    KeyedRows() = default;
    explicit KeyedRows(QList<Row> rows)
        : m_rows(std::move(rows))
    {
    }

    qsizetype size() const { return m_plan ? m_done + m_rows.size() - m_from : m_rows.size(); }
    bool isEmpty() const { return size() == 0; }
    const Row &at(qsizetype row) const { return rowOf(*this, row); }
    const Row &operator[](qsizetype row) const { return at(row); }
    // Changes whenever a row comes, goes or moves: an index of the rows
    // built from them knows when it is stale.
    quint64 placesVersion() const { return m_placesVersion; }
    Row &edit(qsizetype row) { return rowOf(*this, row); }

    // Outside an update only.
    const QList<Row> &list() const
    {
        Q_ASSERT(!m_plan);
        return m_rows;
    }
    // Rows of the same keys in the same places, newer in what they hold.
    void refresh(QList<Row> rows)
    {
        Q_ASSERT(!m_plan && rows.size() == m_rows.size());
        m_rows = std::move(rows);
    }

    // An update from the rows held to `next` by `plan`, which outlives it:
    // each step inside the model's signals for it, then the end (a plan
    // without steps only takes the newer rows).
    void beginUpdate(QList<Row> next, const KeyedListPlan &plan)
    {
        Q_ASSERT(!m_plan && plan.oldSize() == m_rows.size() && plan.newSize() == next.size());
        m_next = std::move(next);
        m_plan = &plan;
        m_done = 0;
        m_from = 0;
        m_stepped = false;
    }
    void apply(const KeyedListStep &step)
    {
        Q_ASSERT(m_plan);
        ++m_placesVersion;
        m_stepped = true;
        switch (step.kind) {
        case KeyedListStep::Kind::move:
            if (m_place.isEmpty()) {
                m_place.resize(m_rows.size());
                std::iota(m_place.begin(), m_place.end(), qsizetype(0));
            }
            moveRows(m_place, step.first, step.count, step.to);
            break;
        case KeyedListStep::Kind::reorder:
            m_place = m_plan->order();
            break;
        case KeyedListStep::Kind::remove:
            // The kept rows up to the step are passed, then its rows.
            m_from += step.first - m_done + step.count;
            m_done = step.first;
            break;
        case KeyedListStep::Kind::insert:
            m_from += step.first - m_done;
            m_done = step.first + step.count;
            break;
        }
    }
    void endUpdate()
    {
        Q_ASSERT(m_plan && m_next.size() == size());
        m_rows = std::move(m_next);
        m_next = QList<Row>();
        m_place = QList<qsizetype>();
        m_plan = nullptr;
        if (m_stepped)
            ++m_placesVersion;
    }

private:
    // The row in `row`'s place, const or not (a const read never detaches
    // a list shared with the one it came from).
    template<typename Self>
    static auto &rowOf(Self &self, qsizetype row)
    {
        if (!self.m_plan)
            return self.m_rows[row];
        if (row < self.m_done)
            return self.m_next[row];
        const qsizetype place = self.m_from + row - self.m_done;
        const qsizetype old = self.m_place.isEmpty() ? place : self.m_place.at(place);
        const qsizetype kept = self.m_plan->newRowOf(old);
        return kept >= 0 ? self.m_next[kept] : self.m_rows[old];
    }

    QList<Row> m_rows; // during an update: the old rows
    QList<Row> m_next;
    QList<qsizetype> m_place; // the old rows in their order so far, when they moved
    const KeyedListPlan *m_plan = nullptr; // while an update runs
    qsizetype m_done = 0; // the new list's rows in place
    qsizetype m_from = 0; // the first place in m_place not passed yet
    bool m_stepped = false;
    quint64 m_placesVersion = 1;
};

// The row of each key of KeyedRows, built again when it is asked after rows
// came, went or moved (also between the steps of an update). With duplicate
// keys it answers the first row.
template<typename Key>
class KeyedRowIndex
{
public:
    template<typename Row, typename KeyOf>
    qsizetype rowOf(const KeyedRows<Row> &rows, const Key &key, KeyOf keyOf) const
    {
        if (m_version != rows.placesVersion()) {
            m_rowOf.clear();
            m_rowOf.reserve(rows.size());
            for (qsizetype row = rows.size() - 1; row >= 0; --row)
                m_rowOf.insert(keyOf(rows.at(row)), row);
            m_version = rows.placesVersion();
        }
        return m_rowOf.value(key, -1);
    }

private:
    mutable QHash<Key, qsizetype> m_rowOf;
    mutable quint64 m_version = 0;
};

} // namespace rc
