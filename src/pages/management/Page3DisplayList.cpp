// The rows of page 3's media list: filtering, grouping by volume and event,
// and the header counts, from the lists the load pipeline made.
#include "pages/management/Page3ViewModel.h"

#include "core/FinderOrder.h"
#include "core/Localizable.h"
#include "core/PathNormalizer.h"
#include "core/VolumePaths.h"
#include "model/VolumeNames.h"
#include "platform/VolumeInfo.h"

#include <QThreadPool>

#include <algorithm>

namespace rc {
namespace {

bool passes(const FCPMediaFile &file, std::optional<MediaKind> kind, SymlinkVisibilityFilter filter)
{
    if (kind && file.mediaType != *kind)
        return false;
    switch (filter) {
    case SymlinkVisibilityFilter::all:
        return true;
    case SymlinkVisibilityFilter::originalsOnly:
        return !file.isSymlink;
    case SymlinkVisibilityFilter::symlinksOnly:
        return file.isSymlink;
    }
    return true;
}

// The path a file is placed by: its link's target (a relative one taken
// against the link's folder, never against the working folder), else its own.
QString placementPath(const FCPMediaFile &file)
{
    if (file.isSymlink && file.symlinkTarget)
        return resolveSymlinkDestinationPath(*file.symlinkTarget, file.url);
    return file.url;
}

// Volume and event names of files missing from the precomputed maps; one
// parse per such file, the volumes folder asked once.
class NameSource
{
public:
    NameSource(const QHash<QUuid, QString> &volumes, const QHash<QUuid, QString> &events)
        : m_volumes(volumes), m_events(events)
    {
    }

    QString volume(const FCPMediaFile &file)
    {
        if (!m_volumes.isEmpty()) {
            const auto it = m_volumes.constFind(file.id);
            if (it != m_volumes.constEnd())
                return *it;
        }
        if (!m_volumesFolder)
            m_volumesFolder = platform::volumeInfo().volumesFolder();
        return volumeNameFromPath(placementPath(file), *m_volumesFolder);
    }

    QString event(const FCPMediaFile &file)
    {
        const auto it = m_events.constFind(file.id);
        if (it != m_events.constEnd())
            return *it;
        const QStringList parts = file.url.split(u'/', Qt::SkipEmptyParts);
        for (const QString &part : parts) {
            if (part.endsWith(QLatin1String(".fcpevent")))
                return part.chopped(9);
        }
        if (!m_unknown)
            m_unknown = localized(QStringLiteral("unknown_event"));
        return *m_unknown;
    }

