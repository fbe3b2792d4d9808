#pragma once

#include <QList>

namespace rc {

// How two keyed lists line up: `head` rows at the start and `tail` rows at
// the end carry the same keys in both; what lies between went, came or both.
// A list model applies a new list as one remove and one insert of the
// middles and repaints the kept rows that differ, so that the rows kept, and
// the selection and scroll position on them, stay where they are.
struct KeyedListEnds {
    qsizetype head = 0;
    qsizetype tail = 0;
    qsizetype oldMiddle = 0; // rows of the old list between the ends
    qsizetype newMiddle = 0; // rows of the new list between the ends
};

template<typename Old, typename New, typename OldKey, typename NewKey>
KeyedListEnds keyedListEnds(const QList<Old> &old, const QList<New> &next, OldKey oldKey, NewKey newKey)
{
    const qsizetype oldSize = old.size();
    const qsizetype newSize = next.size();
    KeyedListEnds ends;
    while (ends.head < oldSize && ends.head < newSize && oldKey(old.at(ends.head)) == newKey(next.at(ends.head)))
        ++ends.head;
    while (ends.tail < oldSize - ends.head && ends.tail < newSize - ends.head
           && oldKey(old.at(oldSize - 1 - ends.tail)) == newKey(next.at(newSize - 1 - ends.tail)))
        ++ends.tail;
    ends.oldMiddle = oldSize - ends.head - ends.tail;
    ends.newMiddle = newSize - ends.head - ends.tail;
    return ends;
}

} // namespace rc
