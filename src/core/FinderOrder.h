#pragma once

#include <QCollatorSortKey>

#include <QString>

namespace rc {

// The order in which the Finder lists names ("localized standard"
// comparison): case-insensitive, digits inside a name compared by their
// value, so "Project 9" comes before "Project 10". Safe from any thread.
int finderCompare(const QString &a, const QString &b);
// The same order as a precomputed key, for sorting many names: keys compare
// (QCollatorSortKey::compare) exactly as finderCompare compares the names.
QCollatorSortKey finderSortKey(const QString &name);

inline bool finderLess(const QString &a, const QString &b)
{
    return finderCompare(a, b) < 0;
}

// The platform's localized case-insensitive comparison: the same collation
// without the numeric order of digits ("Project 10" before "Project 9").
int localizedCaseInsensitiveCompare(const QString &a, const QString &b);

} // namespace rc
