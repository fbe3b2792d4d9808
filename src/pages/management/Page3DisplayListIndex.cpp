// One library's lists indexed for page 3's filters and groupings: a filter
// change reads a byte per file and shares the records instead of copying
// them, and names are looked up once per lists rather than per change.
#include "pages/management/Page3DisplayListIndex.h"

#include "core/FinderOrder.h"
#include "core/Localizable.h"
#include "core/PathNormalizer.h"
#include "core/VolumePaths.h"
#include "model/VolumeNames.h"
#include "platform/VolumeInfo.h"

#include <algorithm>
#include <numeric>

namespace rc {

struct Page3DisplayListIndex::Lists {
    QList<FCPMediaFile> flatFiles;
    QList<EventGroup> groupedFiles;
};

namespace {

quint8 kindAndLinkOf(const FCPMediaFile &file)
{
    return quint8(int(file.mediaType) | (file.isSymlink ? 4 : 0));
}

// Which of the eight kind-and-link bytes pass a filter.
struct Passing {
    bool byCode[8] = {};
    bool all = true;

    Passing(std::optional<MediaKind> kind, SymlinkVisibilityFilter links)
    {
        all = !kind && links == SymlinkVisibilityFilter::all;
        for (int code = 0; code < 8; ++code) {
            const bool isLink = code & 4;
            const bool kindPasses = !kind || (code & 3) == int(*kind);
            const bool linkPasses = links == SymlinkVisibilityFilter::all
                                    || (links == SymlinkVisibilityFilter::originalsOnly ? !isLink : isLink);
            byCode[code] = kindPasses && linkPasses;
        }
    }
    bool operator()(quint8 code) const { return byCode[code & 7]; }
    bool operator()(const FCPMediaFile &file) const { return byCode[kindAndLinkOf(file)]; }
};

// The path a file is placed by: its link's target (a relative one taken
// against the link's folder, never against the working folder), else its own.
QString linkPlacementPath(const FCPMediaFile &file)
{
    if (file.isSymlink && file.symlinkTarget)
        return resolveSymlinkDestinationPath(*file.symlinkTarget, file.url);
    return file.url;
}

QString eventNameFromPath(const FCPMediaFile &file, std::optional<QString> &unknown)
{
    const QStringList parts = file.url.split(u'/', Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (part.endsWith(QLatin1String(".fcpevent")))
            return part.chopped(9);
    }
    if (!unknown)
        unknown = localized(QStringLiteral("unknown_event"));
    return *unknown;
}

struct KindCounts {
    qint64 files = 0, video = 0, audio = 0, image = 0;
    void add(const FCPMediaFile &file) { add(file.mediaType); }
    void add(MediaKind kind)
    {
        ++files;
        switch (kind) {
        case MediaKind::video:
            ++video;
            break;
        case MediaKind::audio:
            ++audio;
            break;
        case MediaKind::image:
            ++image;
            break;
        }
    }
    void add(const QList<Page3FileRef> &files)
    {
        for (const Page3FileRef &file : files)
            add(*file);
    }
    void add(const KindCounts &other)
    {
        files += other.files;
        video += other.video;
        audio += other.audio;
        image += other.image;
    }
};

Page3MediaDisplayItem volumeHeaderRow(const QString &name, const KindCounts &c, const FCPMediaFile *first)
{
    const Page3DisplayListIndex::VolumeBadgeFlags flags =
        first ? Page3DisplayListIndex::volumeBadgeFlags({*first}) : Page3DisplayListIndex::VolumeBadgeFlags{};
    return {Page3MediaDisplayItem::VolumeHeader{Page3MediaDisplayItem::volumeHeaderID(name), name, c.files, c.video,
                                                c.audio, c.image, flags.isNetwork, flags.isInternal}};
}

Page3MediaDisplayItem eventHeaderRow(const QString &volume, const QString &event, const KindCounts &c)
{
    return {Page3MediaDisplayItem::EventHeader{Page3MediaDisplayItem::eventHeaderID(volume + u'_' + event), volume,
                                               event, c.files, c.video, c.audio, c.image}};
}

// Each name's place in the Finder's order, names that compare equal
// sharing one: a library's few distinct names are compared once here
// rather than at every sort (a collator's comparison costs microseconds).
QList<int> finderRanks(const QList<QString> &names)
{
    QList<int> order(names.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return finderCompare(names.at(a), names.at(b)) < 0; });
    QList<int> ranks(names.size());
    int rank = 0;
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (i > 0 && finderCompare(names.at(order.at(i - 1)), names.at(order.at(i))) < 0)
            ++rank;
        ranks[order.at(i)] = rank;
    }
    return ranks;
}

