#pragma once

#include "ui/KeyedListPlan.h"

#include <QList>

namespace rc {

// A list model's rows, kept as a KeyedListPlan's steps need them: while an
// update runs, the rows are the new list's first rows followed by the rest
// of the old ones, so that every step costs its own rows, not the list's
// (a filter that takes every other row of 100,000 is 50,000 removals). A
// row read between two steps is the one in its place then; a kept row among
// the first ones already reads as its new self, which the update announces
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

    qsizetype size() const { return m_updating ? m_done + m_rows.size() - m_from : m_rows.size(); }
    bool isEmpty() const { return size() == 0; }
    const Row &at(qsizetype row) const
    {
        if (!m_updating)
            return m_rows.at(row);
        return row < m_done ? m_next.at(row) : m_rows.at(m_from + row - m_done);
    }
    const Row &operator[](qsizetype row) const { return at(row); }

    // Outside an update only.
    const QList<Row> &list() const
    {
        Q_ASSERT(!m_updating);
        return m_rows;
    }
    Row &edit(qsizetype row)
    {
        Q_ASSERT(!m_updating);
        return m_rows[row];
    }
    void assign(QList<Row> rows)
    {
        Q_ASSERT(!m_updating);
        m_rows = std::move(rows);
    }

    // An update: the rows it ends with, each step inside the model's
    // signals for it, then the end.
    void beginUpdate(QList<Row> next)
    {
        Q_ASSERT(!m_updating);
        m_next = std::move(next);
        m_updating = true;
        m_done = 0;
        m_from = 0;
    }
    void apply(const KeyedListStep &step, const KeyedListPlan &plan)
    {
        Q_ASSERT(m_updating);
        switch (step.kind) {
        case KeyedListStep::Kind::move:
            moveRows(m_rows, step.first, step.count, step.to);
            break;
        case KeyedListStep::Kind::reorder: {
            QList<Row> reordered;
            reordered.reserve(m_rows.size());
            for (const qsizetype old : plan.order())
                reordered.append(m_rows.at(old));
            m_rows = std::move(reordered);
            break;
        }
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
        Q_ASSERT(m_updating && m_next.size() == size());
        m_rows = std::move(m_next);
        m_next = QList<Row>();
        m_updating = false;
    }

private:
    QList<Row> m_rows; // during an update: the old rows, reordered
    QList<Row> m_next;
    bool m_updating = false;
    qsizetype m_done = 0; // the new list's rows in place
    qsizetype m_from = 0; // the first old row not passed yet
};

} // namespace rc
