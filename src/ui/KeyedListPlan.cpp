#include "ui/KeyedListPlan.h"

#include <algorithm>
#include <numeric>

namespace rc {

namespace {

// The entries of `values` (distinct) that form a longest increasing run of
// them, not necessarily adjacent, from the last: those stay, the others
// move.
QList<qsizetype> longestIncreasing(const QList<qsizetype> &values)
{
    QList<qsizetype> tails; // per length, the entry ending the best run of that length
    QList<qsizetype> before(values.size(), -1);
    for (qsizetype i = 0; i < values.size(); ++i) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), values.at(i),
                                         [&values](qsizetype entry, qsizetype value) { return values.at(entry) < value; });
        if (at != tails.begin())
            before[i] = *(at - 1);
        if (at == tails.end())
            tails.append(i);
        else
            *at = i;
    }
    QList<qsizetype> run;
    for (qsizetype i = tails.isEmpty() ? -1 : tails.last(); i >= 0; i = before.at(i))
        run.append(i);
    return run;
}

} // namespace

KeyedListPlan::KeyedListPlan(QList<qsizetype> newRowOfOld, qsizetype newSize, qsizetype maxMoveRuns)
    : m_newRowOfOld(std::move(newRowOfOld))
    , m_oldRowOfNew(newSize, -1)
{
    for (qsizetype row = 0; row < m_newRowOfOld.size(); ++row) {
        const qsizetype to = m_newRowOfOld.at(row);
        if (to < 0)
            continue;
        Q_ASSERT(to < newSize && m_oldRowOfNew.at(to) < 0);
        m_oldRowOfNew[to] = row;
        ++m_kept;
    }
    m_order.resize(oldSize());
    std::iota(m_order.begin(), m_order.end(), qsizetype(0));
    if (replacesAll()) {
        if (oldSize() > 0)
            m_steps.append({KeyedListStep::Kind::remove, 0, oldSize(), 0});
        if (newSize > 0)
            m_steps.append({KeyedListStep::Kind::insert, 0, newSize, 0});
        return;
    }
    planReorder(maxMoveRuns);
    planEdits();
}

void KeyedListPlan::planReorder(qsizetype maxMoveRuns)
{
    // The kept rows in their old order, by their new rows.
    QList<qsizetype> keptOld;
    QList<qsizetype> newRows;
    keptOld.reserve(m_kept);
    newRows.reserve(m_kept);
    for (qsizetype row = 0; row < oldSize(); ++row)
        if (m_newRowOfOld.at(row) >= 0) {
            keptOld.append(row);
            newRows.append(m_newRowOfOld.at(row));
        }
    if (std::is_sorted(newRows.cbegin(), newRows.cend()))
        return;

    // The rows in their new order among each other: a longest run that is
    // already, then each row once it has moved.
    QList<bool> placed(oldSize(), false);
    for (const qsizetype entry : longestIncreasing(newRows))
        placed[keptOld.at(entry)] = true;
    // The kept old rows by new row.
    QList<qsizetype> byRank;
    byRank.reserve(m_kept);
    for (const qsizetype old : m_oldRowOfNew)
        if (old >= 0)
            byRank.append(old);

    // Each row that moves goes right after the kept row before it in the
    // new order, taken by rank so that row is in place already; the rows
    // after it in the new order that lie right behind it go along.
    QList<qsizetype> order = m_order;
    QList<qsizetype> placeOf = m_order;
    QList<KeyedListStep> moves;
    for (qsizetype rank = 0; rank < byRank.size(); ++rank) {
        const qsizetype row = byRank.at(rank);
        if (placed.at(row))
            continue;
        const qsizetype first = placeOf.at(row);
        qsizetype count = 1;
        while (rank + count < byRank.size() && !placed.at(byRank.at(rank + count))
               && placeOf.at(byRank.at(rank + count)) == first + count)
            ++count;
        for (qsizetype i = 0; i < count; ++i)
            placed[byRank.at(rank + i)] = true;
        const qsizetype to = rank == 0 ? 0 : placeOf.at(byRank.at(rank - 1)) + 1;
        rank += count - 1;
        if (to >= first && to <= first + count)
            continue; // right after the row before it already
        if (moves.size() == maxMoveRuns) {
            // A new order of many rows: one layout change. The kept rows
            // take the places the kept rows had, in their new order.
            qsizetype next = 0;
            for (qsizetype &place : m_order)
                if (m_newRowOfOld.at(place) >= 0)
                    place = byRank.at(next++);
            m_steps.append({KeyedListStep::Kind::reorder, 0, oldSize(), 0});
            return;
        }
        moves.append({KeyedListStep::Kind::move, first, count, to});
        moveRows(order, first, count, to);
        const qsizetype from = std::min(first, to);
        const qsizetype end = std::max(first + count, to);
        for (qsizetype place = from; place < end; ++place)
            placeOf[order.at(place)] = place;
    }
    m_order = std::move(order);
    m_steps = std::move(moves);
}

void KeyedListPlan::planEdits()
{
    // One pass from the top over the reordered old list and the new list:
    // at each place the rows that go are removed before those that come are
    // inserted, so a row replaced by another is one remove and one insert.
    qsizetype done = 0;  // new rows in place
    qsizetype place = 0; // into m_order
    const qsizetype oldCount = oldSize();
    const qsizetype newCount = newSize();
    while (done < newCount || place < oldCount) {
        if (place < oldCount && m_newRowOfOld.at(m_order.at(place)) < 0) {
            qsizetype count = 1;
            while (place + count < oldCount && m_newRowOfOld.at(m_order.at(place + count)) < 0)
                ++count;
            m_steps.append({KeyedListStep::Kind::remove, done, count, 0});
            place += count;
        } else if (done < newCount && m_oldRowOfNew.at(done) < 0) {
            qsizetype count = 1;
            while (done + count < newCount && m_oldRowOfNew.at(done + count) < 0)
                ++count;
            m_steps.append({KeyedListStep::Kind::insert, done, count, 0});
            done += count;
        } else {
            Q_ASSERT(place < oldCount && done < newCount && m_order.at(place) == m_oldRowOfNew.at(done));
            ++place;
            ++done;
        }
    }
}

} // namespace rc