// A stable sort by rank: the same order as a stable sort by the names.
// `alongside` (one entry per group) is put in the same order.
template<typename Group, typename Side>
void sortGroupsByRank(QList<Group> &groups, const QList<int> &rankOfGroup, QList<Side> &alongside)
{
    QList<int> order(groups.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return rankOfGroup.at(a) < rankOfGroup.at(b); });
    QList<Group> sorted;
    QList<Side> sortedSide;
    sorted.reserve(groups.size());
    sortedSide.reserve(groups.size());
    for (int g : order) {
        sorted.append(std::move(groups[g]));
        sortedSide.append(std::move(alongside[g]));
    }
    groups = std::move(sorted);
    alongside = std::move(sortedSide);
}

} // namespace

QString Page3DisplayListIndex::fileRowID(const QUuid &id)
{
    // fileID(id.toString(WithoutBraces).toUpper()) in one allocation
    // instead of three: a row per file, rebuilt on every filter change.
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    static constexpr qsizetype kPrefix = 5; // "file_"
    QString text(kPrefix + 36, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (char16_t c : u"file_")
        if (c)
            *out++ = c;
    auto put = [&out](quint64 value, int digits) {
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
            *out++ = kHex[(value >> shift) & 0xF];
    };
    put(id.data1, 8);
    *out++ = u'-';
    put(id.data2, 4);
    *out++ = u'-';
    put(id.data3, 4);
    *out++ = u'-';
    put(id.data4[0], 2);
    put(id.data4[1], 2);
    *out++ = u'-';
    for (int i = 2; i < 8; ++i)
        put(id.data4[i], 2);
    return text;
}

Page3DisplayListIndex::VolumeBadgeFlags Page3DisplayListIndex::volumeBadgeFlags(const QList<FCPMediaFile> &files)
{
    if (files.isEmpty())
        return {};
    // Only the first file counts: a header shows its group's first drive.
    const QString path = linkPlacementPath(files.first());
    VolumeBadgeFlags flags;
    // "/" stands for every path outside the volumes folder (the platform's
    // stand-in for "/Volumes"), whatever its first component.
    flags.isInternal = volumeMountPathFromPath(path) == QLatin1String("/");
    const std::optional<bool> local = cachedVolumeIsLocal(path);
    flags.isNetwork = local.has_value() && !*local;
    return flags;
}

QList<Page3MediaDisplayItem> buildPage3DisplayItems(bool showVolumeGrouping, bool showEventGrouping,
                                                    const QList<Page3FileRef> &flatFiles,
                                                    const QList<DisplayEventGroup> &groupedFiles,
                                                    const QList<VolumeGroup> &volumeGroups,
                                                    const QList<VolumeEventGroup> &volumeEventGroups,
                                                    const QSet<QString> &collapsedVolumes,
                                                    const QSet<QString> &collapsedEvents,
                                                    const Page3DisplayListIndex *index,
                                                    QList<QList<QString>> *gatheredRowIds)
{
    QList<Page3MediaDisplayItem> rows;
    // A row per file at most, plus the headers: growing the list would move
    // every row made so far.
    qsizetype eventGroups = 0;
    for (const VolumeEventGroup &group : volumeEventGroups)
        eventGroups += group.eventGroups.size();
    rows.reserve(flatFiles.size() + groupedFiles.size() + volumeGroups.size() + volumeEventGroups.size()
                 + eventGroups);
    // The row ids gathered with the groups' files, a list per group in the
    // order the groups are met below, collapsed ones included.
    qsizetype gathered = 0;
    const auto skipGroups = [&](qsizetype groups) { gathered += groups; };
    const auto appendFiles = [&](const QList<Page3FileRef> &files, const QString &volume, const QString &event,
                                 double indent) {
        const qsizetype count = files.size();
        if (gatheredRowIds) {
            QList<QString> &ids = (*gatheredRowIds)[gathered++];
            for (qsizetype k = 0; k < count; ++k)
                rows.append({Page3MediaDisplayItem::File{std::move(ids[k]), volume, event, files.at(k), indent}});
            return;
        }
        for (qsizetype k = 0; k < count; ++k) {
            const Page3FileRef &file = files.at(k);
            if (index && k + 16 < count)
                index->prefetchRowId(*files.at(k + 16));
            QString id = index ? index->rowIdOf(*file) : Page3DisplayListIndex::fileRowID(file->id);
            rows.append({Page3MediaDisplayItem::File{std::move(id), volume, event, file, indent}});
        }
    };
    const auto countsOf = [index](const QList<Page3FileRef> &files) {
        KindCounts c;
        if (index) {
            for (const Page3FileRef &file : files)
                c.add(index->kindOf(*file));
        } else {
            c.add(files);
        }
        return c;
    };
    if (!showVolumeGrouping && !showEventGrouping) {
        appendFiles(flatFiles, QString(), QString(), 0);
    } else if (showEventGrouping && !showVolumeGrouping) {
        for (const DisplayEventGroup &group : groupedFiles) {
            rows.append(eventHeaderRow(QString(), group.eventName, countsOf(group.files)));
            if (!collapsedEvents.contains(group.eventName))
                appendFiles(group.files, QString(), group.eventName, 12);
            else
                skipGroups(1);
        }
    } else if (!showEventGrouping) {
        for (const VolumeGroup &group : volumeGroups) {
            rows.append(volumeHeaderRow(group.volumeName, countsOf(group.files),
                                        group.files.isEmpty() ? nullptr : group.files.first().get()));
            if (!collapsedVolumes.contains(group.volumeName))
                appendFiles(group.files, group.volumeName, QString(), 12);
            else
                skipGroups(1);
        }
    } else {
        for (const VolumeEventGroup &group : volumeEventGroups) {
            QList<KindCounts> perEvent;
            perEvent.reserve(group.eventGroups.size());
            KindCounts all;
            const FCPMediaFile *first = nullptr;
            for (const DisplayEventGroup &events : group.eventGroups) {
                perEvent.append(countsOf(events.files));
                all.add(perEvent.last());
                if (!first && !events.files.isEmpty())
                    first = events.files.first().get();
            }
            rows.append(volumeHeaderRow(group.volumeName, all, first));
            if (collapsedVolumes.contains(group.volumeName)) {
                skipGroups(group.eventGroups.size());
                continue;
            }
            for (qsizetype e = 0; e < group.eventGroups.size(); ++e) {
                const DisplayEventGroup &events = group.eventGroups.at(e);
                rows.append(eventHeaderRow(group.volumeName, events.eventName, perEvent.at(e)));
                if (!collapsedEvents.contains(events.eventName))
                    appendFiles(events.files, group.volumeName, events.eventName, 28);
                else
                    skipGroups(1);
            }
        }
    }
    return rows;
}

Page3DisplayListIndex::Page3DisplayListIndex(const QList<FCPMediaFile> &flatFiles,
                                             const QList<EventGroup> &groupedFiles,
                                             const QHash<QUuid, QString> &fileVolumeNameMap,
                                             const QHash<QUuid, QString> &fileEventNameMap)
    : m_lists(std::make_shared<const Lists>(Lists{flatFiles, groupedFiles}))
    , m_volumeMap(fileVolumeNameMap)
    , m_eventMap(fileEventNameMap)
{
    const qsizetype count = flatFiles.size();
    m_kindAndLink.resize(count);
    m_rowIds.reserve(count);
    m_ids.resize(count);
    for (qsizetype i = 0; i < count; ++i) {
        const FCPMediaFile &file = flatFiles.at(i);
        m_kindAndLink[i] = kindAndLinkOf(file);
        m_ids[i] = file.id;
        m_rowIds.append(Page3DisplayListIndex::fileRowID(file.id));
    }
}

bool Page3DisplayListIndex::isOf(const QList<FCPMediaFile> &flatFiles, const QList<EventGroup> &groupedFiles,
                                 const QHash<QUuid, QString> &fileVolumeNameMap,
                                 const QHash<QUuid, QString> &fileEventNameMap) const
{
    // Empty lists and maps share nothing but are all alike.
    const auto same = [](const auto &a, const auto &b) { return a.isSharedWith(b) || (a.isEmpty() && b.isEmpty()); };
    return same(m_lists->flatFiles, flatFiles) && same(m_lists->groupedFiles, groupedFiles)
           && same(m_volumeMap, fileVolumeNameMap) && same(m_eventMap, fileEventNameMap);
}

void Page3DisplayListIndex::ensureVolumes() const
{
    if (m_haveVolumes)
        return;
    m_haveVolumes = true;
    const QList<FCPMediaFile> &files = m_lists->flatFiles;
    m_spellingOf.resize(files.size());
    QHash<QString, int> spellings;
    QHash<QString, int> keys;
    std::optional<QString> volumesFolder;
    // Files come in runs of one drive: the last name is kept rather than
    // hashed again per file.
    QString last;
    int lastSpelling = -1;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const FCPMediaFile &file = files.at(i);
        QString volume;
        const auto known = m_volumeMap.constFind(file.id);
        if (known != m_volumeMap.constEnd()) {
            volume = *known;
        } else {
            if (!volumesFolder)
                volumesFolder = platform::volumeInfo().volumesFolder();
            volume = volumeNameFromPath(linkPlacementPath(file), *volumesFolder);
        }
        if (lastSpelling < 0 || volume != last) {
            auto it = spellings.constFind(volume);
            if (it == spellings.constEnd()) {
                it = spellings.insert(volume, int(m_spellings.size()));
                m_spellings.append(volume);
                const QString key = volume.toLower();
                auto k = keys.constFind(key);
                if (k == keys.constEnd())
                    k = keys.insert(key, m_keyCount++);
                m_keyOfSpelling.append(*k);
            }
            last = volume;
            lastSpelling = *it;
        }
        m_spellingOf[i] = lastSpelling;
    }
    m_spellingRank = finderRanks(m_spellings);
}

