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
    if (m_slots.size() > kLimit)
        forget();
    // The known names are looked up in parallel chunks (the table is only
    // read there); the new ones are then given slots in one pass.
    constexpr qsizetype kUnknown = -1;
    const qsizetype count = qsizetype(subset.size());
    std::vector<qsizetype> nameSlots(subset.size(), kUnknown);
    constexpr qsizetype kChunk = 4096;
    parallelFor((count + kChunk - 1) / kChunk, [&](qsizetype chunk) {
        const qsizetype end = std::min(count, (chunk + 1) * kChunk);
        for (qsizetype i = chunk * kChunk; i < end; ++i) {
            const auto found = std::as_const(m_slots).constFind(files.at(subset[size_t(i)]).name);
            if (found != m_slots.cend())
                nameSlots[size_t(i)] = found.value();
        }
    });
    QStringList missing;
    for (qsizetype i = 0; i < count; ++i) {
        if (nameSlots[size_t(i)] != kUnknown)
            continue;
        const QString &name = files.at(subset[size_t(i)]).name;
        auto found = m_slots.constFind(name);
        if (found == m_slots.cend()) {
            found = m_slots.insert(name, qsizetype(m_keys.size()) + missing.size());
            missing.append(name);
        }
        nameSlots[size_t(i)] = found.value();
    }
    if (!missing.isEmpty())
        rankNewNames(missing);
    std::vector<int> ranks;
    ranks.reserve(nameSlots.size());
    for (qsizetype slot : nameSlots)
        ranks.push_back(m_ranks[size_t(slot)]);
    return ranks;
}

void MediaSortKeyCache::forget()
{
    m_slots.clear();
    m_names.clear();
    m_keys.clear();
    m_asciiKeys.clear();
    m_collated.clear();
    m_ranks.clear();
    m_order.clear();
}

int MediaSortKeyCache::compareSlots(qsizetype a, qsizetype b) const
{
    const Key &x = m_keys[size_t(a)];
    const Key &y = m_keys[size_t(b)];
    if (x.size >= 0 && y.size >= 0) {
        const std::string_view keys(m_asciiKeys);
        return FinderAsciiKeys::compare(keys.substr(size_t(x.at), size_t(x.size)),
                                        keys.substr(size_t(y.at), size_t(y.size)));
    }
    if (x.size < 0 && y.size < 0)
        return m_collated[size_t(x.at)].compare(m_collated[size_t(y.at)]);
    // The two kinds of key do not compare with each other; the names do.
    return finderCompare(m_names[size_t(a)], m_names[size_t(b)]);
}

void MediaSortKeyCache::rankNewNames(const QStringList &names)
{
    // Keying is most of a first sort's work; large batches are keyed in
    // chunks on the pool as well (the caller takes part, so this never
    // waits on a busy pool). A chunk's ASCII keys go into one buffer of its
    // own, joined afterwards.
    const FinderAsciiKeys &ascii = FinderAsciiKeys::forFinderOrder();
    constexpr qsizetype kChunk = 4096;
    const qsizetype chunks = (names.size() + kChunk - 1) / kChunk;
    std::vector<std::string> chunkKeys(static_cast<size_t>(chunks));
    std::vector<qsizetype> asciiEnds(static_cast<size_t>(names.size()), -1);
    std::vector<std::optional<QCollatorSortKey>> collated(static_cast<size_t>(names.size()));
    parallelFor(chunks, [&](qsizetype chunk) {
        const qsizetype end = std::min(names.size(), (chunk + 1) * kChunk);
        std::string &keys = chunkKeys[size_t(chunk)];
        keys.reserve(size_t(end - chunk * kChunk) * 24);
        for (qsizetype i = chunk * kChunk; i < end; ++i) {
            if (ascii.append(names.at(i), keys))
                asciiEnds[size_t(i)] = qsizetype(keys.size());
            else
                collated[size_t(i)] = finderSortKey(names.at(i));
        }
    });
    const size_t known = m_keys.size();
    m_keys.reserve(known + size_t(names.size()));
    m_names.reserve(known + size_t(names.size()));
    size_t asciiBytes = m_asciiKeys.size();
    for (const std::string &keys : chunkKeys)
        asciiBytes += keys.size();
    m_asciiKeys.reserve(asciiBytes);
    std::vector<qsizetype> asciiAdded, collatedAdded;
    asciiAdded.reserve(size_t(names.size()));
    for (qsizetype chunk = 0; chunk < chunks; ++chunk) {
        const qsizetype base = qsizetype(m_asciiKeys.size());
        m_asciiKeys += chunkKeys[size_t(chunk)];
        std::string().swap(chunkKeys[size_t(chunk)]);
        qsizetype from = 0;
        const qsizetype end = std::min(names.size(), (chunk + 1) * kChunk);
        for (qsizetype i = chunk * kChunk; i < end; ++i) {
            const qsizetype slot = qsizetype(m_keys.size());
            m_names.push_back(names.at(i));
            if (const qsizetype to = asciiEnds[size_t(i)]; to >= 0) {
                m_keys.push_back(Key{base + from, to - from});
                from = to;
                asciiAdded.push_back(slot);
            } else {
                m_keys.push_back(Key{qsizetype(m_collated.size()), -1});
                m_collated.push_back(std::move(*collated[size_t(i)]));
                collatedAdded.push_back(slot);
            }
        }
    }

    // The new slots sorted among themselves, each kind by its own keys, the
    // kinds merged, then merged into the known order: a record with a few
    // new names costs a pass, not a full sort, and the collator compares
    // names only where the kinds meet.
    const auto less = [this](qsizetype a, qsizetype b) { return compareSlots(a, b) < 0; };
    parallelStableSort(asciiAdded, less);
    parallelStableSort(collatedAdded, less);
    std::vector<qsizetype> added;
    added.reserve(asciiAdded.size() + collatedAdded.size());
    std::merge(asciiAdded.begin(), asciiAdded.end(), collatedAdded.begin(), collatedAdded.end(),
               std::back_inserter(added), less);
    std::vector<qsizetype> order;
    order.reserve(m_keys.size());
    std::merge(m_order.begin(), m_order.end(), added.begin(), added.end(), std::back_inserter(order), less);
    m_order = std::move(order);

    m_ranks.assign(m_keys.size(), 0);
    int rank = 0;
    for (size_t i = 0; i < m_order.size(); ++i) {
        if (i > 0 && compareSlots(m_order[i - 1], m_order[i]) != 0)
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