    // Lower-cased once per spelling: a library has a handful of volumes.
    const QString &key(const QString &volumeName)
    {
        auto it = m_keys.find(volumeName);
        if (it == m_keys.end())
            it = m_keys.insert(volumeName, volumeName.toLower());
        return *it;
    }

private:
    const QHash<QUuid, QString> &m_volumes;
    const QHash<QUuid, QString> &m_events;
    std::optional<QString> m_volumesFolder;
    std::optional<QString> m_unknown;
    QHash<QString, QString> m_keys;
};

struct Counts {
    qint64 files = 0, video = 0, audio = 0, image = 0;
};

Counts countsOf(const QList<FCPMediaFile> &files)
{
    Counts c;
    c.files = files.size();
    for (const FCPMediaFile &file : files) {
        switch (file.mediaType) {
        case MediaKind::video:
            ++c.video;
            break;
        case MediaKind::audio:
            ++c.audio;
            break;
        case MediaKind::image:
            ++c.image;
            break;
        }
    }
    return c;
}

Page3MediaDisplayItem volumeHeader(const QString &name, const QList<FCPMediaFile> &files)
{
    const Counts c = countsOf(files);
    const Page3ViewModel::VolumeBadgeFlags flags = Page3ViewModel::volumeBadgeFlags(files);
    return {Page3MediaDisplayItem::VolumeHeader{Page3MediaDisplayItem::volumeHeaderID(name), name, c.files, c.video,
                                                c.audio, c.image, flags.isNetwork, flags.isInternal}};
}

Page3MediaDisplayItem eventHeader(const QString &volume, const QString &event, const QList<FCPMediaFile> &files)
{
    const Counts c = countsOf(files);
    return {Page3MediaDisplayItem::EventHeader{Page3MediaDisplayItem::eventHeaderID(volume + u'_' + event), volume,
                                               event, c.files, c.video, c.audio, c.image}};
}

void appendFiles(QList<Page3MediaDisplayItem> &rows, const QList<FCPMediaFile> &files, const QString &volume,
                 const QString &event, double indent)
{
    for (const FCPMediaFile &file : files)
        rows.append({Page3MediaDisplayItem::File{Page3ViewModel::fileRowID(file.id), volume, event, file, indent}});
}

template<typename Group, typename Name>
void sortByName(QList<Group> &groups, Name name)
{
    std::stable_sort(groups.begin(), groups.end(),
                     [&](const Group &a, const Group &b) { return finderCompare(name(a), name(b)) < 0; });
}

} // namespace

QString Page3ViewModel::fileRowID(const QUuid &id)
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

Page3ViewModel::VolumeBadgeFlags Page3ViewModel::volumeBadgeFlags(const QList<FCPMediaFile> &files)
{
    if (files.isEmpty())
        return {};
    // Only the first file counts: a header shows its group's first drive.
    const QString path = placementPath(files.first());
    VolumeBadgeFlags flags;
    // "/" stands for every path outside the volumes folder (the platform's
    // stand-in for "/Volumes"), whatever its first component.
    flags.isInternal = volumeMountPathFromPath(path) == QLatin1String("/");
    const std::optional<bool> local = cachedVolumeIsLocal(path);
    flags.isNetwork = local.has_value() && !*local;
    return flags;
}

Page3DisplaySnapshot Page3ViewModel::makeDisplaySnapshot(const QList<FCPMediaFile> &flatFiles,
                                                         const QList<EventGroup> &groupedFiles,
                                                         std::optional<MediaKind> kind,
                                                         SymlinkVisibilityFilter symlinkFilter, bool showEventGrouping,
                                                         bool showVolumeGrouping,
                                                         const QHash<QUuid, QString> &fileVolumeNameMap,
                                                         const QHash<QUuid, QString> &fileEventNameMap,
                                                         const QSet<QString> &collapsedVolumes,
                                                         const QSet<QString> &collapsedEvents)
{
    Page3DisplaySnapshot snapshot;
    const bool filtering = kind.has_value() || symlinkFilter != SymlinkVisibilityFilter::all;
    if (!filtering) {
        snapshot.flatFiles = flatFiles;
    } else {
        snapshot.flatFiles.reserve(flatFiles.size());
        for (const FCPMediaFile &file : flatFiles) {
            if (passes(file, kind, symlinkFilter))
                snapshot.flatFiles.append(file);
        }
    }
    NameSource names(fileVolumeNameMap, fileEventNameMap);

    if (!showEventGrouping && !showVolumeGrouping) {
        if (!snapshot.flatFiles.isEmpty())
            snapshot.groupedFiles.append(EventGroup{QString(), QString(), snapshot.flatFiles});
    } else if (showEventGrouping && !showVolumeGrouping) {
        for (const EventGroup &group : groupedFiles) {
            QList<FCPMediaFile> kept;
            if (!filtering) {
                kept = group.files;
            } else {
                for (const FCPMediaFile &file : group.files) {
                    if (passes(file, kind, symlinkFilter))
                        kept.append(file);
                }
            }
            if (!kept.isEmpty())
                snapshot.groupedFiles.append(EventGroup{group.eventName, group.eventName, std::move(kept)});
        }
    } else if (!showEventGrouping) {
        QHash<QString, qsizetype> byKey;
        // Files come in runs of one drive: the last name's group is kept
        // rather than hashed again per file.
        QString lastVolume;
        qsizetype lastGroup = -1;
        // Each file's group first, so each group's list is made at its size.
        QList<qsizetype> groupOf;
        groupOf.reserve(snapshot.flatFiles.size());
        QList<qsizetype> sizes;
        for (const FCPMediaFile &file : std::as_const(snapshot.flatFiles)) {
            const QString volume = names.volume(file);
            if (lastGroup < 0 || volume != lastVolume) {
                const QString &key = names.key(volume);
                auto it = byKey.constFind(key);
                if (it == byKey.constEnd()) {
                    it = byKey.insert(key, snapshot.volumeGroups.size());
                    snapshot.volumeGroups.append(VolumeGroup{volume, volume, {}});
                }
                lastVolume = volume;
                lastGroup = *it;
                if (lastGroup == sizes.size())
                    sizes.append(0);
            }
            groupOf.append(lastGroup);
            ++sizes[lastGroup];
        }
        for (qsizetype g = 0; g < sizes.size(); ++g)
            snapshot.volumeGroups[g].files.reserve(sizes.at(g));
        for (qsizetype i = 0; i < groupOf.size(); ++i)
            snapshot.volumeGroups[groupOf.at(i)].files.append(snapshot.flatFiles.at(i));
        sortByName(snapshot.volumeGroups, [](const VolumeGroup &g) -> const QString & { return g.volumeName; });
    } else {
        QHash<QString, qsizetype> byKey;
        QList<QHash<QString, qsizetype>> eventIndex;
        for (const FCPMediaFile &file : std::as_const(snapshot.flatFiles)) {
            const QString volume = names.volume(file);
            const QString &key = names.key(volume);
            auto it = byKey.constFind(key);
            if (it == byKey.constEnd()) {
                it = byKey.insert(key, snapshot.volumeEventGroups.size());
                snapshot.volumeEventGroups.append(VolumeEventGroup{volume, volume, {}});
                eventIndex.append(QHash<QString, qsizetype>());
            }
            VolumeEventGroup &group = snapshot.volumeEventGroups[*it];
            QHash<QString, qsizetype> &events = eventIndex[*it];
            const QString event = names.event(file);
            auto e = events.constFind(event);
            if (e == events.constEnd()) {
                e = events.insert(event, group.eventGroups.size());
                group.eventGroups.append(EventGroup{event, event, {}});
            }
            group.eventGroups[*e].files.append(file);
        }
        for (VolumeEventGroup &group : snapshot.volumeEventGroups)
            sortByName(group.eventGroups, [](const EventGroup &g) -> const QString & { return g.eventName; });
        sortByName(snapshot.volumeEventGroups,
                   [](const VolumeEventGroup &g) -> const QString & { return g.volumeName; });
    }
    snapshot.displayItems =
        makeDisplayItems(showVolumeGrouping, showEventGrouping, snapshot.flatFiles, snapshot.groupedFiles,
                         snapshot.volumeGroups, snapshot.volumeEventGroups, collapsedVolumes, collapsedEvents);
    return snapshot;
}

QList<Page3MediaDisplayItem> Page3ViewModel::makeDisplayItems(bool showVolumeGrouping, bool showEventGrouping,
                                                              const QList<FCPMediaFile> &flatFiles,
                                                              const QList<EventGroup> &groupedFiles,
                                                              const QList<VolumeGroup> &volumeGroups,
                                                              const QList<VolumeEventGroup> &volumeEventGroups,
                                                              const QSet<QString> &collapsedVolumes,
                                                              const QSet<QString> &collapsedEvents)
{
    QList<Page3MediaDisplayItem> rows;
    // A row per file at most, plus the headers: growing the list would move
    // every row made so far.
    rows.reserve(flatFiles.size() + groupedFiles.size() + volumeGroups.size() + 2 * volumeEventGroups.size() + 16);
    if (!showVolumeGrouping && !showEventGrouping) {
        appendFiles(rows, flatFiles, QString(), QString(), 0);
    } else if (showEventGrouping && !showVolumeGrouping) {
        for (const EventGroup &group : groupedFiles) {
            rows.append(eventHeader(QString(), group.eventName, group.files));
            if (!collapsedEvents.contains(group.eventName))
                appendFiles(rows, group.files, QString(), group.eventName, 12);
        }
    } else if (!showEventGrouping) {
        for (const VolumeGroup &group : volumeGroups) {
            rows.append(volumeHeader(group.volumeName, group.files));
            if (!collapsedVolumes.contains(group.volumeName))
                appendFiles(rows, group.files, group.volumeName, QString(), 12);
        }
    } else {
        for (const VolumeEventGroup &group : volumeEventGroups) {
            QList<FCPMediaFile> all;
            for (const EventGroup &events : group.eventGroups)
                all.append(events.files);
            rows.append(volumeHeader(group.volumeName, all));
            if (collapsedVolumes.contains(group.volumeName))
                continue;
            for (const EventGroup &events : group.eventGroups) {
                rows.append(eventHeader(group.volumeName, events.eventName, events.files));
                if (!collapsedEvents.contains(events.eventName))
                    appendFiles(rows, events.files, group.volumeName, events.eventName, 28);
            }
        }
    }
    return rows;
}

static std::optional<MediaKind> page3FilterKind(Page3MediaTypeFilter filter)
{
    switch (filter) {
    case Page3MediaTypeFilter::all:
        return std::nullopt;
    case Page3MediaTypeFilter::video:
        return MediaKind::video;
    case Page3MediaTypeFilter::audio:
        return MediaKind::audio;
    case Page3MediaTypeFilter::image:
        return MediaKind::image;
    }
    return std::nullopt;
}

Page3DisplaySnapshot Page3ViewModel::displaySnapshotFor(const Page3DisplaySnapshot &settings) const
{
    Page3DisplaySnapshot next = makeDisplaySnapshot(
        m_flatFiles, m_groupedFiles, page3FilterKind(settings.mediaTypeFilter), settings.symlinkFilter,
        settings.showEventGrouping, settings.showVolumeGrouping, m_fileVolumeNameMap, m_fileEventNameMap,
        settings.collapsedVolumes, settings.collapsedEvents);
    next.mediaTypeFilter = settings.mediaTypeFilter;
    next.symlinkFilter = settings.symlinkFilter;
    next.showEventGrouping = settings.showEventGrouping;
    next.showVolumeGrouping = settings.showVolumeGrouping;
    next.collapsedEvents = settings.collapsedEvents;
    next.collapsedVolumes = settings.collapsedVolumes;
    return next;
}

void Page3ViewModel::rebuildDisplaySnapshot(const std::function<void(Page3DisplaySnapshot &)> &change)
{
    setSelectedFiles({});
    m_lastSelectedFileId.reset();
    m_multiSelectionDragString.clear();
    m_multiSelectionReachableCount = 1;
    // Only the settings are copied: the lists are rebuilt from the library's.
    Page3DisplaySnapshot settings;
    settings.mediaTypeFilter = m_displaySnapshot.mediaTypeFilter;
    settings.symlinkFilter = m_displaySnapshot.symlinkFilter;
    settings.showEventGrouping = m_displaySnapshot.showEventGrouping;
    settings.showVolumeGrouping = m_displaySnapshot.showVolumeGrouping;
    settings.collapsedEvents = m_displaySnapshot.collapsedEvents;
    settings.collapsedVolumes = m_displaySnapshot.collapsedVolumes;
    change(settings);
    publishDisplaySnapshot(displaySnapshotFor(settings));
    refreshVisibleFileOrder();
}

void Page3ViewModel::publishDisplaySnapshot(Page3DisplaySnapshot snapshot)
{
    Page3DisplaySnapshot old = std::exchange(m_displaySnapshot, std::move(snapshot));
    emit displaySnapshotChanged();
    // A large list's rows take tens of milliseconds to free (every file's
    // texts released one by one): the replaced ones go on a worker.
    constexpr qsizetype kFreeElsewhere = 4096;
    if (old.displayItems.size() + old.flatFiles.size() >= kFreeElsewhere)
        QThreadPool::globalInstance()->start([old = std::move(old)]() mutable { old = Page3DisplaySnapshot(); });
}

void Page3ViewModel::setMediaTypeFilter(Page3MediaTypeFilter filter)
{
    if (filter == m_displaySnapshot.mediaTypeFilter)
        return;
    rebuildDisplaySnapshot([filter](Page3DisplaySnapshot &s) { s.mediaTypeFilter = filter; });
}

void Page3ViewModel::setShowEventGrouping(bool show)
{
    if (show == m_displaySnapshot.showEventGrouping)
        return;
    rebuildDisplaySnapshot([show](Page3DisplaySnapshot &s) { s.showEventGrouping = show; });
}

void Page3ViewModel::setShowVolumeGrouping(bool show)
{
    if (show == m_displaySnapshot.showVolumeGrouping)
        return;
    rebuildDisplaySnapshot([show](Page3DisplaySnapshot &s) { s.showVolumeGrouping = show; });
}

void Page3ViewModel::toggleCollapsed(QSet<QString> Page3DisplaySnapshot::*set, const QString &name)
{
    QSet<QString> &names = m_displaySnapshot.*set;
    if (!names.remove(name))
        names.insert(name);
    const Page3DisplaySnapshot &s = m_displaySnapshot;
    m_displaySnapshot.displayItems =
        makeDisplayItems(s.showVolumeGrouping, s.showEventGrouping, s.flatFiles, s.groupedFiles, s.volumeGroups,
                         s.volumeEventGroups, s.collapsedVolumes, s.collapsedEvents);
    emit displayRowsToggled();
    refreshVisibleFileOrder();
}

void Page3ViewModel::toggleEventCollapsed(const QString &eventName)
{
    toggleCollapsed(&Page3DisplaySnapshot::collapsedEvents, eventName);
}

void Page3ViewModel::toggleVolumeCollapsed(const QString &volumeName)
{
    toggleCollapsed(&Page3DisplaySnapshot::collapsedVolumes, volumeName);
}

SymlinkVisibilityFilter Page3ViewModel::symlinkFilterFor(Page3DestinationMode mode)
{
    switch (mode) {
    case Page3DestinationMode::none:
        return SymlinkVisibilityFilter::all;
    case Page3DestinationMode::libraryEmbed:
    case Page3DestinationMode::externalToExternal:
        return SymlinkVisibilityFilter::symlinksOnly;
    case Page3DestinationMode::transfer:
        return SymlinkVisibilityFilter::originalsOnly;
    }
    return SymlinkVisibilityFilter::all;
}

void Page3ViewModel::handleDestinationModeChange(Page3DestinationMode mode)
{
    const SymlinkVisibilityFilter filter = symlinkFilterFor(mode);
    if (filter == m_displaySnapshot.symlinkFilter)
        return;
    rebuildDisplaySnapshot([filter](Page3DisplaySnapshot &s) { s.symlinkFilter = filter; });
}

void Page3ViewModel::refreshVisibleFileOrder()
{
    QList<QUuid> order;
    QHash<QUuid, qsizetype> index;
    order.reserve(m_displaySnapshot.displayItems.size());
    index.reserve(m_displaySnapshot.displayItems.size());
    for (const Page3MediaDisplayItem &item : std::as_const(m_displaySnapshot.displayItems)) {
        if (const auto *file = std::get_if<Page3MediaDisplayItem::File>(&item.row)) {
            index.insert(file->file.id, order.size());
            order.append(file->file.id);
        }
    }
    m_visibleFileOrder = std::move(order);
    m_visibleFileIndex = std::move(index);
    m_mediaNavigator.setItems(m_visibleFileOrder);
}

} // namespace rc