void Page3DisplayListIndex::ensureEvents() const
{
    if (m_haveEvents)
        return;
    ensureVolumes();
    m_haveEvents = true;
    const QList<FCPMediaFile> &files = m_lists->flatFiles;
    m_cellOf.resize(files.size());
    QList<QHash<QString, int>> cellsOfKey(m_keyCount);
    std::optional<QString> unknown;
    int lastKey = -1;
    QString lastEvent;
    int lastCell = -1;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const FCPMediaFile &file = files.at(i);
        const auto known = m_eventMap.constFind(file.id);
        const QString event = known != m_eventMap.constEnd() ? *known : eventNameFromPath(file, unknown);
        const int key = m_keyOfSpelling.at(m_spellingOf.at(i));
        if (lastCell < 0 || key != lastKey || event != lastEvent) {
            QHash<QString, int> &cells = cellsOfKey[key];
            auto it = cells.constFind(event);
            if (it == cells.constEnd()) {
                it = cells.insert(event, int(m_cellEvents.size()));
                m_cellEvents.append(event);
            }
            lastKey = key;
            lastEvent = event;
            lastCell = *it;
        }
        m_cellOf[i] = lastCell;
    }
    m_cellRank = finderRanks(m_cellEvents);
}

void Page3DisplayListIndex::ensureGroupedRowIds() const
{
    if (m_haveGroupedRowIds)
        return;
    m_haveGroupedRowIds = true;
    // Most grouped records are the flat list's too, but as copies of their
    // own: their ids are looked up, not made again.
    QHash<QUuid, qsizetype> flatIndex;
    flatIndex.reserve(m_lists->flatFiles.size());
    for (qsizetype i = 0; i < m_lists->flatFiles.size(); ++i)
        flatIndex.insert(m_lists->flatFiles.at(i).id, i);
    m_groupedRowIds.reserve(m_lists->groupedFiles.size());
    for (qsizetype g = 0; g < m_lists->groupedFiles.size(); ++g) {
        const EventGroup &group = m_lists->groupedFiles.at(g);
        if (!group.files.isEmpty())
            m_groupsByAddress.append({quintptr(group.files.constData()), int(g)});
        QList<QString> ids;
        ids.reserve(group.files.size());
        for (const FCPMediaFile &file : group.files) {
            const auto at = flatIndex.constFind(file.id);
            ids.append(at != flatIndex.constEnd() ? m_rowIds.at(*at) : Page3DisplayListIndex::fileRowID(file.id));
        }
        m_groupedRowIds.append(std::move(ids));
    }
    std::sort(m_groupsByAddress.begin(), m_groupsByAddress.end());
}

