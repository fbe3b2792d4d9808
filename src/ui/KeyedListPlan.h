#pragma once

#include <QHash>
#include <QList>

#include <algorithm>
#include <type_traits>

namespace rc {

// One step of bringing a list model's rows from one keyed list to another,
// in the rows of the list as it stands when the step runs.
struct KeyedListStep {
    enum class Kind {
        move,    // rows [first, first + count) go before row `to` (counted before the move)
        reorder, // the kept rows take the plan's order() in one layout change
        remove,  // rows [first, first + count) go
        insert,  // the new list's rows [first, first + count) come, at row `first`
    };
    Kind kind = Kind::remove;
    qsizetype first = 0;
    qsizetype count = 0;
    qsizetype to = 0;
    bool operator==(const KeyedListStep &) const = default;
};

// Rows [first, first + count) of `list` put before row `to`, counted before
// the move as beginMoveRows counts it.
template<typename T>
void moveRows(QList<T> &list, qsizetype first, qsizetype count, qsizetype to)
{
    if (to > first)
        std::rotate(list.begin() + first, list.begin() + first + count, list.begin() + to);
    else
        std::rotate(list.begin() + to, list.begin() + first, list.begin() + first + count);
}

// The steps from an old keyed list to a new one such that every row whose
// key is in both keeps its persistent index: first the kept rows are put in
// their new order (the fewest rows moved, the rest stay), then one pass from
// the top removes the rows that go and inserts those that come, in runs.
// Between two passes the list is the new list's first rows followed by the
// rest of the reordered old list, so a step's rows are where the model's
// storage has them (KeyedRows keeps them so).
//
// A new order that takes more than `maxMoveRuns` moves (a new sort of most
// rows) is one reorder step instead: a view lays out and a selection model
// re-anchors once per move, and each move shifts every row between its ends.
//
// When no row is kept the plan replaces the whole content (replacesAll()):
// a remove of every old row and an insert of every new one, which a model
// without a parent row carries out as one reset.
class KeyedListPlan
{
public:
    static constexpr qsizetype defaultMoveRuns = 4;

    // `newRowOfOld`: for each old row its row in the new list, -1 for a row
    // that goes; no two old rows name the same new row.
    KeyedListPlan(QList<qsizetype> newRowOfOld, qsizetype newSize, qsizetype maxMoveRuns = defaultMoveRuns);

    qsizetype oldSize() const { return m_newRowOfOld.size(); }
    qsizetype newSize() const { return m_oldRowOfNew.size(); }
    qsizetype keptCount() const { return m_kept; }
    bool replacesAll() const { return m_kept == 0 && (oldSize() > 0 || newSize() > 0); }
    const QList<KeyedListStep> &steps() const { return m_steps; }
    // The old row kept as `newRow`, -1 for a row that comes.
    qsizetype oldRowOf(qsizetype newRow) const { return m_oldRowOfNew.at(newRow); }
    qsizetype newRowOf(qsizetype oldRow) const { return m_newRowOfOld.at(oldRow); }
    // The old rows in their order once the kept ones are reordered: the
    // rows a reorder step puts at each place.
    const QList<qsizetype> &order() const { return m_order; }
    // For each new row: whether it is a kept row for which
    // `differs(oldRow, newRow)` holds, the rows to repaint.
    template<typename Differs>
    QList<bool> keptRowsWhere(Differs differs) const
    {
        QList<bool> rows(newSize(), false);
        for (qsizetype row = 0; row < newSize(); ++row)
            if (const qsizetype old = m_oldRowOfNew.at(row); old >= 0)
                rows[row] = differs(old, row);
        return rows;
    }

private:
    void planReorder(qsizetype maxMoveRuns);
    void planEdits();

