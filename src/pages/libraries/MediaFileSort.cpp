#include "pages/libraries/MediaFileSort.h"

#include "appservices/AppPreferences.h"
#include "core/FinderOrder.h"
#include "core/ParallelMap.h"

#include <QCollatorSortKey>
#include <QSet>
#include <QStringList>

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
    const QCollatorSortKey *name = nullptr;
};

qint64 dateKey(const std::optional<QDateTime> &date)
{
    return date ? date->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

} // namespace

std::vector<const QCollatorSortKey *> MediaSortKeyCache::keysFor(const QList<FCPMediaFile> &files)
{
    if (m_keys.size() > kLimit)
        m_keys.clear();
    QStringList missing;
    QSet<QString> seen;
    for (const FCPMediaFile &file : files) {
        if (!m_keys.contains(file.name) && !seen.contains(file.name)) {
            seen.insert(file.name);
            missing.append(file.name);
        }
    }
    if (!missing.isEmpty()) {
        // Collating is most of a sort's work; large batches collate in
        // chunks on the pool as well (the caller takes part, so this never
        // waits on a busy pool).
        std::vector<std::optional<QCollatorSortKey>> made(static_cast<size_t>(missing.size()));
        constexpr qsizetype kChunk = 4096;
        const qsizetype chunks = (missing.size() + kChunk - 1) / kChunk;
        parallelFor(chunks, [&](qsizetype chunk) {
            const qsizetype end = std::min(missing.size(), (chunk + 1) * kChunk);
            for (qsizetype i = chunk * kChunk; i < end; ++i)
                made[size_t(i)] = finderSortKey(missing.at(i));
        });
        m_keys.reserve(m_keys.size() + missing.size());
        for (qsizetype i = 0; i < missing.size(); ++i)
            m_keys.insert(missing.at(i), *made[size_t(i)]);
    }
    // No insertion from here on: the addresses stay valid.
    std::vector<const QCollatorSortKey *> keys;
    keys.reserve(size_t(files.size()));
    for (const FCPMediaFile &file : files)
        keys.push_back(&*m_keys.constFind(file.name));
    return keys;
}

QList<FCPMediaFile> sortMediaFiles(QList<FCPMediaFile> files, LibrarySortField field,
                                   LibrarySortDirection direction, MediaSortKeyCache *cache)
{
    if (files.size() < 2)
        return files;
    MediaSortKeyCache local;
    const std::vector<const QCollatorSortKey *> keys = (cache ? cache : &local)->keysFor(files);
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
        rows.push_back(SortRow{i, int(file.mediaType), date, keys[size_t(i)]});
    }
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

QList<FCPMediaFile> sortMediaFiles(QList<FCPMediaFile> files, const AppPreferences &preferences,
                                   MediaSortKeyCache *keys)
{
    return sortMediaFiles(std::move(files), preferences.mediaFileSortField(), preferences.mediaFileSortDirection(),
                          keys);
}

} // namespace rc
