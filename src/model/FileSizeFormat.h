#pragma once

#include <QLocale>
#include <QString>

namespace rc {

// The size text of a byte count, as the Finder writes it: decimal units
// (1 KB = 1000 bytes), "bytes" below 1000, KB without decimals, MB with one,
// GB and above with two (trailing zeros dropped), numbers in the user's
// locale; then "바이트" becomes "Byte" and one blank goes between the first
// digit that is directly followed by a Latin letter.
QString formatFileSize(qint64 bytes, const QLocale &locale = QLocale());

// The largest unit a size text may use.
enum class ByteUnit { bytes, KB, MB, GB, TB, PB, EB };

// The same text with no unit above `largestUnit`: a count past it stays in
// that unit (5,000 GB rather than 5 TB), with that unit's decimals.
QString formatFileSize(qint64 bytes, ByteUnit largestUnit, const QLocale &locale = QLocale());

// What a size text says where its record has no size to show: each kind of
// record keeps its own text for the small counts.
enum class NoSizeText {
    emptyBelowOne,    // nothing below 1 byte: analysis results, matches, link rows
    unknownBelowOne,  // "?" below 1 byte: a missing reference's record
    unknownBelowZero, // "?" for an unmeasured size (below 0); 0 is the formatter's
    dashBelowOne,     // "-" below 1 byte: a rescanned folder tree's file
    zeroKBAtZero,     // "0 KB" for 0: the library analysis's records and figures
};

// The one size text of the program: formatFileSize's text, or the record's
// own text where it has no size to show.
QString formatFileSize(qint64 bytes, NoSizeText noSize, const QLocale &locale = QLocale());

// The user's locale, copied once on each thread: for workers that write
// thousands of size texts (each QLocale() takes a process-wide lock).
const QLocale &threadLocale();

// The size a list shows for a file whose record holds `stored`: its byte
// count in the user's locale when it is known (above 0), so that a list
// follows the locale its window's panels use whatever locale wrote the
// record; else the stored text ("?", "-", or none). A stored text that is
// empty for a size of 0 reads as the formatter's.
QString shownFileSize(qint64 bytes, const QString &stored, const QLocale &locale = QLocale());

// The two adjustments alone, applied to a formatter's text: "바이트" becomes
// "Byte", then one blank at the first digit directly followed by a Latin letter.
QString adjustedByteCountText(QString text);

} // namespace rc
