#include "pages/libraries/MediaFileSort.h"

#include "appservices/AppPreferences.h"
#include "core/FinderOrder.h"

#include <QCollatorSortKey>

#include <algorithm>
#include <limits>
#include <vector>

namespace rc {
namespace {

// One file's keys, computed once: comparing collator keys instead of calling
// the collator per comparison is what keeps 100,000 names within a frame or
// two (the collator's compare costs about as much as building a key, and a
// sort compares each name some 17 times).
struct SortRow {
    qsizetype index;
    int kind;
    qint64 dateMs; // the distant past for no date
    QCollatorSortKey name;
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
    std::vector<SortRow> rows;
    rows.reserve(size_t(files.size()));
    for (qsizetype i = 0; i < files.size(); ++i) {
        const FCPMediaFile &file = files.at(i);
        qint64 date = 0;
        if (field == LibrarySortField::creationDate)
            date = dateKey(file.creationDate);
        else if (field == LibrarySortField::modificationDate)
            date = dateKey(file.modificationDate);
        rows.push_back(SortRow{i, int(file.mediaType), date, finderSortKey(file.name)});
    }
    const bool byName = field == LibrarySortField::name;
    std::stable_sort(rows.begin(), rows.end(), [&](const SortRow &a, const SortRow &b) {
        if (a.kind != b.kind)
            return a.kind < b.kind;
        if (byName) {
            const int order = a.name.compare(b.name);
            return ascending ? order < 0 : order > 0;
        }
        if (a.dateMs != b.dateMs)
            return ascending ? a.dateMs < b.dateMs : a.dateMs > b.dateMs;
        return a.name.compare(b.name) < 0;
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
