#pragma once

#include <QList>

namespace rc {

// The list cut into consecutive chunks of `size` elements, the last holding
// the rest; an empty list gives no chunk. A size below 1 is a caller error
// and gives no chunk rather than looping forever.
template<typename T>
QList<QList<T>> chunked(const QList<T> &list, qsizetype size)
{
    QList<QList<T>> chunks;
    if (size < 1)
        return chunks;
    chunks.reserve((list.size() + size - 1) / size);
    for (qsizetype start = 0; start < list.size(); start += size)
        chunks.append(list.mid(start, size));
    return chunks;
}

} // namespace rc
