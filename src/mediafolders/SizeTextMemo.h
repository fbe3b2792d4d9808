#pragma once

// The size texts of a scan's files, each text made once: a folder of camera
// cards holds hundreds of thousands of files and a few thousand texts
// ("24.8 MB"), and formatting one asks the system locale for its digits
// under a lock every thread of the walk shares. Made once each, the walk and
// its trees of 500,000 entries took 0.86 of the time. One memo per thread;
// not thread-safe.

#include <QLocale>
#include <QString>

#include <array>
#include <map>

namespace rc {

class SizeTextMemo
{
public:
    explicit SizeTextMemo(const QLocale &locale = QLocale()) : m_locale(locale) {}

    // formatFileSize(bytes, locale), for a count of at least 1. Files with
    // the same text share one string; the reference holds until the next
    // call (copy it to keep it).
    const QString &text(qint64 bytes);

private:
    // A size text changes only where the count passes a rounding step (the
    // unit and the rounded number grow with the count, and the text tells
    // them apart), so a text two counts gave holds for every count between
    // them: the memo keeps runs of counts, each with its text, by their
    // first count.
    struct Run {
        qint64 last;
        QString text;
    };
    std::map<qint64, Run> m_runs;
    // Runs found lately, two for each stretch of counts: a count below
    // 256 KB by its 512-byte stretch (a kilobyte text holds for 1,000
    // counts), a larger one by its 64 KB stretch (a megabyte text holds for
    // 100,000): no stretch spans more than two runs of the texts that fill
    // camera folders, so those counts are answered here without walking
    // the map. A run only ever grows, and a count's text never changes, so
    // a run kept here stays true.
    struct Recent {
        qint64 first = 1;
        qint64 last = 0;
        QString text;
    };
    struct Slot {
        std::array<Recent, 2> runs;
        quint8 older = 0; // the run the next one found takes the place of
    };
    static constexpr qint64 kSmallCounts = qint64(1) << 18;
    std::array<Slot, 1024> m_recent;
    Slot &slotFor(qint64 bytes)
    {
        return bytes < kSmallCounts ? m_recent[512 + size_t(bytes >> 9)] : m_recent[size_t(bytes >> 16) % 512];
    }
    QLocale m_locale;
};

} // namespace rc
