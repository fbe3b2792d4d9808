#include "pages/libraries/MediaFileSort.h"

#include "appservices/AppPreferences.h"
#include "core/FinderOrder.h"
#include "core/ParallelMap.h"

#include <QCollatorSortKey>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rc {
namespace {

// One file's keys, computed once: comparing ranks of collator keys instead
// of calling the collator per comparison is what keeps 100,000 names within
// a frame or two (the collator's compare costs about as much as building a
// key, and a sort compares each name some 17 times).
struct SortRow {
    qsizetype index = 0;
    int kind = 0;
    int name = 0;      // the name's rank
    qint64 dateMs = 0; // the distant past for no date
};

qint64 dateKey(const std::optional<QDateTime> &date)
{
    return date ? date->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

QList<FCPMediaFile> sortedSubset(const QList<FCPMediaFile> &files, const std::vector<qsizetype> &subset,
                                 LibrarySortField field, LibrarySortDirection direction, MediaSortKeyCache *cache)
{
    MediaSortKeyCache local;
    const std::vector<int> ranks = (cache ? cache : &local)->ranksFor(files, subset);
    const bool ascending = direction == LibrarySortDirection::ascending;
    std::vector<SortRow> rows;
    rows.reserve(subset.size());
    for (size_t i = 0; i < subset.size(); ++i) {
        const FCPMediaFile &file = files.at(subset[i]);
        qint64 date = 0;
        if (field == LibrarySortField::creationDate)
            date = dateKey(file.creationDate);
        else if (field == LibrarySortField::modificationDate)
            date = dateKey(file.modificationDate);
        rows.push_back(SortRow{subset[i], int(file.mediaType), ranks[i], date});
    }
    const bool byName = field == LibrarySortField::name;
    std::stable_sort(rows.begin(), rows.end(), [&](const SortRow &a, const SortRow &b) {
        if (a.kind != b.kind)
            return a.kind < b.kind;
        if (byName)
            return ascending ? a.name < b.name : a.name > b.name;
        if (a.dateMs != b.dateMs)
            return ascending ? a.dateMs < b.dateMs : a.dateMs > b.dateMs;
        return a.name < b.name;
    });
    return parallelCopied<FCPMediaFile>(qsizetype(rows.size()), [&](qsizetype i) -> const FCPMediaFile & {
        return files.at(rows[size_t(i)].index);
    });
}

} // namespace

std::vector<int> MediaSortKeyCache::ranksFor(const QList<FCPMediaFile> &files, const std::vector<qsizetype> &subset)
{
    if (m_slots.size() > kLimit) {
        m_slots.clear();
        m_keys.clear();
        m_ranks.clear();
        m_order.clear();
    }
    const qsizetype count = qsizetype(subset.size());
    const auto nameAt = [&](qsizetype i) -> const QString & { return files.at(subset[size_t(i)]).name; };

    // ASCII names are keyed in parallel chunks, each chunk's keys in one
    // buffer of its own; the known other names are looked up there too
    // (the table is only read there).
    constexpr qsizetype kUnknown = -1, kAscii = -2;
    const FinderAsciiKeys &ascii = FinderAsciiKeys::forFinderOrder();
    constexpr qsizetype kChunk = 4096;
    const qsizetype chunks = (count + kChunk - 1) / kChunk;
    std::vector<std::string> chunkKeys(static_cast<size_t>(chunks));
    std::vector<qsizetype> keyEnds(subset.size()); // within its chunk's keys
    std::vector<qsizetype> nameSlots(subset.size(), kUnknown);
    parallelFor(chunks, [&](qsizetype chunk) {
        const qsizetype end = std::min(count, (chunk + 1) * kChunk);
        std::string &keys = chunkKeys[size_t(chunk)];
        keys.reserve(size_t(end - chunk * kChunk) * 24);
        for (qsizetype i = chunk * kChunk; i < end; ++i) {
            const QString &name = nameAt(i);
            if (ascii.append(name, keys)) {
                nameSlots[size_t(i)] = kAscii;
                keyEnds[size_t(i)] = qsizetype(keys.size());
                continue;
            }
            const auto found = std::as_const(m_slots).constFind(name);
            if (found != m_slots.cend())
                nameSlots[size_t(i)] = found.value();
        }
    });
    size_t keyBytes = 0;
    for (const std::string &keys : chunkKeys)
        keyBytes += keys.size();
    std::string asciiKeys;
    asciiKeys.reserve(keyBytes);
    std::vector<qsizetype> keyStarts(subset.size()), keySizes(subset.size());
    std::vector<qsizetype> asciiItems, collatedItems;
    asciiItems.reserve(subset.size());
    QStringList missing;
    for (qsizetype chunk = 0; chunk < chunks; ++chunk) {
        const qsizetype base = qsizetype(asciiKeys.size());
        asciiKeys += chunkKeys[size_t(chunk)];
        std::string().swap(chunkKeys[size_t(chunk)]);
        qsizetype from = 0;
        const qsizetype end = std::min(count, (chunk + 1) * kChunk);
        for (qsizetype i = chunk * kChunk; i < end; ++i) {
            qsizetype &slot = nameSlots[size_t(i)];
            if (slot == kAscii) {
                const qsizetype to = keyEnds[size_t(i)];
                keyStarts[size_t(i)] = base + from;
                keySizes[size_t(i)] = to - from;
                from = to;
                asciiItems.push_back(i);
                continue;
            }
            collatedItems.push_back(i);
            if (slot != kUnknown)
                continue;
            const QString &name = nameAt(i);
            auto found = m_slots.constFind(name);
            if (found == m_slots.cend()) {
                found = m_slots.insert(name, qsizetype(m_keys.size()) + missing.size());
                missing.append(name);
            }
            slot = found.value();
        }
    }
    if (!missing.isEmpty())
        rankNewNames(missing);

    const std::string_view keys(asciiKeys);
    const auto compare = [&](qsizetype a, qsizetype b) {
        const qsizetype x = nameSlots[size_t(a)], y = nameSlots[size_t(b)];
        if (x == kAscii && y == kAscii)
            return FinderAsciiKeys::compare(keys.substr(size_t(keyStarts[size_t(a)]), size_t(keySizes[size_t(a)])),
                                            keys.substr(size_t(keyStarts[size_t(b)]), size_t(keySizes[size_t(b)])));
        if (x != kAscii && y != kAscii) {
            const int rx = m_ranks[size_t(x)], ry = m_ranks[size_t(y)];
            return rx < ry ? -1 : rx > ry ? 1 : 0;
        }
        // The two kinds of key do not compare with each other; the names do.
        return finderCompare(nameAt(a), nameAt(b));
    };
    const auto less = [&](qsizetype a, qsizetype b) { return compare(a, b) < 0; };
    // Each kind sorted by its own keys, then merged: the collator compares
    // names only where the kinds meet.
    parallelStableSort(asciiItems, less);
    parallelStableSort(collatedItems, less);
    std::vector<qsizetype> order;
    order.reserve(subset.size());
    std::merge(asciiItems.begin(), asciiItems.end(), collatedItems.begin(), collatedItems.end(),
               std::back_inserter(order), less);
    std::vector<int> ranks(subset.size(), 0);
    int rank = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && compare(order[i - 1], order[i]) != 0)
            ++rank;
        ranks[size_t(order[i])] = rank;
    }
    return ranks;
}

