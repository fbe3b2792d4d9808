#include "pages/libraries/MediaFileSort.h"

#include "appservices/AppPreferences.h"
#include "core/FinderOrder.h"
#include "core/ParallelMap.h"

#include <QCollatorSortKey>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace rc {
namespace {

// One file's keys, computed once: comparing collator keys instead of calling
// the collator per comparison is what keeps 100,000 names within a frame or
// two (the collator's compare costs about as much as building a key, and a
// sort compares each name some 17 times).
struct SortRow {
    qsizetype index = 0;
    int kind = 0;
    qint64 dateMs = 0; // the distant past for no date
    std::optional<QCollatorSortKey> name; // always set; QCollatorSortKey has no empty form
};

qint64 dateKey(const std::optional<QDateTime> &date)
{
    return date ? date->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

} // namespace

QList<FCPMediaFile> sortMediaFiles(QList<FCPMediaFile> files, LibrarySortField field,
                                   LibrarySortDirection direction)
{
    if (files.size() < 2)
        return files;
    const bool ascending = direction == LibrarySortDirection::ascending;
    std::vector<SortRow> rows(size_t(files.size()));
    const auto makeRow = [&](qsizetype i) {
        const FCPMediaFile &file = files.at(i);
        qint64 date = 0;
        if (field == LibrarySortField::creationDate)
            date = dateKey(file.creationDate);
        else if (field == LibrarySortField::modificationDate)
            date = dateKey(file.modificationDate);
        rows[size_t(i)] = SortRow{i, int(file.mediaType), date, finderSortKey(file.name)};
    };
    // Building the keys is most of the work; large lists build them in
    // chunks on the pool as well (the caller takes part, so this never waits
    // on a busy pool).
    constexpr qsizetype kChunk = 4096;
    const qsizetype chunks = (files.size() + kChunk - 1) / kChunk;
    parallelFor(chunks, [&](qsizetype chunk) {
        const qsizetype end = std::min(files.size(), (chunk + 1) * kChunk);
        for (qsizetype i = chunk * kChunk; i < end; ++i)
            makeRow(i);
    });
    const bool byName = field == LibrarySortField::name;
    std::stable_sort(rows.begin(), rows.end(), [&](const SortRow &a, const SortRow &b) {
        if (a.kind != b.kind)
            return a.kind < b.kind;
        if (byName) {
            const int order = a.name->compare(*b.name);
            return ascending ? order < 0 : order > 0;
        }
        if (a.dateMs != b.dateMs)
            return ascending ? a.dateMs < b.dateMs : a.dateMs > b.dateMs;
        return a.name->compare(*b.name) < 0;
    });
    QList<FCPMediaFile> sorted;
    sorted.reserve(files.size());
    for (const SortRow &row : rows)
        sorted.append(files.at(row.index));
    return sorted;
}

QList<FCPMediaFile> sortMediaFiles(QList<FCPMediaFile> files, const AppPreferences &preferences)
{
    return sortMediaFiles(std::move(files), preferences.mediaFileSortField(), preferences.mediaFileSortDirection());
}

} // namespace rc