    QList<qsizetype> m_newRowOfOld;
    QList<qsizetype> m_oldRowOfNew;
    QList<qsizetype> m_order;
    QList<KeyedListStep> m_steps;
    qsizetype m_kept = 0;
};

// Pairs the rows of a part of one list with rows of the same keys in a part
// of the other, in order, when the first part's keys all appear in the
// second in that order (a filter narrowed or widened): a walk over both,
// without hashing a key. False, with `paired` partly written, when they do
// not.
template<typename Short, typename Long, typename ShortKey, typename LongKey>
bool pairAsSubsequence(const QList<Short> &shorter, qsizetype shortFrom, qsizetype shortEnd, const QList<Long> &longer,
                       qsizetype longFrom, qsizetype longEnd, ShortKey shortKey, LongKey longKey,
                       QList<qsizetype> &pairedShort)
{
    qsizetype at = longFrom;
    for (qsizetype row = shortFrom; row < shortEnd; ++row) {
        const auto &key = shortKey(shorter.at(row));
        while (at < longEnd && !(longKey(longer.at(at)) == key))
            ++at;
        if (at == longEnd)
            return false;
        pairedShort[row] = at++;
    }
    return true;
}

// The plan from `old` to `next`, rows matched by key. Rows with equal keys
// are paired in their order (the n-th kept old row of a key is the n-th
// kept new row of it), as many as both lists have: the common head and tail
// stay in place, and in between a surplus one goes or comes. Keys compare
// exactly (a name that differs only in case is another key).
template<typename Old, typename New, typename OldKey, typename NewKey>
KeyedListPlan keyedListPlan(const QList<Old> &old, const QList<New> &next, OldKey oldKey, NewKey newKey,
                            qsizetype maxMoveRuns = KeyedListPlan::defaultMoveRuns)
{
    using Key = std::decay_t<std::invoke_result_t<OldKey, const Old &>>;
    const qsizetype oldSize = old.size();
    const qsizetype newSize = next.size();
    QList<qsizetype> newRowOfOld(oldSize, -1);
    // Most updates change a few rows of a long list: the ends that agree
    // are matched without hashing a key.
    qsizetype head = 0;
    while (head < oldSize && head < newSize && oldKey(old.at(head)) == newKey(next.at(head))) {
        newRowOfOld[head] = head;
        ++head;
    }
    qsizetype tail = 0;
    while (tail < oldSize - head && tail < newSize - head
           && oldKey(old.at(oldSize - 1 - tail)) == newKey(next.at(newSize - 1 - tail))) {
        newRowOfOld[oldSize - 1 - tail] = newSize - 1 - tail;
        ++tail;
    }
    const qsizetype oldEnd = oldSize - tail;
    const qsizetype newEnd = newSize - tail;
    if (head == oldEnd || head == newEnd)
        return KeyedListPlan(std::move(newRowOfOld), newSize, maxMoveRuns);

    // Rows only went, or only came, in between.
    if (newEnd - head <= oldEnd - head) {
        QList<qsizetype> oldRowOfNew(newSize, -1);
        if (pairAsSubsequence(next, head, newEnd, old, head, oldEnd, newKey, oldKey, oldRowOfNew)) {
            for (qsizetype row = head; row < newEnd; ++row)
                newRowOfOld[oldRowOfNew.at(row)] = row;
            return KeyedListPlan(std::move(newRowOfOld), newSize, maxMoveRuns);
        }
    } else {
        QList<qsizetype> paired = newRowOfOld;
        if (pairAsSubsequence(old, head, oldEnd, next, head, newEnd, oldKey, newKey, paired))
            return KeyedListPlan(std::move(paired), newSize, maxMoveRuns);
    }

    // The first new row of each key in the middle, and from each new row
    // the next one with its key.
    QHash<Key, qsizetype> firstOf;
    firstOf.reserve(newEnd - head);
    QList<qsizetype> nextSame(newEnd - head, -1);
    for (qsizetype row = newEnd - 1; row >= head; --row) {
        qsizetype &first = firstOf[newKey(next.at(row))];
        nextSame[row - head] = first > 0 ? first - 1 : -1;
        first = row + 1; // 0 is "none yet"
    }
    for (qsizetype row = head; row < oldEnd; ++row) {
        const auto it = firstOf.find(oldKey(old.at(row)));
        if (it == firstOf.end() || *it == 0)
            continue;
        const qsizetype match = *it - 1;
        newRowOfOld[row] = match;
        *it = nextSame[match - head] + 1;
    }
    return KeyedListPlan(std::move(newRowOfOld), newSize, maxMoveRuns);
}

} // namespace rc