void MediaSortKeyCache::rankNewNames(const QStringList &names)
{
    // Collating is most of a first sort's work; large batches collate in
    // chunks on the pool as well (the caller takes part, so this never
    // waits on a busy pool).
    std::vector<std::optional<QCollatorSortKey>> made(static_cast<size_t>(names.size()));
    constexpr qsizetype kChunk = 4096;
    const qsizetype chunks = (names.size() + kChunk - 1) / kChunk;
    parallelFor(chunks, [&](qsizetype chunk) {
        const qsizetype end = std::min(names.size(), (chunk + 1) * kChunk);
        for (qsizetype i = chunk * kChunk; i < end; ++i)
            made[size_t(i)] = finderSortKey(names.at(i));
    });
    const size_t known = m_keys.size();
    m_keys.reserve(known + made.size());
    for (std::optional<QCollatorSortKey> &key : made)
        m_keys.push_back(std::move(*key));

    // The new slots sorted among themselves, then merged into the known
    // order: a record with a few new names costs a pass, not a full sort.
    const auto less = [this](qsizetype a, qsizetype b) {
        return m_keys[size_t(a)].compare(m_keys[size_t(b)]) < 0;
    };
    std::vector<qsizetype> added(made.size());
    for (size_t i = 0; i < added.size(); ++i)
        added[i] = qsizetype(known + i);
    parallelStableSort(added, less);
    std::vector<qsizetype> order;
    order.reserve(m_keys.size());
    std::merge(m_order.begin(), m_order.end(), added.begin(), added.end(), std::back_inserter(order), less);
    m_order = std::move(order);

    m_ranks.assign(m_keys.size(), 0);
    int rank = 0;
    for (size_t i = 0; i < m_order.size(); ++i) {
        if (i > 0 && m_keys[size_t(m_order[i - 1])].compare(m_keys[size_t(m_order[i])]) != 0)
            ++rank;
        m_ranks[size_t(m_order[i])] = rank;
    }
}

QList<FCPMediaFile> sortMediaFiles(QList<FCPMediaFile> files, LibrarySortField field,
                                   LibrarySortDirection direction, MediaSortKeyCache *cache)
{
    if (files.size() < 2)
        return files;
    std::vector<qsizetype> all(static_cast<size_t>(files.size()));
    for (qsizetype i = 0; i < files.size(); ++i)
        all[size_t(i)] = i;
    return sortedSubset(files, all, field, direction, cache);
}

QList<FCPMediaFile> sortMediaFiles(QList<FCPMediaFile> files, const AppPreferences &preferences,
                                   MediaSortKeyCache *keys)
{
    return sortMediaFiles(std::move(files), preferences.mediaFileSortField(), preferences.mediaFileSortDirection(),
                          keys);
}

QList<FCPMediaFile> sortMediaFiles(const QList<FCPMediaFile> &files,
                                   const std::function<bool(const FCPMediaFile &)> &keep,
                                   const AppPreferences &preferences, MediaSortKeyCache *keys)
{
    std::vector<qsizetype> kept;
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (keep(files.at(i)))
            kept.push_back(i);
    }
    return sortedSubset(files, kept, preferences.mediaFileSortField(), preferences.mediaFileSortDirection(), keys);
}

} // namespace rc
