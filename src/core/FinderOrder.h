#pragma once

#include <QCollator>
#include <QCollatorSortKey>
#include <QString>
#include <QStringView>

#include <array>
#include <string>
#include <string_view>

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

// Where each printable ASCII character (0x20 to 0x7E) stands in the
// collator's order, from 1 up; characters it takes as equal (a letter's two
// cases) share a place, and every other character is 0.
std::array<quint8, 128> asciiPlacesInOrder(const QCollator &collator);

// Finder-order keys for names of printable ASCII made without the collator:
// each character is replaced by its place in the collator's order (a
// letter's two cases share one), and each run of digits by a mark for the
// digits, the count of its digits after any leading zeros, and those digits,
// so that comparing two keys byte by byte (a key that is a prefix of the
// other first) orders the names as the collator does, ties included. The
// places are learnt from the collator itself, and then checked against it
// over every name of two characters or digit runs: a collator this cannot
// match (a locale that joins letters, say "ch" or "aa") gives no keys at all.
class FinderAsciiKeys
{
public:
    explicit FinderAsciiKeys(const QCollator &collator);

    // The keys that agree with finderCompare; made at first use.
    static const FinderAsciiKeys &forFinderOrder();

    // Appends the name's key to `out`; false, with `out` as it was, for a
    // name outside printable ASCII, a run of over 120 digits, or when the
    // collator could not be matched.
    bool append(QStringView name, std::string &out) const;

    static int compare(std::string_view a, std::string_view b)
    {
        const int c = a.compare(b);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }

    bool matchesCollator() const { return m_matches; }

private:
    std::array<quint8, 128> m_places{}; // 0: not covered
    quint8 m_digits = 0;
    bool m_matches = false;
};

} // namespace rc