qsizetype Page3DisplayListIndex::flatIndexOf(const FCPMediaFile &file) const
{
    const auto p = quintptr(&file);
    const auto begin = quintptr(m_lists->flatFiles.constData());
    if (p < begin || p >= begin + quintptr(m_lists->flatFiles.size()) * sizeof(FCPMediaFile))
        return -1;
    return qsizetype((p - begin) / sizeof(FCPMediaFile));
}

void Page3DisplayListIndex::prefetchRowId(const FCPMediaFile &file) const
{
    // A grouping lists the flat list's records far apart: the id's text is
    // asked for a few rows ahead, so that copying it does not wait on memory.
    if (const qsizetype i = flatIndexOf(file); i >= 0)
        __builtin_prefetch(reinterpret_cast<const char *>(m_rowIds.at(i).constData()) - 16, 1);
}

MediaKind Page3DisplayListIndex::kindOf(const FCPMediaFile &file) const
{
    const qsizetype i = flatIndexOf(file);
    return i >= 0 ? MediaKind(m_kindAndLink.at(i) & 3) : file.mediaType;
}

QUuid Page3DisplayListIndex::idOf(const FCPMediaFile &file) const
{
    const qsizetype i = flatIndexOf(file);
    return i >= 0 ? m_ids.at(i) : file.id;
}

QString Page3DisplayListIndex::rowIdOf(const FCPMediaFile &file) const
{
    if (const qsizetype i = flatIndexOf(file); i >= 0)
        return m_rowIds.at(i);
    // The grouped list's record: its group found by where its list lies.
    ensureGroupedRowIds();
    const auto p = quintptr(&file);
    const auto after = std::upper_bound(m_groupsByAddress.cbegin(), m_groupsByAddress.cend(), p,
                                        [](quintptr at, const std::pair<quintptr, int> &g) { return at < g.first; });
    if (after != m_groupsByAddress.cbegin()) {
        const auto &[begin, g] = *(after - 1);
        const qsizetype j = qsizetype((p - begin) / sizeof(FCPMediaFile));
        if (j < m_groupedRowIds.at(g).size())
            return m_groupedRowIds.at(g).at(j);
    }
    return Page3DisplayListIndex::fileRowID(file.id);
}

Page3DisplaySnapshot Page3DisplayListIndex::snapshot(std::optional<MediaKind> kind,
                                                     SymlinkVisibilityFilter symlinkFilter, bool showEventGrouping,
                                                     bool showVolumeGrouping, const QSet<QString> &collapsedVolumes,
                                                     const QSet<QString> &collapsedEvents) const
{
    Page3DisplaySnapshot snapshot;
    const Passing passes(kind, symlinkFilter);
    const QList<FCPMediaFile> &flat = m_lists->flatFiles;
    const FCPMediaFile *base = flat.constData();
    const qsizetype count = flat.size();
    const auto refTo = [this](const FCPMediaFile &file) { return Page3FileRef(m_lists, &file); };

    QList<QList<QString>> gatheredRowIds;
    bool gathering = false;
    snapshot.flatFiles.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        if (passes(m_kindAndLink.at(i)))
            snapshot.flatFiles.append(refTo(base[i]));
    }

    if (!showEventGrouping && !showVolumeGrouping) {
        if (!snapshot.flatFiles.isEmpty())
            snapshot.groupedFiles.append(DisplayEventGroup{QString(), QString(), snapshot.flatFiles});
    } else if (showEventGrouping && !showVolumeGrouping) {
        ensureGroupedRowIds();
        const QList<EventGroup> &groups = m_lists->groupedFiles;
        for (qsizetype g = 0; g < groups.size(); ++g) {
            const EventGroup &group = groups.at(g);
            QList<Page3FileRef> kept;
            QList<QString> ids;
            kept.reserve(passes.all ? group.files.size() : 0);
            ids.reserve(kept.capacity());
            for (qsizetype j = 0; j < group.files.size(); ++j) {
                if (passes(group.files.at(j))) {
                    kept.append(refTo(group.files.at(j)));
                    ids.append(m_groupedRowIds.at(g).at(j));
                }
            }
            if (!kept.isEmpty()) {
                snapshot.groupedFiles.append(DisplayEventGroup{group.eventName, group.eventName, std::move(kept)});
                gatheredRowIds.append(std::move(ids));
            }
        }
        gathering = true;
    } else if (!showEventGrouping) {
        ensureVolumes();
        // Each file's group first, so each group's list is made at its size;
        // a group is spelled as its first file that passes.
        QList<int> groupOfKey(m_keyCount, -1);
        QList<int> rankOfGroup;
        QList<qsizetype> sizes;
        for (qsizetype i = 0; i < count; ++i) {
            if (!passes(m_kindAndLink.at(i)))
                continue;
            const int spelling = m_spellingOf.at(i);
            int &group = groupOfKey[m_keyOfSpelling.at(spelling)];
            if (group < 0) {
                group = int(snapshot.volumeGroups.size());
                const QString &name = m_spellings.at(spelling);
                snapshot.volumeGroups.append(VolumeGroup{name, name, {}});
                rankOfGroup.append(m_spellingRank.at(spelling));
                sizes.append(0);
            }
            ++sizes[group];
        }
        // The row ids are taken here, in the flat list's order, where their
        // texts lie one after the other in memory.
        gatheredRowIds.resize(sizes.size());
        for (qsizetype g = 0; g < sizes.size(); ++g) {
            snapshot.volumeGroups[g].files.reserve(sizes.at(g));
            gatheredRowIds[g].reserve(sizes.at(g));
        }
        for (qsizetype i = 0; i < count; ++i) {
            if (!passes(m_kindAndLink.at(i)))
                continue;
            const int group = groupOfKey.at(m_keyOfSpelling.at(m_spellingOf.at(i)));
            snapshot.volumeGroups[group].files.append(refTo(base[i]));
            gatheredRowIds[group].append(m_rowIds.at(i));
        }
        sortGroupsByRank(snapshot.volumeGroups, rankOfGroup, gatheredRowIds);
        gathering = true;
    } else {
        ensureEvents();
        QList<int> groupOfKey(m_keyCount, -1);
        QList<int> eventGroupOfCell(m_cellEvents.size(), -1);
        QList<int> rankOfGroup;
        QList<QList<int>> rankOfEventGroup;
        QList<QList<QList<QString>>> idsOfGroup; // per volume group, per event group
        for (qsizetype i = 0; i < count; ++i) {
            if (!passes(m_kindAndLink.at(i)))
                continue;
            const int spelling = m_spellingOf.at(i);
            int &group = groupOfKey[m_keyOfSpelling.at(spelling)];
            if (group < 0) {
                group = int(snapshot.volumeEventGroups.size());
                const QString &name = m_spellings.at(spelling);
                snapshot.volumeEventGroups.append(VolumeEventGroup{name, name, {}});
                rankOfGroup.append(m_spellingRank.at(spelling));
                rankOfEventGroup.append(QList<int>());
                idsOfGroup.append(QList<QList<QString>>());
            }
            VolumeEventGroup &volume = snapshot.volumeEventGroups[group];
            const int cell = m_cellOf.at(i);
            int &events = eventGroupOfCell[cell];
            if (events < 0) {
                events = int(volume.eventGroups.size());
                const QString &name = m_cellEvents.at(cell);
                volume.eventGroups.append(DisplayEventGroup{name, name, {}});
                rankOfEventGroup[group].append(m_cellRank.at(cell));
                idsOfGroup[group].append(QList<QString>());
            }
            volume.eventGroups[events].files.append(refTo(base[i]));
            idsOfGroup[group][events].append(m_rowIds.at(i));
        }
        for (qsizetype g = 0; g < snapshot.volumeEventGroups.size(); ++g)
            sortGroupsByRank(snapshot.volumeEventGroups[g].eventGroups, rankOfEventGroup.at(g), idsOfGroup[g]);
        sortGroupsByRank(snapshot.volumeEventGroups, rankOfGroup, idsOfGroup);
        for (QList<QList<QString>> &perEvent : idsOfGroup)
            for (QList<QString> &ids : perEvent)
                gatheredRowIds.append(std::move(ids));
        gathering = true;
    }
    snapshot.displayItems = buildPage3DisplayItems(
        showVolumeGrouping, showEventGrouping, snapshot.flatFiles, snapshot.groupedFiles, snapshot.volumeGroups,
        snapshot.volumeEventGroups, collapsedVolumes, collapsedEvents, this, gathering ? &gatheredRowIds : nullptr);
    return snapshot;
}

QList<Page3MediaDisplayItem> Page3DisplayListIndex::displayItems(bool showVolumeGrouping, bool showEventGrouping,
                                                                 const Page3DisplaySnapshot &snapshot,
                                                                 const QSet<QString> &collapsedVolumes,
                                                                 const QSet<QString> &collapsedEvents) const
{
    return buildPage3DisplayItems(showVolumeGrouping, showEventGrouping, snapshot.flatFiles, snapshot.groupedFiles,
                                  snapshot.volumeGroups, snapshot.volumeEventGroups, collapsedVolumes,
                                  collapsedEvents, this, nullptr);
}

} // namespace rc
